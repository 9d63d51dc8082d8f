// Saving a buffer over its file with a backup of the old version, offering
// to save a modified buffer, and the message naming the file being worked on.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "interpreter/editor_error.h"
#include "display/display_width.h"
#include "display/prompt.h"
#include "entry/editor_state.h"
#include "files/file_access.h"
#include "files/file_names.h"
#include "text/buffer.h"
#include "text/folded_file.h"

namespace {

constexpr uint16_t offer_write_margin = 27; // room for the question's own text
constexpr std::string_view incomplete_read_message =
    "file was not read whole, write it under another name";

// The leading characters of the name whose display columns, counted from
// column start, end within width.
std::string fitting_part(std::string_view name, uint16_t start, uint16_t width) {
  uint16_t column = start;
  std::size_t end = 0;
  while (end < name.size()) {
    column = uint16_t(column + display_width_at(name, end, column));
    if (column > width) break;
    end += character_length(name, end);
  }
  return std::string(name.substr(0, end));
}

uint16_t screen_width() {
  return ed().terminal.screen_columns;
}

// A device, a pipe or a socket is never renamed away: the write refuses it
// afterwards, and the special file must stay where it is.
bool is_special_file(std::string_view file_name) {
  struct stat status {};
  return ::stat(std::string(file_name).c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
         !S_ISDIR(status.st_mode);
}

// A file reached through a symbolic link is saved where the link leads: the
// link stays a link and its target gets the new text and the backup beside it.
std::string saving_path(const std::string& file_name) {
  struct stat status {};
  if (::lstat(file_name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return file_name;
  char* target = ::realpath(file_name.c_str(), nullptr);
  if (!target) return file_name; // a dangling link: the write follows it and creates the target
  std::string path(target);
  std::free(target);
  return path;
}

} // namespace

std::optional<int> make_backup(std::string_view file_name) {
  const int mode = file_mode(file_name);
  if (mode < 0 || is_special_file(file_name)) return std::nullopt;
  const std::optional<std::string> backup = backup_name(file_name);
  if (!backup) return std::nullopt;
  delete_file(*backup);
  if (!rename_file(file_name, *backup)) editor_error(error_backup_rename_failed);
  return mode;
}

void save_buffer(buffer& b) {
  if (b.read_incomplete) editor_error_message(incomplete_read_message);
  show_file_message("writing ", b.file_name);
  const std::string path = saving_path(b.file_name);
  const std::optional<int> mode = make_backup(path);
  // The old mode is given as the file is made, so that a private file is
  // never readable by others while it is written.
  const bool written =
      mode ? write_buffer_file_with_mode(b, path, *mode) : write_buffer_file(b, path, false);
  if (!written) editor_error(error_cant_write_file);
}

int offer_write(buffer& b, bool without_asking) {
  if (!b.modified) return 0;
  if (without_asking) return 1;
  if (b.file_name.empty()) return 0;
  const uint16_t width =
      screen_width() > offer_write_margin ? uint16_t(screen_width() - offer_write_margin) : 0;
  const std::string question = fitting_part(b.file_name, 0, width) + " not written, write: ";
  uint16_t answer = 0;
  if (!prompt_yes_no(question, answer)) editor_error(error_aborted);
  return answer ? 1 : 0;
}

void show_file_message(std::string_view prefix, std::string_view file_name) {
  std::string message(prefix);
  message += fitting_part(file_name, uint16_t(prefix.size()), screen_width());
  show_notice(message);
}
