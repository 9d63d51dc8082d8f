#include "interpreter/handlers.h"

#include "interpreter/arguments.h"
#include "display/prompt.h"
#include "display/window.h"
#include "entry/editor_state.h"
#include "text/buffer.h"
#include "text/folded_file.h"
#include "text/history.h"
#include "commands/placeholder.h"

namespace {

uint16_t toggled(uint16_t flag) {
  return flag == 0 ? 1 : 0;
}

void request_exit(int16_t code) {
  ed().entry.exit_code = code;
  ed().command.exit_requested = 1;
}

} // namespace

void other_visible() {
  set_visible_mode(toggled(ed().display.visible_mode));
  full_redraw();
}

void other_insert() {
  ed().command.insert_mode = toggled(ed().command.insert_mode);
}

void other_redraw() {
  full_redraw();
}

// Buffers are offered in slot order; an aborted question or a failed write
// raises its error and the editor keeps running, with the buffers saved so
// far marked unmodified.
void other_exit() {
  if (argument(0).number == 0) return;
  for (auto& slot : ed().text.buffers) {
    buffer* b = slot.get();
    if (!b || !offer_write(*b, false)) continue;
    save_buffer(*b);
    b->modified = 0;
  }
  show_message("");
  request_exit(0);
}

void other_abort() {
  if (argument(0).number == 0) return;
  request_exit(1);
}

void other_colours() {
  display_state& display = ed().display;
  uint16_t* settings[] = {&display.text_colour,        &display.fold_colour,
                          &display.status_colour,      &display.marked_text_colour,
                          &display.marked_fold_colour, &display.marked_status_colour};
  for (int j = 0; j < 6; ++j) *settings[j] = argument(j).number & 0xFF;
  full_redraw();
}

void other_undo() {
  undo_step();
}

void other_redo() {
  redo_step();
}

void other_undelete() {
  not_available("other_undelete");
}
void other_put() {
  not_available("other_put");
}
void other_shell() {
  not_available("other_shell");
}
void other_squeeze() {
  not_available("other_squeeze");
}
