/*
 * Does the work on ranges of lines that the block commands share: checking the marks, moving,
 * copying, writing and reading. A range runs from first up to, not including, end, and callers
 * validate it with require_block beforehand. Moved and copied lines are collected in a holding
 * fold through append_to. File failures in reading and writing come back as results for the caller
 * to raise, while a missing block or temporary file raises an error here.
 */
#include "commands/block_lines.h"

#include <new>
#include <optional>

#include "commands/cursor_line.h"
#include "commands/cursor_moves.h"
#include "display/prompt.h"
#include "display/window.h"
#include "base/editor_error.h"
#include "text/buffer.h"
#include "text/folded_file.h"

namespace {

// The node at an index, walking from the cursor, which is usually near.
const node* node_at(const fold& f, uint64_t index) {
  // At most one of the two loops runs. Neither tests for the end of the list, so the index must
  // lie within the fold.
  const node* n = f.current;
  for (uint64_t i = f.cursor_index; i < index; ++i) n = n->next;
  for (uint64_t i = f.cursor_index; i > index; --i) n = n->prev;
  return n;
}

// Stepping past the inserted line makes the next one land after it, which keeps the lines in
// order.
void append_to(fold& into, node_ptr n) {
  insert_node(into, std::move(n));
  step_forward(into);
}

// The lines are written where they are stored: a block over lines read from
// a file opens none of them.
bool write_lines(const fold& f, uint64_t first, uint64_t end, const language& lang) {
  // The marker language is shared state, so it has to be set before any line is written.
  set_marker_language(&lang);
  return for_each_stored_in_range(f, first, end, [](const node& n, uint64_t from, uint64_t count) {
    return n.is_run() ? write_run_lines(n, from, count) : write_node(n);
  });
}

uint16_t finish_writing(folded_file_scope& file, bool written) {
  // Closed even when writing failed, and a failed close counts as a failed write.
  const bool closed = file.close();
  return written && closed ? 0 : uint16_t(error_cant_write_file);
}

} // namespace

bool block_exists(const fold& f) {
  // Equal marks make an empty block that still exists; mark 2 before mark 1 does not.
  return f.mark_1 != mark_unset && f.mark_2 != mark_unset && f.mark_1 <= f.mark_2;
}

void require_block(const fold& f) {
  if (!block_exists(f)) editor_error(error_no_block);
}

temporary_file new_temporary_file() {
  std::optional<temporary_file> made = temporary_file::make();
  if (!made) editor_error(error_cant_write_file);
  return std::move(*made);
}

command_result run_with_terminal_given_back(std::string_view line, int input_fd, int output_fd,
                                            int error_fd) {
  command_result result;
  with_terminal_given_back([&] {
    // The callback hands back only the outcome, so the full result is kept through the capture.
    result = run_filter_command(line, input_fd, output_fd, error_fd);
    return result.outcome;
  });
  full_redraw();
  return result;
}

node_ptr make_holding_fold() {
  return make_fold_node("", 0, false);
}

void move_lines_to_fold(fold& f, uint64_t first, uint64_t end, node& holding) {
  const uint64_t k = f.cursor_index;
  const uint64_t after = k <= first ? k : k <= end ? first : uint64_t(k - (end - first));
  fold& into = *holding.fold_record();
  add_to_line(seek_index(f, first));
  // Each removal brings the following line under the cursor, so the loop takes consecutive lines
  // without stepping.
  for (uint64_t i = first; i < end; ++i) append_to(into, remove_node(f));
  add_to_line(seek_index(f, after));
  // The cursor's own line has moved away, so its column means nothing on the line now there.
  if (first <= k && k < end) set_cursor_column(0);
}

bool copy_lines_to_fold(const fold& f, uint64_t first, uint64_t end, node& holding) {
  fold& into = *holding.fold_record();
  const node* n = node_at(f, first);
  for (uint64_t i = first; i < end; ++i, n = n->next) {
    if (nested_line_count(*n) > large_copy_lines)
      show_notice("copying large number of lines, please wait ...");
    node_ptr copy;
    try {
      copy = copy_node(*n);
    } catch (const std::bad_alloc&) {
      show_message("");
      // Copies made so far stay in the holding fold, which the caller discards; the source fold is
      // not changed.
      return false;
    }
    show_message("");
    append_to(into, std::move(copy));
  }
  return true;
}

uint16_t write_lines_to_file(std::string_view file_name, bool append, const fold& f, uint64_t first,
                             uint64_t end, const language& lang) {
  folded_file_scope file = open_folded_file_for_writing(file_name, append, line_end_style::lf);
  if (!file) return error_cant_write_file;
  return finish_writing(file, write_lines(f, first, end, lang));
}

uint16_t write_lines_to_descriptor(int fd, const fold& f, uint64_t first, uint64_t end,
                                   const language& lang) {
  folded_file_scope file = open_folded_descriptor_for_writing(fd);
  if (!file) return error_cant_write_file;
  return finish_writing(file, write_lines(f, first, end, lang));
}

// The nodes read are inserted before the cursor line and stepped past; seeking
// back to where the cursor was leaves it on the first of them, at the same
// absolute line as before.
read_result read_file_into_fold(std::string_view file_name, fold& f, const language& lang) {
  folded_file_scope file = open_folded_file_for_reading(file_name);
  if (!file) return {error_cant_open_file, 0};
  set_marker_language(&lang);
  const uint64_t k = f.cursor_index;
  const uint64_t count_before = f.node_count;
  const read_result result = read_into_fold(f);
  file.close();
  // Counted from the fold's size because a read that fails partway may already have inserted
  // lines.
  const auto read = uint64_t(f.node_count - count_before);
  seek_index(f, k);
  if (result) {
    set_fold_marks(f, k, uint64_t(k + read));
    return result;
  }
  // Takes the partial read out again; this relies on the seek above having put the cursor on the
  // first inserted line.
  for (uint64_t i = 0; i < read; ++i) remove_node(f);
  set_fold_marks(f, mark_unset, mark_unset);
  return result;
}

// Nothing is undone on failure: lines read so far stay in the holding fold, which is the caller's
// to drop.
read_result read_descriptor_into_fold(int fd, fold& holding, const language& lang) {
  folded_file_scope file = open_folded_descriptor_for_reading(fd);
  if (!file) return {error_cant_open_file, 0};
  set_marker_language(&lang);
  const read_result result = read_into_fold(holding);
  file.close();
  return result;
}
