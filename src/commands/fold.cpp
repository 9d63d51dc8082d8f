#include "interpreter/handlers.h"

#include "commands/fold_moves.h"
#include "commands/cursor_line.h"
#include "commands/file_questions.h"
#include "commands/recovery_offer.h"
#include "display/prompt.h"
#include "display/window.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "interpreter/arguments.h"
#include "base/editor_error.h"
#include "text/buffer.h"
#include "text/text_state.h"
#include "text/fold_entry.h"
#include "text/folded_file.h"
#include "text/node.h"

void fold_start() {
  buffer& b = current_buffer();
  b.line = uint64_t(b.line + rewind_fold(*b.current_fold));
  set_cursor_column(0);
  anchor_row_above();
}

void fold_end() {
  buffer& b = current_buffer();
  b.line = uint64_t(b.line + go_to_fold_end(*b.current_fold));
  show_message("");
  set_cursor_column(0);
  anchor_row_below();
}

void fold_open() {
  node& n = *current_fold().current;
  fold_heading* heading = n.heading();
  if (!heading) editor_error(error_expected_fold_or_virtual_fold_line);
  set_node_open(n, argument(0).yes());
  n.set_changed(true);
  current_buffer().modified = true;
}

namespace {
// A file opened here may have changes an earlier editor left, or another
// editor may have it; declined, the buffer goes again.
void enter_virtual_fold_asking_about_recovery(node& n) {
  const uint64_t first_new = text().next_buffer_number;
  enter_virtual_fold_or_existing(n);
  buffer& entered = current_buffer();
  if (entered.number < first_new) return;
  const recovery_offer_outcome outcome = offer_recovery(entered);
  if (!outcome.keep_buffer) {
    leave_virtual_fold(true);
    editor_error(error_aborted);
  }
  if (!outcome.message.empty()) show_message(outcome.message);
}
} // namespace

void fold_in() {
  node& n = *current_fold().current;
  if (n.is(node_kind::fold))
    enter_fold_at_start(n);
  else if (n.is(node_kind::virtual_fold))
    enter_virtual_fold_asking_about_recovery(n);
  else
    editor_error(error_expected_fold_or_virtual_fold_line);
  current_fold().window_row = top_cursor_row;
}

namespace {
// A modified buffer is offered for writing first, and a write over a file
// that changed on disk is asked about, before the buffer is left.
void leave_virtual_fold_asking() {
  buffer& cur = current_buffer();
  if (!find_buffer_by_number(uint64_t(cur.parent_number))) editor_error(error_fold_has_no_parent);
  const bool write = offer_write(cur, false) != 0;
  if (write) confirm_write_over_changed_file(cur);
  leave_virtual_fold(write);
}
} // namespace

void fold_out() {
  if (current_fold().parent)
    leave_fold();
  else if (current_buffer().parent_number < 0)
    editor_error(error_fold_has_no_parent);
  else
    leave_virtual_fold_asking();
  current_fold().window_row = uint16_t(terminal().screen_rows / 2);
}
