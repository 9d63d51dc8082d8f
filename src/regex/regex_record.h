#pragma once
// The compiled expression. It owns its tree (and with it the character sets
// the automaton points at) and its matching automaton.
#include <cstdint>
#include <memory>

#include "regex/regex.h"
#include "regex/regex_automaton.h"
#include "regex/regex_match_cache.h"
#include "regex/regex_tree.h"

struct regex {
  bool anchored_at_start = false;
  bool anchored_at_end = false;
  regex_node_ptr tree; // null: the empty expression
  uint16_t min_length = 0;
  std::unique_ptr<regex_automaton> automaton; // absent for the empty expression
  uint16_t start_state = 0;
  bool forwards = true;
  // Filled in by matching; reading the expression stays logically const.
  mutable regex_match_cache cache;
};
