#include "interpreter/handlers.h"

#include <algorithm>
#include <string_view>

#include "commands/fold_moves.h"
#include "commands/file_questions.h"
#include "display/prompt.h"
#include "display/window.h"
#include "display/display_state.h"
#include "interpreter/command_state.h"
#include "shell/shell_state.h"
#include "interpreter/arguments.h"
#include "base/base_state.h"
#include "base/editor_error.h"
#include "shell/shell.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "text/buffer.h"
#include "text/text_state.h"
#include "text/fold_entry.h"
#include "text/folded_file.h"
#include "files/file_access.h"
#include "files/file_names.h"
#include "text/history.h"
#include "text/node.h"
#include "text/undelete_stack.h"
#include "commands/block_lines.h"
#include "commands/character_edit.h"
#include "commands/cursor_line.h"
#include "commands/cursor_moves.h"
#include "commands/error_walk.h"

namespace {

void request_exit(int16_t code) {
  command().exit_code = code;
  command().exit_requested = true;
}

constexpr std::string_view output_buffer_name = "*output*";

// The captured output is plain text: "text" when there is such a language,
// else what a file of its name would get, else the language in force.
language& output_language() {
  if (language* text = find_language("text")) return *text;
  if (language* deduced = deduce_language(output_buffer_name)) return *deduced;
  if (language* top = find_language("top")) return *top;
  return current_language();
}

// Earlier output nobody changed goes when new output comes; the buffer on
// screen and one with changes stay.
void drop_old_output(const buffer& kept) {
  for (auto& slot : text().buffers) {
    buffer* b = slot.get();
    if (b && b != &kept && b != text().current_buffer && b->file_name == output_buffer_name &&
        !b->modified)
      delete_buffer(b);
  }
}

// A new buffer holding the lines read, shown from its first line, with no
// history: it starts as a buffer read from a file does.
buffer& make_output_buffer(node& lines) {
  buffer* b = make_buffer(output_buffer_name, -1, &output_language());
  if (!b) editor_error(error_out_of_memory);
  b->scratch = true;
  fold& top = *b->top_fold;
  move_children(lines, top);
  rewind_fold(top);
  b->line = 0; // the top fold's first line
  clear_history(*b);
  b->modified = false;
  return *b;
}

} // namespace

void other_visible() {
  set_visible_mode(!display().visible_mode);
  full_redraw();
}

void other_insert() {
  base().insert_mode = !base().insert_mode;
}

// The screen as the user asks for it again, say after another program wrote
// over it: every cell is sent, not only those the editor changed.
void other_redraw() {
  terminal_forget_shown();
  full_redraw();
}

// Buffers are offered in slot order; an aborted question or a failed write
// raises its error and the editor keeps running, with the buffers saved so
// far marked unmodified.
void other_exit() {
  if (!argument(0).yes()) return;
  for (auto& slot : text().buffers) {
    buffer* b = slot.get();
    if (!b || !offer_write(*b, false)) continue;
    save_buffer_confirmed(*b);
    b->modified = false;
  }
  show_message("");
  request_exit(0);
}

void other_abort() {
  if (!argument(0).yes()) return;
  request_exit(1);
}

void other_colours() {
  display_state& d = display();
  uint16_t* settings[] = {&d.text_colour,        &d.fold_colour,        &d.status_colour,
                          &d.marked_text_colour, &d.marked_fold_colour, &d.marked_status_colour};
  for (int j = 0; j < 6; ++j) *settings[j] = argument(j).number & 0xFF;
  if (!d.first_screen_pending) full_redraw();
}

namespace {

// Where the window shows the cursor line: on its row when it is on the screen;
// in the fold the user was in, as far from the old row as the line moved; in
// another fold, mid-screen. Never so low that the rows above it stay empty.
uint16_t window_row_for(const fold& f, const fold* old_fold, uint64_t old_index,
                        uint16_t old_row) {
  const int64_t bottom = std::max(terminal().screen_rows - 2, int(top_cursor_row));
  int64_t row = row_of_node(f.current);
  if (row < top_cursor_row || row > bottom) {
    row = &f == old_fold ? old_row + (int64_t(f.cursor_index) - int64_t(old_index))
                         : terminal().screen_rows / 2;
  }
  row = std::min(row, int64_t(top_cursor_row) + int64_t(f.cursor_index));
  return uint16_t(std::clamp(row, int64_t(top_cursor_row), bottom));
}

// Folds' cursors were moved to where the changes are: the cursor is placed
// again from the top fold down, as a jump to the line would; then a step
// that could not apply says why.
void place_cursor_after_step(const step_result& result) {
  buffer& b = current_buffer();
  const fold* old_fold = b.current_fold;
  const uint64_t old_index = old_fold->cursor_index;
  const uint16_t old_row = old_fold->window_row;
  fold& top = *b.top_fold;
  rewind_fold(top);
  b.current_fold = &top;
  b.line = 0;
  go_to_line(b, result.line);
  fold& f = *b.current_fold;
  const node& n = *f.current;
  const uint64_t length = text_start_column(n) + node_text(n).size();
  set_cursor_column(std::min(result.column, length));
  f.window_row = window_row_for(f, old_fold, old_index, old_row);
  invalidate_window();
  if (!result.refusal.empty()) editor_error_message(result.refusal);
}

// The step the key left open closes first; the history may have something to
// say about that before the undo or redo runs.
void close_current_step() {
  buffer& b = current_buffer();
  close_step(b);
  if (const std::string_view notice = history_notice(b); !notice.empty()) show_message(notice);
}

} // namespace

void other_undo() {
  close_current_step();
  place_cursor_after_step(undo_step());
}

