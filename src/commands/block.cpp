// The block commands: the block is the run of lines of the current fold from
// mark 1 up to, not including, mark 2.
#include "interpreter/handlers.h"

#include <unistd.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "base/editor_error.h"
#include "commands/block_lines.h"
#include "commands/cursor_line.h"
#include "commands/cursor_moves.h"
#include "commands/file_questions.h"
#include "commands/error_walk.h"
#include "display/prompt.h"
#include "display/window.h"
#include "shell/shell_state.h"
#include "files/file_access.h"
#include "files/file_names.h"
#include "interpreter/arguments.h"
#include "shell/shell.h"
#include "text/buffer.h"
#include "text/fold_outline.h"
#include "text/folded_file.h"
#include "text/node.h"
#include "text/undelete_stack.h"

namespace {

// A shift leaves an indent alone rather than let it wrap.
constexpr auto max_shifted_indent = std::numeric_limits<decltype(fold_heading::indent)>::max();

void unset_marks(fold& f) {
  set_fold_marks(f, mark_unset, mark_unset);
}

void go_to_mark(uint64_t mark) {
  if (mark == mark_unset) editor_error(error_not_found);
  go_to_index(mark);
}

std::string file_name_argument(int position) {
  std::optional<std::string> name = canonical_name(argument(position).text());
  if (!name) editor_error(error_bad_filename);
  return *name;
}

const language& language_for_block_file(std::string_view file_name) {
  const language* deduced = deduce_language(file_name);
  return deduced ? *deduced : current_language();
}

// One tab stop of the language: t blanks on text lines and t columns of fold
// indent, or with real tabs one tab character and 8 columns.
struct tab_stop {
  std::string text_prefix;
  uint64_t fold_step;
};

tab_stop tab_stop_of(const language& lang) {
  if (lang.tab_size == 0) return {"\t", 8};
  return {std::string(lang.tab_size, ' '), lang.tab_size};
}

uint64_t reduced(uint64_t value, uint64_t by) {
  return value > by ? uint64_t(value - by) : 0;
}

// Entab of one line; returns the new cursor column for it.
uint64_t shift_right(node& n, const tab_stop& stop, uint64_t column) {
  if (fold_heading* heading = n.heading()) {
    if (heading->indent <= max_shifted_indent - stop.fold_step)
      set_node_indent(n, uint64_t(heading->indent + stop.fold_step));
    return uint64_t(column + stop.fold_step);
  }
  const std::string_view text = n.text();
  set_node_text(n, duplicate_text(stop.text_prefix + std::string(text)));
  return uint64_t(column + stop.text_prefix.size());
}

// Detab of one line; the cursor moves left by a stop whether or not the line
// had one to give.
uint64_t shift_left(node& n, const tab_stop& stop, uint64_t column) {
  if (fold_heading* heading = n.heading()) {
    if (heading->indent >= stop.fold_step)
      set_node_indent(n, uint64_t(heading->indent - stop.fold_step));
    return reduced(column, stop.fold_step);
  }
  const std::string_view text = n.text();
  if (text.starts_with(stop.text_prefix))
    set_node_text(n, duplicate_text(text.substr(stop.text_prefix.size())));
  return reduced(column, uint64_t(stop.text_prefix.size()));
}

// The marks stay, so the same lines can be shifted again.
void shift_block(uint64_t (*shift_line)(node&, const tab_stop&, uint64_t)) {
  fold& f = current_fold();
  require_block(f);
  const tab_stop stop = tab_stop_of(current_language());
  const uint64_t k = f.cursor_index;
  uint64_t column = f.cursor_column;
  add_to_line(seek_index(f, f.mark_1));
  current_buffer().modified = true;
  for (uint64_t i = f.mark_1; i < f.mark_2; ++i) {
    node& n = *f.current;
    const uint64_t shifted = shift_line(n, stop, column);
    if (i == k) column = shifted;
    n.set_changed(true);
    add_to_line(step_forward(f));
  }
  add_to_line(seek_index(f, k));
  set_cursor_column(column);
}

} // namespace

void block_mark_1() {
  fold& f = current_fold();
  set_fold_marks(f, f.cursor_index, f.mark_2);
}

void block_mark_2() {
  fold& f = current_fold();
  set_fold_marks(f, f.mark_1, f.cursor_index);
}

void block_unmark() {
  unset_marks(current_fold());
}

void block_to_mark_1() {
  go_to_mark(current_fold().mark_1);
}

void block_to_mark_2() {
  go_to_mark(current_fold().mark_2);
}

// The new fold line takes the cursor line's place: where the block stood when
// the cursor was inside it or right after it.
void block_fold() {
  require_fold_markers();
  fold& f = current_fold();
  require_block(f);
  node_ptr made = make_fold_node(argument(0).text(), argument(2).number, argument(1).yes());
  move_lines_to_fold(f, f.mark_1, f.mark_2, *made);
  insert_node(f, std::move(made));
  line_end();
  unset_marks(f);
  current_buffer().modified = true;
}

