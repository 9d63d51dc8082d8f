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
// its cursor on its first line, column 0 (the command sets the wanted column).
void enter_fold(node& fold_node);
// The current fold's parent becomes the current fold; the cursor is on the
// line of the fold just left.
void leave_fold();
// Which way walk_to_line moved the cursor, for the window to place its row.
enum class line_walk : uint8_t { stayed, forward, backward };
// Moves the buffer's cursor to its 0-based absolute line target (at most the
// top fold's line_count - 1); the innermost fold holding it becomes current.
line_walk walk_to_line(buffer& b, uint64_t target);

// The file a virtual-fold node names, as it is opened from the buffer holding
// it: environment references expanded, taken relative to the directory of the
// holder's file, canonical. Error 15 when the name is not valid.
std::string virtual_fold_file(const node& virtual_fold_node, const buffer& holder);
// The same from a file of that name, in a buffer or not.
std::string virtual_fold_file(const node& virtual_fold_node, std::string_view holder_file_name);
// A new, empty buffer for the canonical file name, entered from the current
// one (its parent) and made current; the caller reads the file into it.
buffer& enter_new_buffer(std::string_view name);
// A buffer already in memory becomes current, entered from the current one;
// nothing changes when it is the current buffer.
void make_buffer_current(buffer& existing);
// Back to the parent buffer, deleting the buffer left (unwritten: the command
// writes it first when it should). error_fold_has_no_parent when there is no parent.
void return_to_parent_buffer();
// The buffer a buffer was entered from, or nullptr.
buffer* parent_of(const buffer& b);
// True when the name is the file name of the buffer or of a buffer reached
// from it through parent numbers; ends even when the numbers form a cycle.
bool file_in_ancestry(const buffer& b, std::string_view name);
