/*
 * Asks the user before a file is written or a changed buffer is read again, and shows the message
 * line during a save. Questions go through answered_yes, so an aborted prompt ends the command
 * with error_aborted, while a plain no comes back as false. confirm_write_over_changed_file turns
 * that no into the same error, so save_buffer_confirmed goes on to the save only after a yes or
 * when the file did not change on disk.
 */
#include "commands/file_questions.h"

#include <cstdint>
#include <string>

#include "base/editor_error.h"
#include "base/utf8.h"
#include "display/display_width.h"
#include "display/prompt.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "files/file_access.h"
#include "text/buffer.h"
#include "text/folded_file.h"

namespace {

constexpr uint16_t offer_write_margin = 27; // room for the question's own text

// The leading characters of the name whose display columns, counted from
// column start, end within width.
std::string fitting_part(std::string_view name, uint16_t start, uint16_t width) {
  uint16_t column = start;
  std::size_t end = 0;
  while (end < name.size()) {
    // The column is passed along because a width can depend on where the character starts, as a
    // tab's does. end moves only after the check, so a character that would cross the limit is
    // left out whole.
    column = uint16_t(column + display_width_at(name, end, column));
    if (column > width) break;
    end += character_length(name, end);
  }
  return std::string(name.substr(0, end));
}

uint16_t screen_width() {
  return terminal().screen_columns;
}

// The answer to a yes/no question about the file; Esc raises error_aborted.
bool answered_yes(std::string_view file_name, std::string_view question) {
  bool answer = false;
  if (!prompt_yes_no(question_about_file(file_name, question), answer))
    editor_error(error_aborted);
  return answer;
}
} // namespace

void confirm_write_over_changed_file(const buffer& b) {
  if (file_changed_on_disk(b) && !answered_yes(b.file_name, " changed on disk, write: "))
    editor_error(error_aborted);
}

void save_buffer_confirmed(buffer& b) {
  confirm_write_over_changed_file(b);
  save_buffer_shown(b);
}

void save_buffer_shown(buffer& b) {
  refuse_incomplete_save(b);
  show_file_message("writing ", b.file_name);
  save_buffer(b);
}

std::string question_about_file(std::string_view file_name, std::string_view question) {
  // On 80 columns the name gets 53; on 27 or fewer it gets 0, where a plain subtraction would
  // wrap.
  const uint16_t width =
      screen_width() > offer_write_margin ? uint16_t(screen_width() - offer_write_margin) : 0;
  return fitting_part(file_name, 0, width) + std::string(question);
}

bool offer_write(const buffer& b, bool without_asking) {
  // This test comes first, so without_asking does not make an unmodified buffer count as one to
  // write.
  if (!b.modified) return false;
  if (without_asking) return true;
  if (b.file_name.empty()) return false;
  return answered_yes(b.file_name, " not written, write: ");
}

void show_file_message(std::string_view prefix, std::string_view file_name) {
  std::string message(prefix);
  // The name is measured from the prefix's end: after "writing " it starts at column 8 and has 72
  // of 80 columns.
  message += fitting_part(file_name, uint16_t(prefix.size()), screen_width());
  show_notice(message);
}

bool confirm_overwrite(std::string_view file_name) {
  return !regular_file_exists(file_name) || answered_yes(file_name, " exists, overwrite: ");
}

bool confirm_read_again(const buffer& b) {
  return !b.modified || answered_yes(b.file_name, " not written, read again: ");
}
