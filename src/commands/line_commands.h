#pragma once
// Commands on whole lines of the current fold, and the cursor helpers the
// other editing commands share.
#include <cstdint>

// Command handlers (arguments in the argument slots).
void line_insert();
void line_insert_fold();         // line_insert...
void line_insert_virtual_fold(); // line_insert:::
void line_delete();
void line_yank();
void line_up();
void line_down();
void line_start();
void line_end();
void line_goto();
void line_split();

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
