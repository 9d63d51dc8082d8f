#pragma once
// Moves between folds and buffers as the commands make them: the model's moves
// (text/fold_entry.h) with the cursor's wanted column, the window's row, the
// messages of reading and writing, and the questions they need.
#include <cstdint>
#include <string_view>

struct buffer;
struct node;

// Into the fold of the fold node under the cursor, at its first line, column 0.
void enter_fold_at_start(node& fold_node);
// The buffer's cursor to its 0-based absolute line target; in the current
// buffer the window keeps the cursor row on the side it came from.
void go_to_line(buffer& b, uint64_t target);
// Reads the file of the virtual-fold node under the cursor into a new buffer,
// which becomes the current buffer (and stays so when the read fails).
void enter_virtual_fold(node& virtual_fold_node);
// The same for a canonical file name: a new buffer entered from the current
// one, left again with leave_virtual_fold. "reading <name>" shows while it is
// read, "new file" when no file has the name.
void enter_file(std::string_view name);
// Enters the virtual fold under the cursor, or, when its file is already in a
// buffer and the user says to use that copy, makes that buffer current.
void enter_virtual_fold_or_existing(node& virtual_fold_node);
// Back to the parent buffer, deleting the buffer left; with write_first a
// modified buffer is saved first (the command asks the user beforehand).
// A failed write leaves everything as it was.
void leave_virtual_fold(bool write_first);
