#pragma once
// The editor's start-up sequence: first state, configuration, files, main loop.
#include <cstdint>

// The words are the executable's path followed by the file names. Returns 1
// after the main loop has ended, 0 when start-up failed.
int start_editor(int argument_count, char** argument_vector, uint16_t read_all_files);
