// Code page 437 glyphs out, and typed Unicode characters back in.
#include <gtest/gtest.h>

#include <set>

#include "terminal/code_page_437.h"

namespace {

// Checks the glyph table in both directions: a byte is drawn as its UTF-8 glyph, or in plain ASCII
// with ? for a byte that is no printable ASCII character, and a typed character is turned back
// into its byte.
struct glyph_case {
  uint8_t byte;
  const char* utf8;
  const char* ascii;
};

TEST(code_page_437, bytes_are_drawn_as_their_glyphs) {
  const glyph_case cases[] = {
      {0x00, " ", "?"},      {0x01, "\u263A", "?"}, {0x07, "\u2022", "?"}, {0x0A, "\u25D9", "?"},
      {0x1A, "\u2192", "?"}, {0x1F, "\u25BC", "?"}, {'A', "A", "A"},       {'~', "~", "~"},
      {0x7F, "\u2302", "?"}, {0x80, "\u00C7", "?"}, {0xB3, "\u2502", "?"}, {0xC9, "\u2554", "?"},
      {0xE0, "\u03B1", "?"}, {0xFA, "\u00B7", "?"}, {0xFE, "\u25A0", "?"}, {0xFF, "\u00A0", "?"},
  };
  for (const glyph_case& c : cases) {
    std::string utf8, ascii;
    append_glyph(utf8, c.byte, true);
    append_glyph(ascii, c.byte, false);
    EXPECT_EQ(utf8, c.utf8) << int(c.byte);
    EXPECT_EQ(ascii, c.ascii) << int(c.byte);
  }
}

TEST(code_page_437, every_upper_glyph_types_back_its_own_byte) {
  std::set<char32_t> seen;
  // Were a glyph listed for two bytes in this range, the way back could give only one of them, so
  // the set must accept each insert.
  for (int byte = 0x7F; byte <= 0xFF; ++byte) {
    char32_t glyph = code_page_437_glyphs[size_t(byte)];
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph used twice, byte " << byte;
    EXPECT_EQ(code_page_437_code(glyph), byte) << byte;
  }
}

TEST(code_page_437, typed_characters_without_a_byte_give_0) {
  // U+263A is drawn for byte 1, yet typed it gives 0.
  const char32_t cases[] = {U'\u20AC', U'\u263A', U'\u0100', U'\U0001F600', 0, U'\t'};
  for (char32_t c : cases) EXPECT_EQ(code_page_437_code(c), 0) << uint32_t(c);
  EXPECT_EQ(code_page_437_code(U'q'), 'q');
}

} // namespace
