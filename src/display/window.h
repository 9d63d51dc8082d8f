#pragma once
// The text window: rows 3 and below show the current buffer's current fold.
// Each update works out which node belongs on every row, compares that with
// what the row shows, and rewrites only the rows that differ, scrolling with
// the terminal's line insertion and deletion when rows have only moved.
#include <cstdint>
#include <string>
#include <string_view>

#include "display/line_columns.h"
#include "terminal/cell_grid.h"
#include "base/utf8.h"

struct node;

// Screen layout: rows 0 and 1 status lines, row 2 the message line.
constexpr uint16_t first_window_row = 3;
constexpr uint16_t top_cursor_row = 4; // cursor row bound above: one row of context
constexpr uint16_t horizontal_step = 20;

// The screen's size as the terminal reports it, which the window and the
// message line fit.
uint16_t screen_rows();
uint16_t screen_columns();

void redraw();             // after every key: window, status lines, cursor
// The update after a key: redraw, or while more keys wait only where the
// window's rows are anchored (the cursor's node and row) noted, the rows
// drawn by the redraw after the last of them (or before any output goes to
// the terminal meanwhile).
void redraw_after_key();
void draw_held_window(); // the held drawing done now, the cursor left where it is
// After the screen changed size: the cursor line kept within the window,
// everything drawn again, the message line as it stood.
void redraw_after_resize();
void full_redraw();        // forget everything shown and draw the whole screen
void clear_screen_areas(); // blank the screen and paint rows 0 to 2 in the status colour
void invalidate_window();  // every text row will be drawn again
void update_window();      // bring rows 3 to R - 1 to what the model wants
void build_wanted_lines();
void draw_screen_line(uint16_t row);

// Rows showing a node that left its tree since the window last looked (the
// model's departures record) are drawn again; the record is emptied.
void read_departures();
int row_of_node(const node* n); // first text row showing it, or -1

// Re-place the current fold's window_row after the cursor moved up or down.
void anchor_row_above();
void anchor_row_below();

void place_edit_cursor(uint16_t row, uint16_t column, int shape);
void restore_edit_cursor();
void set_visible_mode(bool flag);

// Draws text whose first character stands at display column start, showing
// display columns from offset on (the window's horizontal_offset; 0 on the
// status and message lines), at most width screen columns from the
// terminal's position. Returns the screen columns written.
uint16_t draw_text(std::string_view text, uint64_t start, uint16_t width, uint64_t offset);
// The same drawn from a known group of the text at or left of the offset
// (display/line_columns.h), instead of from its first character.
uint16_t draw_text_from(std::string_view text, uint64_t start, column_point from, uint16_t width,
                        uint64_t offset);
// Appends what a character drawn at a display column looks like on screen,
// one glyph a column.
void expand_character(std::u32string& out, const text_character& character, uint64_t column);
// The same for the cell group of `length` bytes at `at` (base/utf8.h): a
// character with the marks after it in the cells of the character.
void expand_group(std::u32string& out, std::string_view text, std::size_t at, std::size_t length,
                  uint64_t column);
// The glyph of a character that cannot be shown, or of a wide character's
// column cut off by an edge.
glyph placeholder_glyph();

// Conversions between character positions and display columns.
uint64_t column_of_position(std::string_view text, uint64_t start, uint64_t position);
uint64_t position_of_column(std::string_view text, uint64_t start, uint64_t column);
uint64_t position_for_goal(uint64_t goal_column);
uint64_t cursor_display_column(); // before horizontal_offset
// The display column of a cursor column in a node's line, as if the cursor stood there.
uint64_t display_column_in(const node& n, uint64_t cursor_column);
uint64_t line_length();           // character positions in the current line
