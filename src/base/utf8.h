#pragma once
// The characters of a line. A line is a string of bytes; in UTF-8 mode a
// character is one well-formed UTF-8 sequence (shortest form, no surrogates,
// at most U+10FFFF) or, failing that, a single byte, so every byte string is a
// sequence of characters. Outside UTF-8 mode every byte is a character.
// Positions are byte offsets; a character boundary is where a character starts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

bool utf8_mode(); // the editor's mode, decided from the locale at start-up

struct text_character {
  char32_t code = 0;    // the character's code point, or the byte itself
  uint8_t length = 0;   // its bytes; 0 at the end of the text
  bool decoded = false; // a UTF-8 sequence of more than one byte
};

// The character starting at the position (a boundary).
text_character character_at(std::string_view text, std::size_t position);
// The same read as UTF-8 whatever the mode: a well-formed sequence or a byte.
text_character utf8_character_at(std::string_view text, std::size_t position);
// Where the UTF-8 character ending at the position starts, whatever the mode.
std::size_t utf8_previous_character_start(std::string_view text, std::size_t position);
std::size_t character_length(std::string_view text, std::size_t position);
// Where the character ending at the position starts; 0 at the start.
std::size_t previous_character_start(std::string_view text, std::size_t position);
bool is_character_boundary(std::string_view text, std::size_t position);
// The longest prefix of at most limit bytes that ends on a character boundary.
std::size_t boundary_at_or_before(std::string_view text, std::size_t limit);

// Screen columns of a character that is not a tab: what wcwidth gives (1, or 2
// for wide East Asian characters); one that takes no column or cannot be shown
// (combining marks, controls, unassigned code points) and a stray byte take 1.
uint16_t character_columns(const text_character& c);
// Shown as it is: a decoded character wcwidth gives 1 or 2 columns.
bool is_printable_character(const text_character& c);

void append_utf8(std::string& out, char32_t code);

// Cell groups (UTF-8 mode): a character that has a glyph of its own (not a
// blank, a tab, a control or a stray byte) together with the zero-width marks
// after it (combining accents, variation selectors: wcwidth 0 and not a
// control), and whatever a zero-width joiner joins to it, is drawn in the
// cells of its first character and stepped over and deleted whole. Any other
// character is a group of its own; so is a mark with no base, which shows
// as a placeholder.
bool is_zero_width_mark(const text_character& c);
// The bytes of the group that starts at the position.
std::size_t cell_group_length(std::string_view text, std::size_t position);
// Where the group ending at the position (a group boundary) starts.
std::size_t previous_cell_group_start(std::string_view text, std::size_t position);
// Whether the position is inside a group, past its first character.
bool inside_cell_group(std::string_view text, std::size_t position);

// The text as it may go to a terminal raw: control characters (C0, DEL and
// C1, those last also in their UTF-8 form), bytes that are no UTF-8 character
// and the backslash written as "\xHH" escapes ("\\" for the backslash);
// every other UTF-8 character as it is.
std::string escaped_for_terminal(std::string_view text);

// Unicode simple case folding: the code point every case form of a letter
// shares ("Σ", "σ" and "ς" all give "σ"); any other code comes back as it is.
char32_t fold_case(char32_t code);
// The folding of every code point below U+10000 as one table, for loops that
// fold many characters.
const char16_t* bmp_fold_table();
// The same for a character of a text: in UTF-8 mode as above, otherwise A to
// Z only; a stray byte stays itself.
char32_t fold_character_case(const text_character& c);
