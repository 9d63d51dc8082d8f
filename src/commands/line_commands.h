#pragma once
// The cursor helpers the line commands share with the other editing commands.
#include <cstdint>

// On the end marker: an empty text line is made there and becomes the cursor line.
void ensure_text_line();
// Moves the cursor to node index i of the current fold; 0xFFFF does nothing.
void go_to_index(uint16_t index);
// Nudge the current fold's window row after a move to the neighbouring line,
// keeping it between row 4 and the last row but one.
void window_row_up();
void window_row_down();

// Folds holding more than this many lines are announced before being copied.
constexpr uint16_t large_copy_lines = 500;
