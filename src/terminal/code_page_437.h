#pragma once
// Code page 437: the glyph of every byte as a Unicode character, and the way
// back from a typed Unicode character to its byte.
#include <array>
#include <cstdint>
#include <string>

extern const std::array<char32_t, 256> code_page_437_glyphs;

// The code page 437 byte showing the character, or 0 when it has none. Control
// glyphs (0x01 to 0x1F) are not given back: those bytes are the Ctrl keys.
uint8_t code_page_437_code(char32_t character);

// Appends the byte's glyph as UTF-8, or, for a terminal that is not UTF-8,
// printable ASCII as itself and everything else as "?".
void append_glyph(std::string& out, uint8_t byte, bool utf8);
// Appends what a cell's glyph sends: a byte's glyph as above, a Unicode
// character as UTF-8 ("?" elsewhere), the right half of a wide one as nothing.
void append_cell_glyph(std::string& out, char32_t cell_glyph, bool utf8);
