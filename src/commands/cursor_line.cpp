/*
 * Reads and changes the cursor line on behalf of the editing commands. Cursor columns count bytes:
 * subtracting text_start_column gives the position in the node's text, and smaller columns lie on
 * a fold line's indentation or mark. In UTF-8 mode a column set here is moved back to the start of
 * its character. An edit goes through splice_text, which turns running out of memory into an
 * editor error, and is followed by mark_line_edited, which flags both the node and the current
 * buffer.
 */
#include "commands/cursor_line.h"

#include <new>

#include "base/editor_error.h"
#include "base/text_scan.h"
#include "base/utf8.h"
#include "display/window.h"
#include "text/buffer.h"
#include "text/node.h"

void add_to_line(int64_t change) {
  buffer& b = current_buffer();
  b.line = uint64_t(b.line + change);
}

// A position inside a character (two stray bytes a join or an insertion has
// made one) goes back to where that character starts.
void place_cursor_column(uint64_t position) {
  fold& f = current_fold();
  const node& n = *f.current;
  const uint64_t start = text_start_column(n);
  if (position > start && utf8_mode()) {
    // The bytes up to a little past the position decide whether it is a boundary.
    const std::string_view text = node_text_prefix(n, std::size_t(position - start) + 8);
    // With start 0 and the text "aé", position 2 is the second byte of é and becomes 1.
    position = uint64_t(start + boundary_at_or_before(text, position - start));
  }
  f.cursor_column = position;
}

void set_cursor_column(uint64_t position) {
  place_cursor_column(position);
  // Read after the placement, because the column may have been moved back; go_to_index later aims
  // for this display column on other lines.
  current_fold().wanted_column = cursor_display_column();
}

node& editable_current_node() {
  node* n = current_fold().current;
  if (n->is(node_kind::end_marker)) editor_error(error_expected_text_fold_or_virtual_fold_line);
  return *n;
}

uint8_t character_at_cursor() {
  const fold& f = current_fold();
  const node& n = *f.current;
  uint64_t start = text_start_column(n);
  if (f.cursor_column < start) return ' ';
  std::string_view text = node_text(n);
  uint64_t position = f.cursor_column - start;
  return position < text.size() ? uint8_t(text[position]) : 0;
}

std::string_view character_text_at_cursor() {
  const fold& f = current_fold();
  const node& n = *f.current;
  uint64_t start = text_start_column(n);
  if (f.cursor_column < start) return " ";
  std::string_view text = node_text(n);
  std::size_t position = f.cursor_column - start;
  if (position >= text.size()) return {};
  return text.substr(position, character_length(text, position));
}

std::size_t group_length_in(const node& n, std::size_t position) {
  // What follows the group decides where it ends: it is read to well past it.
  for (std::size_t margin = 4096;; margin *= 2) {
    const std::string_view text = node_text_prefix(n, position + margin);
    const std::size_t length = cell_group_length(text, position);
    // The group must end at least 8 bytes before the end of what was read, unless that was the
    // whole text: a length of 4090 at position 0 needs 4098 bytes, so the margin of 4096 is
    // doubled.
    if (position + length + 8 <= text.size() || text.size() == node_text_size(n)) return length;
  }
}

std::size_t previous_group_start_in(const node& n, std::size_t position) {
  return previous_cell_group_start(node_text_prefix(n, position + 8), position);
}

uint64_t column_after_character(const node& n, uint64_t column) {
  const uint64_t start = text_start_column(n);
  if (column < start) return uint64_t(column + 1);
  const std::size_t length = group_length_in(n, std::size_t(column - start));
  // A group length of 0 still advances the column by one.
  return uint64_t(column + (length ? length : 1));
}

uint64_t column_before_character(const node& n, uint64_t column) {
  const uint64_t start = text_start_column(n);
  // The column must be above 0, or the subtraction wraps; cursor_left tests for that before it
  // calls.
  if (column <= start) return uint64_t(column - 1);
  return uint64_t(start + previous_group_start_in(n, std::size_t(column - start)));
}

bool is_word_character(uint8_t character) {
  if (is_white_space(character)) return false;
  return current_language().word_separators.find(char(character)) == std::string::npos;
}

bool is_word_character(std::string_view character) {
  if (character.empty() || character[0] == '\0') return false;
  if (!utf8_mode()) return is_word_character(uint8_t(character[0]));
  if (character.size() == 1 && is_white_space(uint8_t(character[0]))) return false;
  // A separator counts only as a whole character of the separators' text.
  const std::string& separators = current_language().word_separators;
  for (std::size_t at = separators.find(character); at != std::string::npos;
       at = separators.find(character, at + 1)) {
    // A match may begin inside a character of the separators or cover only its first bytes: a
    // stray byte A9 is found within é (C3 A9), which does not make it a separator.
    if (is_character_boundary(separators, at) &&
        character_length(separators, at) == character.size())
      return false;
  }
  return true;
}

line_text duplicate_text(std::string_view text) {
  try {
    return line_text(text);
  } catch (const std::bad_alloc&) {
    editor_error(error_out_of_memory);
  }
}

void splice_text(node& n, std::size_t position, std::size_t removed, std::string_view inserted) {
  try {
    splice_node_text(n, position, removed, inserted);
  } catch (const std::bad_alloc&) {
    editor_error(error_out_of_memory);
  }
}

void mark_line_edited(node& n) {
  n.set_changed(true);
  current_buffer().modified = true;
}

void require_fold_markers() {
  if (current_language().comment_start.empty())
    editor_error_message("this language has no fold markers");
}
