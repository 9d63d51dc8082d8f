/*
 * Moves the cursor to a line of the current fold by index, steps the window row within its limits,
 * and makes a text line to type on at the end marker.
 */
#include "commands/cursor_moves.h"

#include "commands/cursor_line.h"
#include "display/window.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "text/buffer.h"
#include "text/node.h"

void ensure_text_line() {
  fold& f = current_fold();
  if (!f.current->is(node_kind::end_marker)) return;
  insert_node(f, make_text_node(""));
  set_cursor_column(0);
  current_buffer().modified = true;
}

void go_to_index(uint64_t index) {
  if (index == mark_unset) return;
  fold& f = current_fold();
  if (index >= f.node_count) index = uint64_t(f.node_count - 1);
  add_to_line(seek_index(f, index));
  // Assigned directly, not through set_cursor_column, so that wanted_column survives a pass over
  // shorter lines.
  f.cursor_column = position_for_goal(f.wanted_column);
}

void window_row_up() {
  fold& f = current_fold();
  if (f.window_row > top_cursor_row) --f.window_row;
}

void window_row_down() {
  fold& f = current_fold();
  if (f.window_row < terminal().screen_rows - 2) ++f.window_row;
}
