#pragma once
// Opening a file in a buffer of its own, as buffer_create does with "read
// too", for the commands that open files themselves.
#include <string_view>

struct buffer;

// A new buffer for the canonical name, with the file read into it (a name that
// nothing has yet starts an empty buffer with "new file"). Not selected. A
// failed read raises its error, the buffer staying with what was read.
buffer& open_file_buffer(std::string_view name);
