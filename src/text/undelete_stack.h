#pragma once
// The undelete stack: everything deleted, and everything yanked, goes here.
// One stack of the 100 newest entries is shared by all buffers; entry 0 is the
// oldest. The stack owns what it holds; pushing onto a full stack frees the
// oldest entry.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/line_text.h"
#include "text/node.h"

constexpr uint16_t undelete_capacity = 100;

enum class undelete_kind : uint16_t {
  line = 0,            // a detached node: text line, fold with its contents, virtual fold
  block = 1,           // a detached holding fold node whose children are a block's lines
  left_character = 2,  // deleted before the cursor: put back and stepped over
  right_character = 3, // deleted at the cursor: put back in front of it
  text = 4,            // the rest of a line deleted from the cursor on
};

struct undelete_entry {
  undelete_kind kind = undelete_kind::line;
  node_ptr lines;        // line and block entries
  uint8_t character = 0; // character entries: the character, or its first byte
  line_text text;        // text entries; a character entry of several bytes (UTF-8) holds them here
};

struct undelete_stack {
  std::array<undelete_entry, undelete_capacity> entries{};
  uint16_t count = 0;

  undelete_stack() = default;
  undelete_stack(const undelete_stack&) = delete;
  undelete_stack& operator=(const undelete_stack&) = delete;
  ~undelete_stack(); // frees what it holds without telling the window (it goes too)
};

undelete_stack& undelete_entries(); // the editor's one stack

// The pushes take over what they are given. push_text copies the text first;
// when the copy cannot be made, std::bad_alloc leaves the stack unchanged.
void push_line(node_ptr line);
void push_block(node_ptr holding_fold);
void push_left_character(uint8_t character);
void push_right_character(uint8_t character);
// A character of one or more bytes; one byte makes the entries above.
void push_left_character(std::string_view character);
void push_right_character(std::string_view character);
// The bytes a character entry puts back.
std::string character_entry_text(const undelete_entry& entry);
void push_text(std::string_view text);

// The newest entry, or nullptr when the stack is empty.
undelete_entry* newest_undelete();
// Takes the newest entry off the stack; the stack must not be empty.
undelete_entry take_newest_undelete();
// Frees every entry, oldest first, and empties the stack.
void clear_undelete_stack();
