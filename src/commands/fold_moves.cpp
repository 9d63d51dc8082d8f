/*
 * Moves the cursor between lines, folds and file buffers, adding window rows, messages and
 * questions to the text model's own moves. enter_virtual_fold_or_existing either makes a loaded
 * buffer current or goes through enter_virtual_fold to enter_file, which enters the new buffer
 * before reading into it. leave_virtual_fold is the way back to the parent.
 */
#include "commands/fold_moves.h"

#include <string>

#include "base/editor_error.h"
#include "commands/cursor_line.h"
#include "commands/file_questions.h"
#include "display/prompt.h"
#include "display/window.h"
#include "files/file_access.h"
#include "text/buffer.h"
#include "text/fold_entry.h"
#include "text/folded_file.h"
#include "text/node.h"

namespace {

// The answer to "use the copy already in memory?"; error_aborted when aborted.
bool use_existing_copy() {
  bool answer = false;
  if (!prompt_yes_no("already have file in memory, use existing copy: ", answer))
    editor_error(error_aborted);
  return answer;
}

} // namespace

void enter_fold_at_start(node& fold_node) {
  if (!fold_node.fold_record()) return;
  enter_fold(fold_node);
  set_cursor_column(0);
}

void go_to_line(buffer& b, uint64_t target) {
  const line_walk walked = walk_to_line(b, target);
  // The window row is adjusted only for the current buffer; in another one just the cursor moves.
  if (walked == line_walk::stayed || !is_current_buffer(b)) return;
  if (walked == line_walk::forward)
    anchor_row_below();
  else
    anchor_row_above();
}

void enter_virtual_fold(node& virtual_fold_node) {
  enter_file(virtual_fold_file(virtual_fold_node, current_buffer()));
}

void enter_file(std::string_view name) {
  buffer& entered = enter_new_buffer(name);
  show_file_message("reading ", name);
  const read_result read = read_buffer_file(entered, name);
  show_message("");
  // Cleared before the result is looked at, so the buffer counts as unmodified after a failed read
  // too.
  entered.modified = false;
  if (read) return;
  if (!file_is_missing(name)) raise_read_error(read);
  show_message("new file"); // a name that nothing has yet starts empty
}

void enter_virtual_fold_or_existing(node& n) {
  const std::string name = virtual_fold_file(n, current_buffer());
  buffer* existing = find_buffer_by_name(name);
  if (!existing || !use_existing_copy()) {
    enter_virtual_fold(n);
    return;
  }
  make_buffer_current(*existing);
}

void leave_virtual_fold(bool write_first) {
  buffer& cur = current_buffer();
  if (!parent_of(cur)) editor_error(error_fold_has_no_parent);
  // The save must precede the return, which deletes this buffer: an error raised while saving
  // skips the return and keeps the changes.
  if (write_first && cur.modified) {
    save_buffer_shown(cur);
    show_message("");
  }
  return_to_parent_buffer();
}
