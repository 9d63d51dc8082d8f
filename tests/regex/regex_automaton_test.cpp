// The automata behind a compiled expression: fragment construction in both
// directions, duplicate transitions, and the matching automaton.
#include <set>
#include <string>

#include "regex/regex_automaton.h"
#include "support/fresh_editor.h"

namespace {

class regex_automaton_test : public fresh_editor {};

struct first_automaton {
  regex_node_ptr tree;
  regex_automaton automaton;
  regex_fragment whole;
};

// Parses the pattern and builds its first automaton in the given direction. Failures are noted
// with EXPECT because ASSERT cannot be used in a function that returns a value; without a tree the
// result comes back with nothing built.
first_automaton build_first(const char* pattern, bool forwards) {
  first_automaton built;
  regex_parse_result parsed = regex_parse(pattern);
  EXPECT_EQ(parsed.error, 0) << pattern;
  built.tree = std::move(parsed.tree);
  if (!built.tree) return built;
  const auto whole = regex_build_first_automaton(built.automaton, *built.tree, forwards);
  EXPECT_TRUE(whole.has_value()) << pattern;
  if (whole) built.whole = *whole;
  return built;
}

// The consuming transitions leaving a state, as "c->target" texts.
std::multiset<std::string> consuming_from(const regex_automaton& a, uint16_t state) {
  // A multiset keeps a transition that was stored twice visible and makes the order of the list
  // irrelevant.
  std::multiset<std::string> found;
  // The transitions of a state form a list linked by index: heads holds the first, next the
  // following one, and a negative index ends it.
  for (int16_t i = a.heads[state]; i >= 0; i = a.transitions[i].next) {
    const regex_transition& t = a.transitions[i];
    if (t.kind == regex_transition_char)
      found.insert(std::string(1, static_cast<char>(t.character)) + "->" +
                   std::to_string(t.target));
  }
  return found;
}

TEST_F(regex_automaton_test, repeated_empty_transition_is_stored_once) {
  // 'a+' links its end back to its start; the outer '+' asks for the same link.
  const first_automaton built = build_first("(a+)+", true);
  EXPECT_EQ(built.automaton.state_count, 2);
  // One transition consumes a and one empty transition leads back; a second copy of the link would
  // make 3.
  EXPECT_EQ(built.automaton.transitions.size(), 2);
}

TEST_F(regex_automaton_test, concatenation_order_follows_the_direction) {
  const first_automaton forwards = build_first("ab", true);
  EXPECT_EQ(forwards.whole.start, 0);
  EXPECT_EQ(forwards.whole.end, 3);
  // Each letter brings two states, numbered in the order of building: a gets 0 and 1, b gets 2 and
  // 3. Backwards, b is built first and takes 0 and 1, so the whole again runs from 0 to 3.
  EXPECT_EQ(consuming_from(forwards.automaton, 0), std::multiset<std::string>{"a->1"});
  EXPECT_EQ(consuming_from(forwards.automaton, 2), std::multiset<std::string>{"b->3"});

  const first_automaton backwards = build_first("ab", false);
  EXPECT_EQ(backwards.whole.start, 0);
  EXPECT_EQ(backwards.whole.end, 3);
  EXPECT_EQ(consuming_from(backwards.automaton, 0), std::multiset<std::string>{"b->1"});
  EXPECT_EQ(consuming_from(backwards.automaton, 2), std::multiset<std::string>{"a->3"});
}

TEST_F(regex_automaton_test, state_limit) {
  regex_automaton a;
  for (int i = 0; i < regex_max_states; ++i) ASSERT_TRUE(regex_new_state(a).has_value());
  EXPECT_FALSE(regex_new_state(a).has_value());
}

TEST_F(regex_automaton_test, transition_limit_counts_no_duplicates) {
  regex_automaton a;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(regex_new_state(a).has_value());
  regex_transition t;
  t.kind = regex_transition_char;
  for (int i = 0; i < regex_max_transitions; ++i) {
    // Gives each transition its own pair of character and target, so none is dropped as a
    // duplicate: i = 255 gives character 255 to state 1, i = 256 character 0 to state 2, i = 300
    // character 44 to state 2.
    t.character = static_cast<uint8_t>(i % 256);
    t.target = static_cast<uint16_t>(i / 256 + 1);
    ASSERT_TRUE(regex_add_transition(a, 0, t)) << i;
  }
  // This is the pair stored for i = 0. It is accepted although the automaton is full, so the
  // search for a duplicate must come before the check of the limit.
  t.character = 0;
  t.target = 1;
  EXPECT_TRUE(regex_add_transition(a, 0, t)) << "a duplicate takes no place";
  t.target = 2;
  t.character = 0x4000; // a label no earlier transition has
  EXPECT_FALSE(regex_add_transition(a, 0, t));
  EXPECT_EQ(a.transitions.size(), regex_max_transitions);
}

struct matching_case {
  const char* pattern;
  // True where the pattern can match the empty text: "(a|b)*c" needs its c, while "ab|c?" can take
  // the empty c?. The direction makes no difference to this.
  bool start_accepts;
};

// The matching automaton has no empty transitions, keeps none on states that
// are never reached, and accepts where the end is reached without input.
TEST_F(regex_automaton_test, matching_automaton_shape) {
  const matching_case cases[] = {
      {"a", false},    {"a*", true},      {"a?b?", true},  {"(a|b)*c", false},
      {"(a*)*", true}, {"(a|b*)+", true}, {"ab|c?", true}, {"[ab]+.", false},
  };
  for (const auto& c : cases) {
    for (bool forwards : {true, false}) {
      first_automaton built = build_first(c.pattern, forwards);
      regex_automaton matching;
      ASSERT_TRUE(regex_build_matching_automaton(built.automaton, built.whole, matching));
      // States keep their numbers, and unreached ones stay without transitions, so
      // built.whole.start can index the new automaton below.
      EXPECT_EQ(matching.state_count, built.automaton.state_count);
      for (uint16_t s = 0; s < matching.state_count; ++s) {
        const bool live = matching.flags[s] & regex_flag_live;
        for (int16_t i = matching.heads[s]; i >= 0; i = matching.transitions[i].next) {
          EXPECT_TRUE(live) << c.pattern << " state " << s;
          EXPECT_NE(matching.transitions[i].kind, regex_transition_empty) << c.pattern;
        }
      }
      EXPECT_TRUE(matching.flags[built.whole.start] & regex_flag_live) << c.pattern;
      EXPECT_EQ((matching.flags[built.whole.start] & regex_flag_accepting) != 0, c.start_accepts)
          << c.pattern;
    }
  }
}

} // namespace
