#pragma once
// The automaton of a compiled expression. It is built twice: first with empty
// transitions, one fragment per tree node, then as the matching automaton
// without them. Word starts and ends stay as transitions that take nothing
// but hold only where the characters around the position allow.
#include <cstdint>
#include <optional>
#include <vector>

#include "regex/char_set.h"
#include "regex/regex_tree.h"

constexpr int regex_max_states = 1024;
constexpr int regex_max_transitions = 16384;

enum regex_transition_kind : uint8_t {
  regex_transition_char = 0,
  regex_transition_any = 1,
  regex_transition_set = 2,
  regex_transition_empty = 3,
  regex_transition_word_start = 4, // a word character follows, none precedes
  regex_transition_word_end = 5,   // a word character precedes, none follows
};

enum regex_state_flag : uint8_t {
  regex_flag_accepting = 1,
  regex_flag_live = 4,
};

struct regex_transition {
  regex_transition_kind kind = regex_transition_empty;
  char32_t character = 0;        // char
  const char_set* set = nullptr; // set: shared with the parse tree
  uint16_t target = 0;
  int32_t next = -1; // next transition of the same source, -1 at the end
};

inline bool regex_transition_consumes(const regex_transition& t) {
  return t.kind <= regex_transition_set;
}
inline bool regex_transition_is_word_edge(const regex_transition& t) {
  return t.kind == regex_transition_word_start || t.kind == regex_transition_word_end;
}

struct regex_automaton {
  uint16_t state_count = 0;
  std::vector<int32_t> heads;
  std::vector<uint8_t> flags;
  std::vector<regex_transition> transitions;
  bool has_word_edges = false;
};

struct regex_fragment {
  uint16_t start = 0;
  uint16_t end = 0;
};

// A new state's number, or nothing when all states are in use.
std::optional<uint16_t> regex_new_state(regex_automaton& a);

// Puts the transition at the front of its source's list. A duplicate (same
// kind, label and target from the same source) is not stored and succeeds;
// false when the table is full.
bool regex_add_transition(regex_automaton& a, uint16_t source, const regex_transition& t);

// The automaton with empty transitions for a non-empty tree; the
// concatenation's order follows the direction (backwards, word starts and
// ends change places, as the text is read from its end). Nothing when it
// does not fit.
std::optional<regex_fragment> regex_build_first_automaton(regex_automaton& a,
                                                          const regex_node& tree, bool forwards);

// Turns the first automaton (whose end state it marks accepting) into the
// matching automaton with the same state numbers; false when it does not fit.
bool regex_build_matching_automaton(regex_automaton& first, regex_fragment whole,
                                    regex_automaton& matching);

bool regex_transition_matches(const regex_transition& t, char32_t c);