void other_redo() {
  close_current_step();
  place_cursor_after_step(redo_step());
}

// ---- The undelete stack ----------------------------------------------------

namespace {

// Characters go in whole or not at all: on a fold line's indentation only
// blanks can be put, elsewhere the line must have room for all of them.
void check_text_fits(std::string_view text) {
  const fold& f = current_fold();
  const node& n = *f.current;
  if (!n.is(node_kind::end_marker) && f.cursor_column < text_start_column(n)) {
    if (text.find_first_not_of(' ') != std::string_view::npos)
      editor_error(error_cant_type_on_fold_indentation);
    return;
  }
}

// Checked before the entry is taken off the stack, so that an undelete that
// cannot be done loses nothing.
void check_entry_fits(const undelete_entry& entry) {
  switch (entry.kind) {
  case undelete_kind::line:
  case undelete_kind::block: break; // lines always go in
  case undelete_kind::left_character:
  case undelete_kind::right_character: check_text_fits(character_entry_text(entry)); break;
  case undelete_kind::text: check_text_fits(entry.text.view()); break;
  }
}

undelete_entry& newest_entry_that_fits() {
  undelete_entry* newest = newest_undelete();
  if (!newest) editor_error(error_undelete_stack_empty);
  check_entry_fits(*newest);
  return *newest;
}

node_ptr copy_announced(const node& n) {
  if (nested_line_count(n) > large_copy_lines)
    show_notice("copying large number of lines, please wait ...");
  node_ptr copy = copy_node(n);
  show_message("");
  return copy;
}

void put_line(node_ptr line) {
  insert_node(current_fold(), std::move(line));
  set_cursor_column(0);
}

// The holding fold's lines go in before the cursor line and become the block.
void put_block(node& holding_fold) {
  fold& f = current_fold();
  const uint64_t moved = move_children(holding_fold, f);
  set_fold_marks(f, f.cursor_index, uint64_t(f.cursor_index + moved));
  set_cursor_column(0);
}

// Characters and texts go in the same way for undelete and put: a character
// deleted to the left is stepped over, anything else leaves the cursor in place.
void put_characters(const undelete_entry& entry) {
  switch (entry.kind) {
  case undelete_kind::left_character: insert_character_text(character_entry_text(entry), 1); break;
  case undelete_kind::right_character:
    insert_character_text(character_entry_text(entry), 0);
    break;
  case undelete_kind::text: insert_string(entry.text.view(), 0); break;
  default: break;
  }
}

} // namespace

void other_undelete() {
  newest_entry_that_fits();
  undelete_entry entry = take_newest_undelete();
  if (entry.kind == undelete_kind::line)
    put_line(std::move(entry.lines));
  else if (entry.kind == undelete_kind::block)
    put_block(*entry.lines); // the emptied holding fold goes with the entry
  else
    put_characters(entry);
  current_buffer().modified = true;
}

void other_put() {
  const undelete_entry& entry = newest_entry_that_fits();
  if (entry.kind == undelete_kind::line)
    put_line(copy_announced(*entry.lines));
  else if (entry.kind == undelete_kind::block)
    put_block(*copy_announced(*entry.lines));
  else
    put_characters(entry);
  current_buffer().modified = true;
}

void other_squeeze() {
  clear_undelete_stack();
  show_message("memory squeezed, deleted lines lost");
}

// The screen is given back for the run and taken again before a failure is
// reported, so the message is seen on a redrawn screen.
void other_shell() {
  if (shell().restricted) editor_error(error_restricted_editor);
  const command_outcome outcome =
      with_terminal_given_back([] { return run_shell_command(argument(0).text()); });
  full_redraw();
  if (outcome == command_outcome::failed_to_start) editor_error(error_command_failure);
}

// Standard output and standard error both go into the buffer, in the order
// written; standard input is empty. A command that fails still shows what it
// wrote, and the message line says how it ended.
void other_shell_capture() {
  if (shell().restricted) editor_error(error_restricted_editor);
  const temporary_file input = new_temporary_file();
  const temporary_file output = new_temporary_file();
  const command_result result = run_with_terminal_given_back(
      argument(0).text(), input.descriptor(), output.descriptor(), output.descriptor());
  const command_outcome outcome = result.outcome;
  if (outcome != command_outcome::ran && outcome != command_outcome::failed &&
      outcome != command_outcome::interrupted)
    editor_error(error_command_failure);

  show_notice("reading temporary file");
  language plain; // no reserved comment: every line is a text line
  node_ptr lines = make_holding_fold();
  const read_result read =
      read_descriptor_into_fold(output.descriptor(), *lines->fold_record(), plain);
  if (!read) editor_error(read.error);
  buffer& made = make_output_buffer(*lines);
  text().current_buffer = &made;
  drop_old_output(made);
  remember_message_buffer(made);
  show_message(outcome == command_outcome::failed ? describe_failure(result) : std::string());
  if (outcome == command_outcome::interrupted) editor_error(error_aborted); // what came is kept
}

// The help file is entered as a virtual fold naming it would be, so that
// leaving it (here, or with fold_out) goes back to the buffer it came from.
void other_help() {
  const std::optional<std::string> name = canonical_name(argument(0).text());
  if (!name || name->empty()) editor_error(error_bad_filename);
  buffer& cur = current_buffer();
  if (cur.file_name == *name && cur.parent_number >= 0 &&
      find_buffer_by_number(uint64_t(cur.parent_number))) {
    while (current_fold().parent) leave_fold();
    fold_out(); // as F8 leaves it, changes offered for writing
    return;
  }
  if (!regular_file_exists(*name)) editor_error(error_cant_open_file);
  enter_file(*name);
}
