#pragma once
// Moving between folds: into the fold under the cursor, out to the enclosing
// fold, and to any absolute line of a buffer.
#include <cstdint>

struct buffer;
struct node;

void enter_fold(node& fold_node);
void leave_fold();
// Moves the buffer's cursor to its 0-based absolute line target (at most the
// top fold's line_count - 1); the innermost fold holding it becomes current.
void go_to_line(buffer& b, uint16_t target);
