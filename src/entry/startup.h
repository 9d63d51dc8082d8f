#pragma once
// The editor's start-up sequence: first state, configuration, files, main loop.
#include <cstdint>
#include <string_view>

// The words are the executable's path followed by the file names. Returns 1
// after the main loop has ended, 0 when start-up failed.
int start_editor(int argument_count, char** argument_vector, uint16_t read_all_files);
// Everything start_editor does before the main loop: the screen drawn and the
// banner shown. Returns 1 when the editor is ready for keys, 0 when it failed.
int begin_editor(int argument_count, char** argument_vector, uint16_t read_all_files);

// Makes a buffer for the canonical name under the given parent and reads the
// file into it; 0 when no buffer could be made. A failed read is reported and
// leaves the buffer with what was read.
int open_argument_file(std::string_view name, int64_t parent_number);
