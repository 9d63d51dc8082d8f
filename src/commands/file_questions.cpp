#include "commands/file_questions.h"

#include <cstdint>
#include <string>

#include "base/editor_error.h"
#include "display/prompt.h"
#include "files/file_access.h"
#include "text/buffer.h"
#include "text/folded_file.h"

namespace {
// The answer to a yes/no question about the file; Esc raises error 2.
bool answered_yes(std::string_view file_name, std::string_view question) {
  uint16_t answer = 0;
  if (!prompt_yes_no(question_about_file(file_name, question), answer))
    editor_error(error_aborted);
  return answer != 0;
}
} // namespace

void confirm_write_over_changed_file(const buffer& b) {
  if (file_changed_on_disk(b) && !answered_yes(b.file_name, " changed on disk, write: "))
    editor_error(error_aborted);
}

void save_buffer_confirmed(buffer& b) {
  confirm_write_over_changed_file(b);
  save_buffer(b);
}

bool confirm_overwrite(std::string_view file_name) {
  return !regular_file_exists(file_name) || answered_yes(file_name, " exists, overwrite: ");
}

bool confirm_read_again(const buffer& b) {
  return !b.modified || answered_yes(b.file_name, " not written, read again: ");
}
