#pragma once
// The cursor line and its editable text, shared by the editing commands and
// the window. On a fold or virtual-fold line the editable text is the title
// (tag or file name); positions before text_start_column are the indentation
// and the four-character fold mark.
#include <cstdint>
#include <string_view>

#include "text/line_text.h"
#include "text/node.h" // node_text, text_start_column; set_node_text, which the history records

// Moves the current buffer's cursor line number by change, as a step or seek
// in its fold reports it.
void add_to_line(int64_t change);

// Sets the cursor column and makes its display column the wanted column.
void set_cursor_column(uint64_t position);
// Sets the cursor column alone, on a character's start: for a walk that
// shows nothing between its stops and sets the wanted column once it ends.
void place_cursor_column(uint64_t position);

// The cursor line, or error_expected_text_fold_or_virtual_fold_line when the cursor is on the end
// marker.
node& editable_current_node();

// A blank on a fold line's indentation or mark, the character under the
// cursor, or 0 after the last character.
uint8_t character_at_cursor();
// The same as the character's bytes: empty after the last character.
std::string_view character_text_at_cursor();

// Not white space and not one of the language's word separators.
bool is_word_character(uint8_t character);
// The same for a character of one or more bytes; a separator may be one of
// several bytes (UTF-8 mode), matched whole.
bool is_word_character(std::string_view character);

// Byte positions of the neighbouring characters in the cursor line: the
// cursor column after the character at the cursor, and before the one that
// ends at it, each with its zero-width marks (a cell group, base/utf8.h).
// Positions on a fold line's indentation and mark step by one.
uint64_t column_after_character(const node& n, uint64_t column);
uint64_t column_before_character(const node& n, uint64_t column);
// The character group (a character with its marks) at a position of the
// node's text, and the start of the one before it, read from no more of the
// text than they need, so that a long line's gap stays where it is.
std::size_t group_length_in(const node& n, std::size_t position);
std::size_t previous_group_start_in(const node& n, std::size_t position);

line_text duplicate_text(std::string_view text); // error_out_of_memory when memory runs out
// splice_node_text, with error_out_of_memory when memory runs out.
void splice_text(node& n, std::size_t position, std::size_t removed, std::string_view inserted);

// An edit of the cursor line: its row is drawn again and the buffer is modified.
void mark_line_edited(node& n);

// A fold or virtual fold can be stored in the language's files; refused with
// "this language has no fold markers" when it has no reserved comment.
void require_fold_markers();
