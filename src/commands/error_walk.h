#pragma once
// Compiler messages: reading the file, line and column a message names, and
// walking the messages of a buffer one after the other, each taking the
// cursor to the place it names (tag_next_error, tag_previous_error).
#include <cstdint>
#include <string_view>

struct buffer;

// A message such as "main.c:12:5: error: ..." or "main.c(12) : error": a file
// name ended by white space, "(" or ":", then any of those, the line number,
// and optionally ":" or "," and a column number.
struct error_message {
  std::string_view file_name; // as written; empty when the text names none
  bool has_line = false;      // digits follow the name
  uint64_t line_number = 0;   // as written (1 is the first line); stays at the largest value
  uint64_t column_number = 0; // as written; 0 when none is
  std::string_view text;      // what follows the position, the message itself
};
error_message read_error_message(std::string_view text);

// The buffer whose lines the walk takes messages from: filled by a filter or a
// captured command. The walk starts at its cursor line.
void remember_message_buffer(buffer& b);

// Takes the next (or the previous) message of the message buffer, or of the
// current buffer when none is remembered, that names a file a buffer holds or
// that exists; opens the file as buffer_create does when no buffer holds it,
// and puts the cursor on the line and column named. "no more errors" when no
// message is left; the message buffer's cursor then stays where it was.
void walk_errors(bool forwards);
