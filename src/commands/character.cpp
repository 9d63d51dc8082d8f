/*
 * Moves the cursor by characters and deletes, types and tabs at the cursor of the current fold. A
 * handler compares cursor_column with text_start_column to tell a fold line's indentation and mark
 * from its editable text, then changes either the heading's indent or the text through
 * splice_text. Deleted text goes to the undelete stack before it is cut. Deleting at the start or
 * end of a line joins text lines, which also adjusts the line number and mark 1. Typed characters
 * are passed on to the insert and overtype functions, insert_mode choosing between them where the
 * command does not.
 */
#include "interpreter/handlers.h"

#include <algorithm>
#include <new>
#include <string>

#include "interpreter/arguments.h"
#include "base/base_state.h"
#include "base/editor_error.h"
#include "commands/character_edit.h"
#include "commands/cursor_line.h"
#include "commands/cursor_moves.h"
#include "display/window.h"
#include "text/buffer.h"
#include "text/node.h"
#include "text/undelete_stack.h"
#include "base/utf8.h"

namespace {

// Removes the cursor line of f and frees it.
void remove_and_free(fold& f) {
  remove_node(f);
}

// Backspace at the start of a text line: the line is appended to the line above.
void join_with_previous(fold& f, node& n) {
  if (!n.is(node_kind::text_line) || f.cursor_index == 0) return;
  node& m = *n.prev;
  // Measured before the splice lengthens m: when m's text starts at column 0 and holds 10 bytes,
  // the cursor ends at column 10, between the two parts.
  const std::size_t upper = node_text(m).size();
  uint64_t join_point = uint64_t(text_start_column(m) + upper);

  splice_text(m, upper, 0, n.text());
  // Mark 1 on the line about to go moves up to the line that takes its text; cursor_index is above
  // 0 here, so the subtraction cannot wrap.
  if (f.mark_1 == f.cursor_index) set_fold_marks(f, uint64_t(f.mark_1 - 1), f.mark_2);
  remove_and_free(f);
  add_to_line(step_back(f));
  set_cursor_column(join_point);
  window_row_up();
  mark_line_edited(m);
}

// Delete at the end of a line: the next text line is appended to this one.
void join_with_next(fold& f, node& n) {
  node& m = *n.next;
  if (!m.is(node_kind::text_line)) return;
  splice_text(n, node_text(n).size(), 0, m.text());
  if (f.mark_1 == f.cursor_index + 1) set_fold_marks(f, f.cursor_index, f.mark_2);
  // remove_and_free takes the cursor line, so the cursor steps onto m for the removal and then
  // back to n.
  add_to_line(step_forward(f));
  remove_and_free(f);
  add_to_line(step_back(f));
  mark_line_edited(n);
}

// The column must be at or after the text start, since the unsigned difference would wrap below
// it; a column past the text gives the text's size.
std::size_t position_in_text(const fold& f, const node& n) {
  return std::min<std::size_t>(f.cursor_column - text_start_column(n), node_text_size(n));
}

// Callers push before they cut: the character is a view into the line's text, and running out of
// memory here raises the error with the line still whole.
void push_deleted_character(std::string_view character, undelete_kind kind) {
  try {
    if (kind == undelete_kind::left_character)
      push_left_character(character);
    else
      push_right_character(character);
  } catch (const std::bad_alloc&) {
    editor_error(error_out_of_memory);
  }
}

// What character_tab puts: how many fill characters and which.
struct tab_fill {
  uint64_t count;
  char character;
};

tab_fill tab_fill_at(const node& n, uint64_t column) {
  uint8_t tab_size = current_language().tab_size;
  if (tab_size == 0) return {1, '\t'};
  uint64_t display = column_of_position(node_text(n), text_start_column(n), column);
  // Blanks up to the next stop: with a tab size of 4, display column 6 gives 2 and display column
  // 8 gives 4, so the fill is at least one.
  return {uint16_t(tab_size - display % tab_size), ' '};
}

void tab_on_indentation_insert(fold& f, node& n) {
  uint8_t tab_size = current_language().tab_size;
  uint16_t stop = tab_size == 0 ? 8 : tab_size;
  uint64_t k = uint64_t(stop - f.cursor_column % stop);
  // Indent and cursor grow by the same k, so the cursor keeps its place relative to the mark: with
  // stops of 8, column 5 gives k = 3.
  set_node_indent(n, uint64_t(n.heading()->indent + k));
  set_cursor_column(uint64_t(f.cursor_column + k));
}

void tab_in_text(fold& f, node& n, bool replace) {
  tab_fill fill = tab_fill_at(n, f.cursor_column);
  std::string_view text = node_text(n);
  std::size_t p = position_in_text(f, n);
  // Overtyping trades one whole character for the whole fill; at the end of the text nothing is
  // replaced and the fill is appended.
  bool replacing = replace && p < text.size();
  std::size_t replaced = replacing ? character_length(text, p) : 0;
  splice_text(n, p, replaced, std::string(std::size_t(fill.count), fill.character));
  set_cursor_column(uint64_t(f.cursor_column + fill.count));
}

} // namespace

