// The page commands: a page is screen_rows - 5 lines; the scrolling commands
// move the text by one row while the cursor keeps its line where it can.
#include "command/handlers.h"

#include "display/prompt.h"
#include "display/window.h"
#include "entry/editor_state.h"
#include "text/buffer.h"

namespace {

uint16_t page_lines() {
  return uint16_t(ed().terminal.screen_rows - 5);
}
uint16_t bottom_cursor_row() {
  return uint16_t(ed().terminal.screen_rows - 2);
}

void cursor_to_line_start(fold& f) {
  f.cursor_column = 0;
  f.wanted_column = 0;
}

// What fold_start does: the fold's first line, column 0.
void to_fold_start(fold& f) {
  current_buffer().line = uint16_t(current_buffer().line + rewind_fold(f));
  cursor_to_line_start(f);
  anchor_row_above();
}

// What fold_end does: the fold's end marker, column 0, message line cleared.
void to_fold_end(fold& f) {
  current_buffer().line = uint16_t(current_buffer().line + go_to_fold_end(f));
  show_message("");
  cursor_to_line_start(f);
  anchor_row_below();
}

} // namespace

void page_up() {
  fold& f = current_fold();
  uint16_t page = page_lines();
  if (f.cursor_index < page) {
    to_fold_start(f);
    return;
  }
  buffer& b = current_buffer();
  for (uint16_t k = 0; k < page; ++k) b.line = uint16_t(b.line + step_back(f));
  f.cursor_column = position_for_goal(f.wanted_column);
}

void page_down() {
  fold& f = current_fold();
  uint16_t page = page_lines();
  if (uint32_t(f.cursor_index) + page >= f.node_count) {
    to_fold_end(f);
    return;
  }
  buffer& b = current_buffer();
  for (uint16_t k = 0; k < page; ++k) b.line = uint16_t(b.line + step_forward(f));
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
