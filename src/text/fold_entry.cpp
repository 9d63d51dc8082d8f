#include "text/fold_entry.h"

#include <optional>

#include "base/editor_error.h"
#include "files/file_access.h"
#include "files/file_names.h"
#include "text/buffer.h"
#include "text/text_state.h"
#include "text/folded_file.h"
#include "text/node.h"

namespace {

uint64_t add_lines(uint64_t line, int64_t change) {
  return uint64_t(int64_t(line) + change);
}

// The window redraws the end line of a fold entered or left.
void touch_end_marker(fold& f) {
  f.end_marker->set_changed(true);
}

// Coming back to a fold, its cursor column can be stale: go_to_line leaves the
// column of every fold it passes through as it was on another line, and a
// parent buffer's line can be edited while another buffer is current. The
// cursor is kept within the line it stands on.
void keep_cursor_in_line(fold& f) {
  const uint64_t length = text_start_column(*f.current) + node_text(*f.current).size();
  if (f.cursor_column > length) f.cursor_column = length;
}

// go_to_line forward: out of every fold that ends before the target, then
// down into the folds that hold it. line is the cursor's absolute line, in
// and out; a fold's cursor_line is counted from the fold's own first line.
uint64_t walk_forward(fold*& f, uint64_t line, uint64_t target) {
  while (f->parent && target >= line - f->cursor_line + f->line_count) {
    const int64_t rewound = rewind_fold(*f); // lines back to the fold's start, negative
    touch_end_marker(*f);
    f = f->parent;
    line = add_lines(line, step_forward(*f) + rewound - 1);
  }
  while (line < target) {
    node& n = *f->current;
    if (n.is(node_kind::end_marker)) break;
    if (fold* inner = n.fold_record();
        inner && target <= line + inner->line_count) {
      f = inner;
      rewind_fold(*f);
      touch_end_marker(*f);
      line = add_lines(line, 1);
    } else {
      // Straight to the node that holds the target or the fold around it.
      line = add_lines(line, seek_line(*f, target - (line - f->cursor_line)));
    }
  }
  return line;
}

// go_to_line backward: out of every fold that starts after the target, then
// back into the folds that hold it, each entered from its end line.
uint64_t walk_backward(fold*& f, uint64_t line, uint64_t target) {
  while (f->parent && target < line - f->cursor_line) {
    const int64_t rewound = rewind_fold(*f); // lines back to the fold's start, negative
    touch_end_marker(*f);
    line = add_lines(line, rewound - 1);
    f = f->parent;
  }
  while (line > target && f->cursor_index != 0) {
    line = add_lines(line, seek_line(*f, target - (line - f->cursor_line)));
    if (fold* inner = f->current->fold_record(); inner && target > line) {
      f = inner;
      rewind_fold(*f);
      line = add_lines(line, go_to_fold_end(*f) + 1);
      touch_end_marker(*f);
    }
  }
  return line;
}

} // namespace

buffer* parent_of(const buffer& b) {
  if (b.parent_number < 0) return nullptr;
  return find_buffer_by_number(uint64_t(b.parent_number));
}

void make_buffer_current(buffer& existing) {
  buffer& cur = current_buffer();
  if (&existing == &cur) return;
  existing.parent_number = int64_t(cur.number);
  text().current_buffer = &existing;
}

void enter_fold(node& fold_node) {
  fold* f = fold_node.fold_record();
  if (!f) return;
  buffer& b = current_buffer();
  b.current_fold = f;
  b.line = add_lines(b.line, 1);
  rewind_fold(*f);
  f->cursor_column = 0;
  touch_end_marker(*f);
}

void leave_fold() {
  buffer& b = current_buffer();
  fold& f = *b.current_fold;
  if (!f.parent) return;
  b.line = add_lines(b.line, rewind_fold(f) - 1);
  touch_end_marker(f);
  b.current_fold = f.parent;
  keep_cursor_in_line(*b.current_fold);
}

line_walk walk_to_line(buffer& b, uint64_t target) {
  const uint64_t last = b.top_fold->line_count - 1;
  if (target > last) target = last;
  const uint64_t line = b.line;
  if (target == line) return line_walk::stayed;
  fold* f = b.current_fold;
  const bool forward = target > line;
  b.line = forward ? walk_forward(f, line, target) : walk_backward(f, line, target);
  b.current_fold = f;
  return forward ? line_walk::forward : line_walk::backward;
}

std::string virtual_fold_file(const node& virtual_fold_node, const buffer& holder) {
  return virtual_fold_file(virtual_fold_node, holder.file_name);
}

std::string virtual_fold_file(const node& virtual_fold_node, std::string_view holder_file_name) {
  const virtual_fold* v = virtual_fold_node.virtual_record();
  const std::string expanded = expand_environment(v ? v->file_name() : std::string_view());
  std::optional<std::string> name = resolve_file_name(holder_file_name, expanded);
  if (!name) editor_error(error_bad_filename);
  return std::move(*name);
}

buffer& enter_new_buffer(std::string_view name) {
  buffer& cur = current_buffer();
  language& lang = language_for_file_name(name);
  buffer* entered = make_buffer(name, int64_t(cur.number), &lang);
  if (!entered) editor_error(error_out_of_memory);
  text().current_buffer = entered;
  return *entered;
}

void return_to_parent_buffer() {
  buffer& cur = current_buffer();
  buffer* parent = parent_of(cur);
  if (!parent) editor_error(error_fold_has_no_parent);
  text().current_buffer = parent;
  keep_cursor_in_line(*parent->current_fold);
  delete_buffer(&cur);
}

bool file_in_ancestry(const buffer& b, std::string_view name) {
  // Parent numbers can form a cycle; no chain without one is longer than the table.
  const buffer* at = &b;
  for (uint64_t visited = 0; at && visited < text().buffers.size(); ++visited) {
    if (at->file_name == name) return true;
    at = parent_of(*at);
  }
  return false;
}
