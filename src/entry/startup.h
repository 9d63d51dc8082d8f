#pragma once
// The editor's start-up sequence: first state, configuration, files, main loop.
#include <cstdint>
#include <string>
#include <string_view>

// The words are the executable's path followed by the file names. Returns
// true after the main loop has ended, false when start-up failed.
bool start_editor(int argument_count, char** argument_vector, bool read_all_files);
// Everything start_editor does before the main loop: the screen drawn and the
// banner shown. Returns true when the editor is ready for keys, false when it
// failed.
bool begin_editor(int argument_count, char** argument_vector, bool read_all_files);

// How opening a file named at start-up went, for the first message.
struct argument_file_opening {
  bool buffer_made = false; // false: no buffer could be made
  bool new_file = false;    // the file did not exist yet: "new file"
  std::string note;         // what the question about its recovery file left to say
};

// Makes a buffer for the canonical name under the given parent and reads the
// file into it. A failed read is reported and leaves the buffer with what was
// read.
argument_file_opening open_argument_file(std::string_view name, int64_t parent_number);
