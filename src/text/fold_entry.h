#pragma once
// Moving between folds: into the fold under the cursor, out to the enclosing
// fold, and to any absolute line of a buffer; into a virtual fold, which opens
// the file it names as a buffer of its own, and back out of it.
//
// Every move keeps the buffer's absolute line number exact, and sets the
// changed flag of the end marker of each fold it enters or leaves.
#include <cstdint>
#include <string>
#include <string_view>

struct buffer;
struct node;

// The fold of the fold node under the cursor becomes the current fold, with
// its cursor on its first line, column 0.
void enter_fold(node& fold_node);
// The current fold's parent becomes the current fold; the cursor is on the
// line of the fold just left.
void leave_fold();
// Moves the buffer's cursor to its 0-based absolute line target (at most the
// top fold's line_count - 1); the innermost fold holding it becomes current.
void go_to_line(buffer& b, uint64_t target);

// The file a virtual-fold node names, as it is opened from the buffer holding
// it: environment references expanded, taken relative to the directory of the
// holder's file, canonical. Error 15 when the name is not valid.
std::string virtual_fold_file(const node& virtual_fold_node, const buffer& holder);
// The same from a file of that name, in a buffer or not.
std::string virtual_fold_file(const node& virtual_fold_node, std::string_view holder_file_name);
// Reads the file of the virtual-fold node under the cursor into a new buffer,
// which becomes the current buffer (and stays so when the read fails).
void enter_virtual_fold(node& virtual_fold_node);
// The same for a canonical file name: a new buffer entered from the current
// one, left again with leave_virtual_fold.
void enter_file(std::string_view name);
// Enters the virtual fold under the cursor, or, when its file is already in a
// buffer and the user says to use that copy, makes that buffer current.
void enter_virtual_fold_or_existing(node& virtual_fold_node);
// Back to the parent buffer, writing the buffer left when offer_write says so,
// then deleting it. A failed write leaves everything as it was.
// Back to the parent buffer, deleting the buffer left; with write_first a
// modified buffer is saved first (the command asks the user beforehand).
void leave_virtual_fold(bool write_first);
// 1 when the name is the file name of the buffer or of a buffer reached from
// it through parent numbers, else 0; ends even when the numbers form a cycle.
int file_in_ancestry(const buffer& b, std::string_view name);
