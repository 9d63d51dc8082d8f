#pragma once
// The editor's start-up sequence: first state, configuration, files, main loop.
#include <cstdint>
#include <string_view>

// The words are the executable's path followed by the file names. Returns
// true after the main loop has ended, false when start-up failed.
bool start_editor(int argument_count, char** argument_vector, bool read_all_files);
// Everything start_editor does before the main loop: the screen drawn and the
// banner shown. Returns true when the editor is ready for keys, false when it
// failed.
bool begin_editor(int argument_count, char** argument_vector, bool read_all_files);

// Makes a buffer for the canonical name under the given parent and reads the
// file into it; false when no buffer could be made. A failed read is reported and
// leaves the buffer with what was read.
bool open_argument_file(std::string_view name, int64_t parent_number);
