#pragma once
// Cursor moves the editing commands share: to a node index, onto a text line,
// and the window row that follows a move to a neighbouring line.
#include <cstdint>

// On the end marker: an empty text line is made there and becomes the cursor line.
void ensure_text_line();
// Moves the cursor to node index i of the current fold; 0xFFFF does nothing.
void go_to_index(uint64_t index);
// Nudge the current fold's window row after a move to the neighbouring line,
// keeping it between row 4 and the last row but one.
void window_row_up();
void window_row_down();
// One character left or right, over line ends (character_left and
// character_right); false when the cursor is at the fold's start or end.
bool cursor_left();
bool cursor_right();

// Folds holding more than this many lines are announced before being copied.
constexpr uint16_t large_copy_lines = 500;
