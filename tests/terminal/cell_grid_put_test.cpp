// Writes into the cell grid, as glyphs and as bytes: the cells written, cut at
// the right edge; a wide character partly overwritten loses its other half;
// the change marks cover just the cells that changed.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "terminal/cell_grid.h"

namespace {

constexpr glyph wide = unicode_glyph(U'中');

// A row of ten columns, attribute 7: "xyz" then a wide character in columns
// 3 and 4, then blanks.
cell_grid grid_with_wide_character() {
  cell_grid grid(2, 10);
  grid.put(0, 0, U"xyz", 7);
  const glyph both[] = {wide, wide_right_half};
  grid.put(0, 3, std::u32string_view(both, 2), 7);
  grid.forget_changes(0);
  return grid;
}

// The row as text: a wide character as 'W', its right half as '>'.
std::string row_shown(const cell_grid& grid) {
  std::string text;
  for (uint16_t column = 0; column < grid.columns(); ++column) {
    const glyph g = grid.cell(0, column).character;
    text += g == wide ? 'W' : g == wide_right_half ? '>' : char(g);
  }
  return text;
}

TEST(cell_grid_put, glyphs_and_bytes_write_the_same_cells_and_changes) {
  const struct {
    uint16_t column;
    std::string_view bytes;
    uint8_t attribute;
    std::string_view row;
    uint16_t change_begin, change_end; // 0, 0: the row is unchanged
    const char* what;
  } cases[] = {
      {5, "ab", 7, "xyzW>ab   ", 5, 7, "beside the wide character"},
      {4, "ab", 7, "xyz ab    ", 3, 6, "on its right half: the left half goes"},
      {2, "ab", 7, "xyab      ", 2, 5, "on its left half: the right half goes"},
      {3, "ab", 7, "xyzab     ", 3, 5, "over both halves"},
      {0, "xyz", 7, "xyzW>     ", 0, 0, "the cells there already"},
      {0, "xYz", 7, "xYzW>     ", 1, 2, "one cell of three different"},
      {0, "xyz", 0x17, "xyzW>     ", 0, 3, "another attribute only"},
      {8, "abcd", 7, "xyzW>   ab", 8, 10, "cut at the right edge"},
      {10, "ab", 7, "xyzW>     ", 0, 0, "past the right edge"},
  };
  for (const auto& c : cases) {
    for (const bool as_bytes : {false, true}) {
      cell_grid grid = grid_with_wide_character();
      if (as_bytes) {
        grid.put_bytes(0, c.column, c.bytes, c.attribute);
      } else {
        const std::u32string glyphs(c.bytes.begin(), c.bytes.end());
        grid.put(0, c.column, glyphs, c.attribute);
      }
      const std::string how = std::string(c.what) + (as_bytes ? ", as bytes" : ", as glyphs");
      EXPECT_EQ(row_shown(grid), c.row) << how;
      EXPECT_EQ(grid.row_changed(0), c.change_end > 0) << how;
      EXPECT_EQ(grid.change_begin(0), c.change_begin) << how;
      EXPECT_EQ(grid.change_end(0), c.change_end) << how;
      if (c.column < 10 && c.change_end > 0) {
        EXPECT_EQ(grid.cell(0, c.column).attribute, c.attribute) << how;
      }
      EXPECT_FALSE(grid.row_changed(1)) << how;
    }
  }
}

TEST(cell_grid_put, a_byte_is_the_code_page_glyph_of_its_value) {
  cell_grid grid(1, 4);
  grid.put_bytes(0, 0, "\xFA\x1A~ ", 7);
  EXPECT_EQ(grid.cell(0, 0).character, glyph(0xFA));
  EXPECT_EQ(grid.cell(0, 1).character, glyph(0x1A));
  EXPECT_EQ(grid.cell(0, 2).character, glyph('~'));
  EXPECT_EQ(grid.cell(0, 3), (screen_cell{' ', 7}));
}

} // namespace
