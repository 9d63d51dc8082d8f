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
  regex_node_group = 8,      // a parenthesised sub-expression: first is its contents
  regex_node_empty = 9,      // matches the empty string (what x{0} leaves)
  regex_node_word_start = 10, // \<
  regex_node_word_end = 11,   // \>
};

struct regex_node {
  regex_node_kind kind = regex_node_literal;
  char32_t character = 0;              // literal
  std::shared_ptr<const char_set> set; // class; copies of a node share it
  uint16_t group = 0;                  // group: its number, from 1 in order of "("
  // group: this copy is the operand of an optional repetition, whose empty
  // passes leave the group's last non-empty match in force.
  bool optional_copy = false;
  std::unique_ptr<regex_node> first;  // operand of a repetition or group, left of a pair
  std::unique_ptr<regex_node> second; // right of an alternation or concatenation
};

using regex_node_ptr = std::unique_ptr<regex_node>;

// Every atom needs two states, so a pattern with more atoms than this can
// never compile.
constexpr int regex_max_atoms = 500;
// Groups nested deeper than this are refused as "out of memory": it bounds
// the parser's recursion for any input.
constexpr int regex_max_nesting = 500;
// The largest count of an interval.
constexpr int regex_max_repeat = 255;

// How the pattern reads its text.
struct regex_parse_options {
  bool characters = false;  // UTF-8 characters, else bytes
  bool ignore_case = false; // literals and classes folded to their case-folded form
};

struct regex_parse_result {
  regex_node_ptr tree; // null: the empty expression (or a failure)
  uint16_t error = 0;  // a regex_messages code, 0 on success
  bool anchored_at_start = false;
  bool anchored_at_end = false;
  uint16_t groups = 0; // the number of groups
};

// Parses a whole pattern, anchors included. Throws std::bad_alloc.
regex_parse_result regex_parse(std::string_view pattern, const regex_parse_options& options = {});

uint16_t regex_tree_min_length(const regex_node* tree);
regex_node_ptr regex_copy_tree(const regex_node& node);