// The block, or the whole fold when no block is marked, folded by the
// structure of its lines; every fold is made closed, at indent 0.
void block_fold_outline() {
  fold& f = current_fold();
  const bool block = block_exists(f);
  const uint64_t first = block ? f.mark_1 : 0;
  const uint64_t end = block ? f.mark_2 : f.node_count - 1;
  const outline_plan plan = plan_outline(f, first, end, argument(0).number, current_language());
  if (plan.fold_count == 0) {
    show_message("no folds made");
    return;
  }
  const outline_outcome outcome = apply_outline(f, plan);
  add_to_line(decltype(step_forward(f))(outcome.line_change));
  if (outcome.cursor_went_into_fold) set_cursor_column(0);
  unset_marks(f);
  current_buffer().modified = true;
  show_message(plan.fold_count == 1 ? std::string("1 fold made")
                                    : std::to_string(plan.fold_count) + " folds made");
}

void block_unfold() {
  fold& f = current_fold();
  if (!f.current->is(node_kind::fold)) editor_error(error_expected_fold_line);
  node_ptr fold_node = remove_node(f);
  const uint64_t k = f.cursor_index;
  const uint64_t moved = move_children(*fold_node, f);
  fold_node.reset();
  set_fold_marks(f, k, uint64_t(k + moved));
  set_cursor_column(0);
  current_buffer().modified = true;
}

void block_entab() {
  shift_block(shift_right);
}

void block_detab() {
  shift_block(shift_left);
}

void block_read() {
  const std::string name = file_name_argument(0);
  show_file_message("reading ", name);
  // A corrupt fold structure is reported with the line of the file it is at.
  const read_result read = read_file_into_fold(name, current_fold(), language_for_block_file(name));
  if (!read) raise_read_error(read);
  set_cursor_column(0);
  show_message("");
  current_buffer().modified = true;
}

void block_write() {
  const std::string name = file_name_argument(0);
  const fold& f = current_fold();
  require_block(f);
  const bool append = argument(1).yes();
  if (!append && !confirm_overwrite(name)) return; // no: nothing written
  show_file_message(append ? "appending to " : "writing ", name);
  if (uint16_t error =
          write_lines_to_file(name, append, f, f.mark_1, f.mark_2, language_for_block_file(name)))
    editor_error(error);
  show_message("");
}

// The first line the command wrote on its standard error, without its line end.
std::string first_line_of(int fd) {
  constexpr std::size_t most_shown = 200;
  char bytes[most_shown];
  const ssize_t got = pread(fd, bytes, sizeof bytes, 0);
  if (got <= 0) return {};
  std::string_view text(bytes, std::size_t(got));
  text = text.substr(0, text.find('\n'));
  if (text.ends_with('\r')) text.remove_suffix(1);
  return std::string(text);
}

// "command failure (exit status 2): sort: invalid option -- 'x'"
[[noreturn]] void raise_filter_failure(const command_result& result, int error_fd) {
  std::string message = std::string(error_table[error_command_failure]);
  const std::string why = describe_failure(result);
  if (!why.empty()) message += " (" + why + ")";
  const std::string said = first_line_of(error_fd);
  if (!said.empty()) message += ": " + said;
  throw editor_exception(error_command_failure, message);
}

// The block goes to the command through one temporary file and its output
// comes back through another, both in the folded format, so fold lines pass
// through as marker lines; its standard error goes to a third and never into
// the block. The block is replaced only when the command exited 0 and the
// whole output has been read and fits; until then every failure leaves the
// buffer as it was. The files go whatever happens.
void block_filter() {
  if (shell().restricted) editor_error(error_restricted_editor);
  fold& f = current_fold();
  require_block(f);
  node_ptr holding = make_holding_fold();
  const language& lang = current_language();

  show_message("writing temporary file");
  const temporary_file input = new_temporary_file();
  if (uint16_t error = write_lines_to_descriptor(input.descriptor(), f, f.mark_1, f.mark_2, lang))
    editor_error(error);
  const temporary_file output = new_temporary_file();
  const temporary_file errors = new_temporary_file();

  const command_result result = run_with_terminal_given_back(
      argument(0).text(), input.descriptor(), output.descriptor(), errors.descriptor());
  switch (result.outcome) {
  case command_outcome::ran: break;
  case command_outcome::interrupted: editor_error(error_aborted);
  case command_outcome::failed: raise_filter_failure(result, errors.descriptor());
  default: editor_error(error_command_failure);
  }

  show_notice("reading temporary file");
  node_ptr output_lines = make_holding_fold();
  const read_result output_read =
      read_descriptor_into_fold(output.descriptor(), *output_lines->fold_record(), lang);
  if (!output_read) raise_read_error(output_read);

  move_lines_to_fold(f, f.mark_1, f.mark_2, *holding);
  push_block(std::move(holding));
  const uint64_t k = f.cursor_index;
  const uint64_t read = move_children(*output_lines, f);
  set_fold_marks(f, k, uint64_t(k + read));
  set_cursor_column(0);
  current_buffer().modified = true;
  remember_message_buffer(current_buffer()); // the output may be a compiler's messages
  show_message("");
}

void block_delete() {
  fold& f = current_fold();
  require_block(f);
  node_ptr holding = make_holding_fold();
  move_lines_to_fold(f, f.mark_1, f.mark_2, *holding);
  push_block(std::move(holding));
  unset_marks(f);
  current_buffer().modified = true;
}

void block_yank() {
  const fold& f = current_fold();
  require_block(f);
  node_ptr holding = make_holding_fold();
  if (!copy_lines_to_fold(f, f.mark_1, f.mark_2, *holding)) editor_error(error_out_of_memory);
  push_block(std::move(holding));
}
