#pragma once
// The compiled expression. It owns its tree (and with it the character sets
// the automaton points at) and its matching automaton.
#include <cstdint>
#include <memory>
#include <string>

#include "regex/regex.h"
#include "regex/regex_automaton.h"
#include "regex/regex_match_cache.h"
#include "regex/regex_tree.h"

struct regex {
  bool anchored_at_start = false;
  bool anchored_at_end = false;
  regex_node_ptr tree; // null: the empty expression
  uint16_t min_length = 0;
  uint16_t groups = 0;
  std::unique_ptr<regex_automaton> automaton; // absent for the empty expression
  uint16_t start_state = 0;
  bool forwards = true;
  bool characters = false;
  bool ignore_case = false;
  char_set non_word; // white space and the word separators
  // Bytes that every match holds, "" when none are known.
  std::string required_text;
  // Filled in by matching; reading the expression stays logically const.
  mutable regex_match_cache cache;
};

// The code the matcher compares for the character at the position (after
// case folding when the expression ignores case), and its length.
struct regex_text_character {
  char32_t code = 0;
  std::size_t length = 0;
};
regex_text_character regex_character_at(const regex& re, std::string_view text,
                                         std::size_t position);
// Where the character ending at the position starts.
std::size_t regex_previous_start(const regex& re, std::string_view text, std::size_t position);
bool regex_is_word_character(const regex& re, char32_t code);
// Works out the bytes every match holds, from the tree.
void regex_find_required_text(regex& re);
