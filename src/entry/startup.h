#pragma once
// The editor's start-up: the built-in language and buffer, the files named on
// the command line, the configuration file, the banner and the main loop.
#include <cstdint>
#include <string_view>

// words[0] is the executable's path, words[1..count-1] the file names in
// command-line order. Returns 1 once the main loop has ended, 0 when start-up
// failed (no memory or no free buffer).
int start_editor(int count, char** words, bool read_all);

// Makes a buffer for the canonical name under the given parent and reads the
// file into it; 0 when no buffer could be made. A failed read is reported and
// leaves the buffer with what was read.
int open_argument_file(std::string_view name, int16_t parent_number);
