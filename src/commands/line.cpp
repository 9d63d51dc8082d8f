/*
 * Inserts, deletes, copies and splits lines of the current fold, and moves the cursor between
 * them. A new node goes in before the cursor line and becomes the cursor line, so code that wants
 * the cursor elsewhere has to step afterwards. The result of each step goes to add_to_line, which
 * keeps the buffer's absolute line in pace with the fold's cursor.
 */
#include "interpreter/handlers.h"

#include <string>

#include "interpreter/arguments.h"
#include "commands/fold_moves.h"
#include "base/editor_error.h"
#include "commands/cursor_moves.h"
#include "commands/cursor_line.h"
#include "display/prompt.h"
#include "display/window.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "text/buffer.h"
#include "text/fold_entry.h"
#include "text/node.h"
#include "text/undelete_stack.h"

namespace {

bool on_end_marker(const fold& f) {
  return f.current->is(node_kind::end_marker);
}

// Inserts a new node before the cursor line, where it becomes the cursor line.
void insert_before_cursor(node_ptr n) {
  insert_node(current_fold(), std::move(n));
}

void insert_new_line(node_ptr n) {
  insert_before_cursor(std::move(n));
  line_end();
  current_buffer().modified = true;
}

uint64_t leading_blanks(std::string_view text) {
  uint64_t k = 0;
  while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
  return k;
}

// The empty line is inserted above the marker and becomes the cursor line; the step forward then
// puts the cursor back on the marker.
void split_end_marker() {
  fold& f = current_fold();
  insert_node(f, make_text_node(""));
  add_to_line(step_forward(f));
  set_cursor_column(0);
  current_buffer().modified = true;
  window_row_down();
}

} // namespace

void line_insert() {
  insert_new_line(make_text_node(argument(0).text()));
}

void line_insert_fold() {
  require_fold_markers();
  insert_new_line(make_fold_node(argument(0).text(), argument(2).number, argument(1).yes()));
}

void line_insert_virtual_fold() {
  require_fold_markers();
  insert_new_line(
      make_virtual_fold_node(argument(0).text(), argument(2).number, argument(1).yes()));
}

void line_delete() {
  fold& f = current_fold();
  if (on_end_marker(f)) return;
  // The removed node itself goes onto the undelete stack, so unlike line_yank this makes no copy.
  push_line(remove_node(f));
  set_cursor_column(0);
  current_buffer().modified = true;
}

void line_yank() {
  fold& f = current_fold();
  if (on_end_marker(f)) return;
  if (nested_line_count(*f.current) > large_copy_lines)
    show_notice("copying large number of lines, please wait ...");
  node_ptr copy = copy_node(*f.current);
  show_message("");
  push_line(std::move(copy));
}

void line_up() {
  fold& f = current_fold();
  if (f.cursor_index == 0) return;
  add_to_line(step_back(f));
  // wanted_column is read but not set here, so passing over a short line does not lose the column
  // the user started from.
  f.cursor_column = position_for_goal(f.wanted_column);
  anchor_row_above();
}

void line_down() {
  fold& f = current_fold();
  if (on_end_marker(f)) return;
  add_to_line(step_forward(f));
  f.cursor_column = position_for_goal(f.wanted_column);
  anchor_row_below();
}

void line_start() {
  set_cursor_column(0);
}

void line_end() {
  fold& f = current_fold();
  const node& n = *f.current;
  f.cursor_column = uint64_t(text_start_column(n) + node_text(n).size());
  // Set in place of a real column, so that the next line_up or line_down hands this marker to
  // position_for_goal.
  f.wanted_column = wanted_column_end;
}

void line_goto() {
  uint64_t number = argument(0).number;
  std::string message = "going to line " + std::to_string(number);
  show_message(message);
  buffer& b = current_buffer();
  uint64_t last = uint64_t(b.top_fold->line_count - 1);
  uint64_t target = number == 0 || number - 1 > last ? last : uint64_t(number - 1);
  go_to_line(b, target);
  set_cursor_column(0);
  show_message("");
}

void line_split() {
  fold& f = current_fold();
  if (on_end_marker(f)) {
    split_end_marker();
    return;
  }
  node& n = *f.current;
  uint64_t start = text_start_column(n);
  uint64_t column = f.cursor_column;
  // The cursor stands in the indentation before the line's own text, where there is nothing to
  // split.
  if (column < start) return;
  std::string_view text = node_text(n);
  // With start 2 and column 5, three bytes stay in the head. A cursor beyond the text cuts at its
  // end, which gives an empty tail.
  std::size_t cut = std::min<std::size_t>(column - start, text.size());
  std::string_view head = text.substr(0, cut);
  std::string_view tail = text.substr(cut);
  // Only blanks left of the cut are copied. Four blanks and "abc" cut at 2 give k = 2; the tail
  // brings the other two, so the new line is again indented by four.
  uint64_t k = 0;
  // Pasted text brings its own indentation: copying the blanks again would
  // push every pasted line further right.
  if (n.is(node_kind::text_line) && current_language().autoindent &&
      !terminal().paste_in_progress)
    k = leading_blanks(head);

  // The tail's line is made before the tail leaves this one; only the bytes
  // cut off are recorded, so splitting a long line costs its tail.
  std::string new_line(head.substr(0, k));
  new_line.append(tail);
  node_ptr second = make_text_node(new_line);

  splice_text(n, cut, tail.size(), {});
  n.set_changed(true);
  // Stepping first and then inserting before the line reached puts the new line directly below the
  // split one, with the cursor on it.
  add_to_line(step_forward(f));
  insert_node(f, std::move(second));
  set_cursor_column(k);
  current_buffer().modified = true;
  window_row_down();
}
