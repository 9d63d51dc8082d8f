#pragma once
// The parse tree of a pattern. A null node pointer is the empty expression:
// it matches only the empty string and is never a node of its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "regex/char_set.h"

enum regex_node_kind : uint8_t {
  regex_node_literal = 0,
  regex_node_class = 1,
  regex_node_any = 2,
  regex_node_optional = 3,
  regex_node_one_or_more = 4,
  regex_node_zero_or_more = 5,
  regex_node_alternation = 6,
  regex_node_concatenation = 7,
};

struct regex_node {
  regex_node_kind kind = regex_node_literal;
  uint8_t character = 0;              // literal
  std::unique_ptr<char_set> set;      // class
  std::unique_ptr<regex_node> first;  // operand of a repetition, left of a pair
  std::unique_ptr<regex_node> second; // right of an alternation or concatenation
};

using regex_node_ptr = std::unique_ptr<regex_node>;

// Every atom needs two states and an automaton holds 100, so a pattern with
// more atoms than this can never compile.
constexpr int regex_max_atoms = 50;
// Groups nested deeper than this are refused as "out of memory": it bounds
// the parser's recursion for any input.
constexpr int regex_max_nesting = 500;

struct regex_parse_result {
  regex_node_ptr tree; // null: the empty expression (or a failure)
  uint16_t error = 0;  // a regex_messages code, 0 on success
  bool anchored_at_start = false;
  bool anchored_at_end = false;
};

// Parses a whole pattern, anchors included. Throws std::bad_alloc.
regex_parse_result regex_parse(std::string_view pattern);

uint16_t regex_tree_min_length(const regex_node* tree);
