// Line tags: a mark shown at the right edge of a line, set by hand or from a
// compiler's message naming a file and a line, and walked from tag to tag.
#include "interpreter/handlers.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "commands/fold_moves.h"
#include "commands/cursor_line.h"
#include "commands/error_walk.h"
#include "display/window.h"
#include "files/file_names.h"
#include "interpreter/arguments.h"
#include "base/text_scan.h"
#include "base/editor_error.h"
#include "text/buffer.h"
#include "text/fold_entry.h"
#include "text/node.h"

namespace {

struct error_position {
  buffer* holder;
  uint64_t line; // 0-based
};

// Reads "name", blanks, "(" or ":", and a line number from the text.
error_position parse_error_message(std::string_view text) {
  const error_message m = read_error_message(text);
  const std::optional<std::string> name = canonical_name(m.file_name);
  if (m.file_name.empty() || !name) editor_error(error_bad_filename);
  buffer* holder = find_buffer_by_name(*name);
  if (!holder) editor_error_naming(error_not_editing_file, *name);
  if (!m.has_line) editor_error(error_no_line_number);
  if (m.line_number == 0 || m.line_number - 1 >= holder->top_fold->line_count)
    editor_error(error_bad_line_number);
  return {holder, m.line_number - 1};
}

// The text of the cursor line from the cursor on; from the title's start when
// the cursor is on a fold line's indentation or mark.
std::string_view text_from_cursor() {
  const node& n = editable_current_node();
  const fold& f = current_fold();
  const std::string_view text = node_text(n);
  const uint64_t start = text_start_column(n);
  const std::size_t position = f.cursor_column < start ? 0 : f.cursor_column - start;
  return text.substr(std::min(position, text.size()));
}

// Goes to the line, tags it and comes back, the buffer's cursor and window
// row as they were.
void tag_line_of_buffer(buffer& b, uint64_t line) {
  const uint64_t back = b.line;
  fold* const was = b.current_fold;
  const uint16_t row = was->window_row;
  const uint64_t column = was->cursor_column, wanted = was->wanted_column;
  go_to_line(b, line);
  set_node_tagged(*b.current_fold->current, true);
  go_to_line(b, back);
  if (b.current_fold != was) return;
  was->window_row = row;
  was->cursor_column = column;
  was->wanted_column = wanted;
}

void add(uint64_t& line, int64_t change) {
  line = uint64_t(int64_t(line) + change);
}

// Where a walk ended: the buffer's cursor, column 0, the window row placed.
void settle(buffer& b, fold* f, uint64_t line, bool forwards) {
  b.current_fold = f;
  b.line = line;
  set_cursor_column(0);
  if (forwards)
    anchor_row_below();
  else
    anchor_row_above();
}

// Forwards a fold's line is met before its contents. Every fold is entered,
// open or closed; a virtual fold is one line.
void walk_forward(buffer& b) {
  fold* f = b.current_fold;
  uint64_t line = b.line;
  do {
    node& n = *f->current;
    if (&n == f->end_marker) {
      if (!f->parent) {
        settle(b, f, line, true);
        editor_error(error_not_found);
      }
      add(line, rewind_fold(*f) - 1);
      f = f->parent;
      add(line, step_forward(*f));
    } else if (fold* inner = n.fold_record()) {
      add(line, 1);
      f = inner;
      rewind_fold(*f);
    } else {
      add(line, step_forward_over_run(*f)); // the lines of a run are never tagged
    }
  } while (!f->current->tagged());
  settle(b, f, line, true);
}

// Backwards a fold's contents are met before its line, its end line first.
void walk_backward(buffer& b) {
  fold* f = b.current_fold;
  uint64_t line = b.line;
  do {
    if (f->current == f->first) {
      if (!f->parent) {
        settle(b, f, line, false);
        editor_error(error_not_found);
      }
      add(line, -1);
      f = f->parent;
    } else {
      add(line, step_back_over_run(*f));
      if (fold* inner = f->current->fold_record()) {
        add(line, 1);
        f = inner;
        rewind_fold(*f);
        add(line, go_to_fold_end(*f));
      }
    }
  } while (!f->current->tagged());
  settle(b, f, line, false);
}

} // namespace

void tag_line() {
  node& n = *current_fold().current;
  set_node_tagged(n, !n.tagged());
  n.set_changed(true);
}

void tag_error() {
  const error_position at = parse_error_message(text_from_cursor());
  tag_line_of_buffer(*at.holder, at.line);
}

void tag_goto() {
  if (argument(0).yes())
    walk_forward(current_buffer());
  else
    walk_backward(current_buffer());
}

void tag_next_error() {
  walk_errors(true);
}

void tag_previous_error() {
  walk_errors(false);
}
