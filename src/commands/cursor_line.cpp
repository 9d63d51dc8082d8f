#include "commands/cursor_line.h"

#include <new>

#include "interpreter/editor_error.h"
#include "display/window.h"
#include "entry/editor_state.h"
#include "text/buffer.h"
#include "text/node.h"

std::string_view node_text(const node& n) {
  if (const fold_heading* heading = n.heading()) return heading->title.view();
  return n.text();
}

uint16_t text_start_column(const node& n) {
  const fold_heading* heading = n.heading();
  return heading ? uint16_t(heading->indent + fold_mark_width) : 0;
}

void set_cursor_column(uint16_t position) {
  fold& f = current_fold();
  f.cursor_column = position;
  f.wanted_column = cursor_display_column();
}

node& editable_current_node() {
  node* n = current_fold().current;
  if (n->is(node_kind::end_marker)) editor_error(error_expected_text_fold_or_virtual_fold_line);
  return *n;
}

uint8_t character_at_cursor() {
  const fold& f = current_fold();
  const node& n = *f.current;
  uint16_t start = text_start_column(n);
  if (f.cursor_column < start) return ' ';
  std::string_view text = node_text(n);
  uint16_t position = f.cursor_column - start;
  return position < text.size() ? uint8_t(text[position]) : 0;
}

namespace {
bool is_white_space(uint8_t character) {
  switch (character) {
  case ' ':
  case '\t':
  case '\n':
  case '\v':
  case '\f':
  case '\r': return true;
  default: return false;
  }
}
} // namespace

bool is_word_character(uint8_t character) {
  if (is_white_space(character)) return false;
  return current_language().word_separators.find(char(character)) == std::string::npos;
}

line_text duplicate_text(std::string_view text) {
  try {
    return line_text(text);
  } catch (const std::bad_alloc&) {
    editor_error(error_out_of_memory);
  }
}

void mark_line_edited(node& n) {
  n.set_changed(true);
  current_buffer().modified = 1;
}

void ensure_room_for_lines(uint32_t lines) {
  if (!fold_has_room(current_fold(), lines)) editor_error(error_out_of_memory);
}
