// The buffer commands: create, delete, select, rename, read and write.
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "commands/buffer_files.h"
#include "commands/file_questions.h"
#include "interpreter/arguments.h"
#include "base/editor_error.h"
#include "interpreter/handlers.h"

#include "commands/recovery_offer.h"
#include "display/prompt.h"
#include "files/file_access.h"
#include "files/file_names.h"
#include "text/buffer.h"
#include "text/text_state.h"
#include "text/folded_file.h"
#include "text/history.h"

namespace {
// A name typed by the user: empty stays empty, anything else must be valid.
std::string user_file_name(std::string_view typed) {
  if (typed.empty()) return {};
  std::optional<std::string> name = canonical_name(typed);
  if (!name) editor_error(error_bad_filename);
  return *name;
}

buffer& buffer_argument(int position) {
  buffer* b = argument(position).buffer;
  if (!b) editor_error(error_bad_buffer);
  return *b;
}

void read_whole_buffer(buffer& b) {
  show_file_message("reading ", b.file_name);
  if (const read_result read = read_buffer_file(b, b.file_name); !read) raise_read_error(read);
  show_message("");
  b.modified = false;
}

// A name that nothing has yet is a new file: its buffer starts empty. False
// when the file exists (it is then read as usual).
bool start_new_file(buffer& b) {
  if (b.file_name.empty() || !file_is_missing(b.file_name)) return false;
  b.modified = false;
  show_message("new file");
  return true;
}
} // namespace

language& language_for_file_name(std::string_view file_name) {
  if (language* l = deduce_language(file_name)) return *l;
  if (language* l = find_language("top")) return *l;
  editor_error(error_cant_deduce_language);
}

namespace {
buffer& make_file_buffer(std::string_view name) {
  buffer* b = make_buffer(name, -1, &language_for_file_name(name));
  if (!b) editor_error(error_out_of_memory);
  return *b;
}
} // namespace

// On a failure the buffer stays, unselected; a new file is no failure.
buffer& open_file_buffer(std::string_view name) {
  buffer& b = make_file_buffer(name);
  if (!start_new_file(b)) read_whole_buffer(b);
  offer_recovery_or_drop(b);
  return b;
}

void buffer_create() {
  const std::string name = user_file_name(argument(0).text());
  const bool read_too = argument(1).yes();
  const bool select_too = argument(2).yes();
  buffer& b = read_too ? open_file_buffer(name) : make_file_buffer(name);
  if (select_too) text().current_buffer = &b;
}

// A modified buffer with a file is offered for writing first: yes writes it,
// no drops its changes, Esc keeps it.
void buffer_delete() {
  buffer& b = buffer_argument(0);
  if (&b == text().current_buffer) editor_error(error_cant_delete_current_buffer);
  if (!b.file_name.empty() && offer_write(b, false)) {
    save_buffer_confirmed(b);
    show_message("");
  }
  delete_buffer(&b);
}

void buffer_select() {
  text().current_buffer = &buffer_argument(0);
}

// Another file of that name is only taken over when the user says so, and a
// name that cannot be written leaves the buffer with the name it had.
void buffer_rename() {
  buffer& b = buffer_argument(0);
  std::string name = user_file_name(argument(1).text());
  if (name != b.file_name && !name.empty()) {
    if (!can_write_file(name)) {
      throw editor_exception(error_cant_write_file, std::string(error_table[error_cant_write_file]) +
                                                        " (" + std::strerror(errno) + ")");
    }
    if (!confirm_overwrite(name)) editor_error(error_aborted);
  }
  if (name != b.file_name) {
    // What it holds can go whole to another file; the guards are for its own.
    b.read_incomplete = false;
    b.backup_is_last_good = false;
  }
  b.file_name = std::move(name);
  b.disk_file = b.file_name.empty() ? file_identity{} : identity_of(b.file_name);
  b.modified = true;
  forget_saved_state(b); // no step now holds what the new file holds
}

// Reading again drops the changes, so a modified buffer asks first; the
// read is one step of the history, which undo takes back.
void buffer_read() {
  buffer& b = buffer_argument(0);
  if (!confirm_read_again(b)) return;
  show_file_message("reading ", b.file_name);
  if (const read_result read = reread_buffer_file(b); !read) raise_read_error(read);
  show_message("");
  b.modified = false;
}

void buffer_write() {
  buffer& b = buffer_argument(0);
  if (b.file_name.empty()) {
    // A buffer without a file gets one now, rather than a failure.
    std::string typed;
    if (!prompt_string("write to file: ", typed)) editor_error(error_aborted);
    const std::string name = user_file_name(typed);
    if (name.empty()) editor_error(error_bad_filename);
    b.file_name = name;
  }
  if (argument(1).yes()) {
    show_file_message("writing ", b.file_name);
    if (!write_buffer_file(b, b.file_name, true)) editor_error(error_cant_write_file);
    b.disk_file = identity_of(b.file_name);
  } else {
    save_buffer_confirmed(b);
  }
  show_message("");
  b.modified = false;
}
