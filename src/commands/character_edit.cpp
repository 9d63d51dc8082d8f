#include "commands/character_edit.h"

#include <algorithm>
#include <string>

#include "base/editor_error.h"
#include "commands/cursor_line.h"
#include "commands/cursor_moves.h"
#include "text/buffer.h"
#include "text/node.h"
#include "base/utf8.h"

namespace {

// The cursor's position in the node's text; the cursor is at or after its start.
std::size_t text_position(const fold& f, const node& n) {
  return std::min<std::size_t>(f.cursor_column - text_start_column(n), node_text_size(n));
}

// On a fold line's indentation or mark only a blank may be typed.
void refuse_non_blank_on_indentation(std::string_view character) {
  if (character != " ") editor_error(error_cant_type_on_fold_indentation);
}


void finish_put(node& n, uint64_t column, std::size_t length, int advance) {
  if (advance) set_cursor_column(uint64_t(column + length));
  mark_line_edited(n);
}

} // namespace

void insert_character(uint8_t character, int advance) {
  const char byte = char(character);
  insert_character_text(std::string_view(&byte, 1), advance);
}

void overtype_character(uint8_t character, int advance) {
  const char byte = char(character);
  overtype_character_text(std::string_view(&byte, 1), advance);
}

void insert_character_text(std::string_view character, int advance) {
  const std::string put(character); // the character may live in a line this changes
  ensure_text_line();
  fold& f = current_fold();
  node& n = *f.current;
  uint64_t column = f.cursor_column;
  if (column < text_start_column(n)) {
    refuse_non_blank_on_indentation(put);
    set_node_indent(n, uint64_t(n.heading()->indent + 1)); // the whole fold line moves right
  } else {
    const std::size_t p = text_position(f, n);
    splice_text(n, p, 0, put);
  }
  finish_put(n, column, column < text_start_column(n) ? 1 : put.size(), advance);
}

void overtype_character_text(std::string_view character, int advance) {
  const std::string put(character);
  ensure_text_line();
  fold& f = current_fold();
  node& n = *f.current;
  uint64_t column = f.cursor_column;
  if (column < text_start_column(n)) {
    refuse_non_blank_on_indentation(put);
    finish_put(n, column, 1, advance);
    return;
  }
  std::string_view text = node_text(n);
  std::size_t p = text_position(f, n);
  // The whole character under the cursor, with its marks.
  std::size_t after = p + cell_group_length(text, p);
  splice_text(n, p, after - p, put);
  finish_put(n, column, put.size(), advance);
}

namespace {
template <class Put>
void put_string(std::string_view text, int advance, Put put) {
  std::string characters(text); // the text may live in a line this changes
  uint64_t column = current_fold().cursor_column;
  for (std::size_t i = 0; i < characters.size();) {
    const std::size_t length = character_length(characters, i);
    put(std::string_view(characters).substr(i, length), 1);
    i += length;
  }
  if (!advance) set_cursor_column(column);
}
} // namespace

void insert_string(std::string_view text, int advance) {
  put_string(text, advance, insert_character_text);
}

void overtype_string(std::string_view text, int advance) {
  put_string(text, advance, overtype_character_text);
}
