#include "interpreter/handlers.h"

#include "commands/placeholder.h"
#include "display/prompt.h"
#include "display/window.h"
#include "entry/editor_state.h"
#include "interpreter/arguments.h"
#include "interpreter/editor_error.h"
#include "shell/shell.h"
#include "text/buffer.h"
#include "text/folded_file.h"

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

void other_undelete() {
  not_available("other_undelete");
}
void other_put() {
  not_available("other_put");
}
// The screen is given back for the run and taken again before a failure is
// reported, so the message is seen on a redrawn screen.
void other_shell() {
  if (ed().entry.restricted) editor_error(error_restricted_editor);
  const command_outcome outcome =
      with_terminal_given_back([] { return run_shell_command(argument(0).text()); });
  full_redraw();
  if (outcome == command_outcome::failed_to_start) editor_error(error_command_failure);
}
void other_squeeze() {
  not_available("other_squeeze");
}