bool cursor_left() {
  fold& f = current_fold();
  if (f.cursor_column > 0) {
    set_cursor_column(column_before_character(*f.current, f.cursor_column));
  } else if (f.cursor_index > 0) {
    add_to_line(step_back(f));
    window_row_up();
    line_end();
  } else {
    return false;
  }
  return true;
}

bool cursor_right() {
  fold& f = current_fold();
  if (f.cursor_column < line_length()) {
    set_cursor_column(column_after_character(*f.current, f.cursor_column));
  } else if (f.cursor_index < f.node_count - 1) {
    add_to_line(step_forward(f));
    window_row_down();
    line_start();
  } else {
    return false;
  }
  return true;
}

void character_left() {
  cursor_left();
}

void character_right() {
  cursor_right();
}

// The character argument put whole at the cursor; the character 0 puts nothing.
void put_character_argument(bool insert) {
  const argument_value& a = argument(0);
  if (a.character == 0) return;
  if (a.character_length > 1) {
    if (insert)
      insert_character_text(a.character_text(), 1);
    else
      overtype_character_text(a.character_text(), 1);
  } else if (insert) {
    insert_character(a.character, 1);
  } else {
    overtype_character(a.character, 1);
  }
}

void character_insert() {
  put_character_argument(true);
}

void character_overtype() {
  put_character_argument(false);
}

void character_type() {
  put_character_argument(base().insert_mode);
}

void character_typed(std::string_view character) {
  if (base().insert_mode)
    insert_character_text(character, 1);
  else
    overtype_character_text(character, 1);
}

void character_delete_left() {
  node& n = editable_current_node();
  fold& f = current_fold();
  uint64_t column = f.cursor_column;
  uint64_t start = text_start_column(n);
  if (column == 0) {
    join_with_previous(f, n);
    return;
  }
  // The text start itself counts as indentation: with an indent of 4 and the four-character mark,
  // column 8 takes the indent to 3 and the cursor to 7, still at the start of the title.
  if (column <= start) {
    const uint64_t indent = n.heading()->indent;
    if (indent > 0) {
      set_node_indent(n, uint64_t(indent - 1));
      set_cursor_column(uint64_t(column - 1));
    }
  } else {
    std::size_t p = position_in_text(f, n);
    if (p == 0) return; // unreachable while the column is within the line
    std::size_t q = previous_group_start_in(n, p); // a character with its marks
    push_deleted_character(node_text_prefix(n, p).substr(q), undelete_kind::left_character);
    splice_text(n, q, p - q, {});
    set_cursor_column(uint64_t(start + q));
  }
  mark_line_edited(n);
}

void character_delete_right() {
  node& n = editable_current_node();
  fold& f = current_fold();
  uint64_t column = f.cursor_column;
  uint64_t start = text_start_column(n);
  if (column >= start + node_text_size(n)) {
    join_with_next(f, n);
    return;
  }
  if (column < start) {
    const uint64_t indent = n.heading()->indent;
    // The cursor column stays, while the title moves one column left beneath it.
    if (indent > 0) set_node_indent(n, uint64_t(indent - 1));
  } else {
    std::size_t p = column - start;
    std::size_t length = group_length_in(n, p); // a character with its marks
    push_deleted_character(node_text_prefix(n, p + length).substr(p), undelete_kind::right_character);
    splice_text(n, p, length, {});
  }
  mark_line_edited(n);
}

void character_delete_eol() {
  node& n = editable_current_node();
  fold& f = current_fold();
  if (f.cursor_column >= text_start_column(n)) {
    std::size_t p = position_in_text(f, n);
    std::string_view text = node_text(n);
    push_text(text.substr(p));
    splice_text(n, p, text.size() - p, {});
  }
  mark_line_edited(n);
}

void character_tab() {
  // On the end marker this inserts an empty text line, so n is read from f.current only
  // afterwards.
  ensure_text_line();
  fold& f = current_fold();
  node& n = *f.current;
  bool on_indentation = f.cursor_column < text_start_column(n);
  if (base().insert_mode) {
    if (on_indentation)
      tab_on_indentation_insert(f, n);
    else
      tab_in_text(f, n, false);
  } else {
    if (on_indentation)
      set_cursor_column(uint64_t(f.cursor_column + 1));
    else
      tab_in_text(f, n, true);
  }
  mark_line_edited(n);
}
