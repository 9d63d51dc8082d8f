// The page commands: a page is screen_rows - 5 lines (a closed fold is one),
// stepped over whole, the lines passed left unopened; the scrolling commands
// move the text by one row while the cursor keeps its line where it can.
#include "interpreter/handlers.h"

#include "display/window.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "text/buffer.h"

namespace {

uint16_t page_lines() {
  return uint16_t(terminal().screen_rows - 5);
}
uint16_t bottom_cursor_row() {
  return uint16_t(terminal().screen_rows - 2);
}

} // namespace

void page_up() {
  fold& f = current_fold();
  uint16_t page = page_lines();
  if (f.cursor_index < page) {
    fold_start();
    return;
  }
  buffer& b = current_buffer();
  b.line = uint64_t(int64_t(b.line) + seek_index(f, f.cursor_index - page));
  f.cursor_column = position_for_goal(f.wanted_column);
}

void page_down() {
  fold& f = current_fold();
  uint16_t page = page_lines();
  if (f.cursor_index + page >= f.node_count) {
    fold_end();
    return;
  }
  buffer& b = current_buffer();
  b.line = uint64_t(int64_t(b.line) + seek_index(f, f.cursor_index + page));
  f.cursor_column = position_for_goal(f.wanted_column);
}

void page_scroll_up() {
  if (current_fold().window_row == top_cursor_row) line_down();
  fold& f = current_fold();
  if (f.window_row > top_cursor_row) --f.window_row;
}

void page_scroll_down() {
  if (current_fold().window_row == bottom_cursor_row()) line_up();
  fold& f = current_fold();
  if (f.window_row < bottom_cursor_row()) ++f.window_row;
}
