#pragma once
// The questions the commands ask before a file is written or read over what
// the user has: a save over a file that changed on disk, a write over another
// existing file, a read that would drop changes.
#include <string>
#include <string_view>

struct buffer;

// Asks "<name> changed on disk, write: " when the buffer's file is no longer
// as the buffer read or wrote it; no or Esc raise error_aborted "aborted".
void confirm_write_over_changed_file(const buffer& b);
// save_buffer_shown after that question.
void save_buffer_confirmed(buffer& b);
// save_buffer with "writing " and the file's name on the message line.
void save_buffer_shown(buffer& b);
// Whether to write a modified buffer: without asking when so told, else
// "<name> not written, write: " for a buffer with a file. Raises error_aborted when the
// question is aborted.
bool offer_write(const buffer& b, bool without_asking);
// A question about a file: as much of the name as leaves room for the question.
std::string question_about_file(std::string_view file_name, std::string_view question);
// The prefix and as much of the name as the message line shows, sent at once.
void show_file_message(std::string_view prefix, std::string_view file_name);
// Asks "<name> exists, overwrite: " when a file has the name: true when it
// may be written (no file there, or yes), false for no; Esc raises error_aborted.
// (A directory or a device is not asked about: the write refuses it.)
bool confirm_overwrite(std::string_view file_name);
// Asks "<name> not written, read again: " for a modified buffer: true when it
// may be read again (not modified, or yes), false for no; Esc raises error_aborted.
bool confirm_read_again(const buffer& b);
