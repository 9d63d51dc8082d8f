// Writes into the cell grid, as glyphs and as bytes, and bytes with the rest
// of the row blanked: the cells written, cut at the right edge; a wide
// character partly overwritten loses its other half; the change marks cover
// just the cells that changed.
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

// A row drawn with the blanks after its text in one write ends as a write
// and a clear to the end of the row leave it, with the tail where its cells
// say and just the cells that changed noted.
TEST(cell_grid_put, bytes_to_the_end_of_the_row_are_a_write_and_a_clear) {
  const struct {
    const char* row; // columns 0 to 9, attribute 7; 'W' a wide character
    uint8_t row_attribute;
  } rows[] = {
      {"          ", 7},  {"abcdefgh  ", 7}, {"ab        ", 7},
      {"xyzW>     ", 7},  {"abc      q", 7}, {"          ", 0x17},
  };
  const struct {
    uint16_t column;
    std::string_view bytes;
    uint8_t attribute;
  } writes[] = {
      {0, "hello", 7},      {0, "", 7},       {4, "ab", 7},     {2, "x", 7},
      {0, "hello   ", 7},   {0, "abcdefghij", 7}, {5, "zz", 0x17}, {3, "abcdefghijkl", 7},
  };
  auto make_row = [](const char* text, uint8_t attribute) {
    cell_grid grid(2, 10);
    for (uint16_t column = 0; column < 10; ++column) {
      const char c = text[column];
      const glyph g = c == 'W' ? wide : c == '>' ? wide_right_half : glyph(uint8_t(c));
      grid.set_cell(0, column, {g, attribute});
    }
    grid.forget_changes(0);
    return grid;
  };
  for (const auto& r : rows) {
    for (const auto& w : writes) {
      cell_grid at_once = make_row(r.row, r.row_attribute);
      cell_grid in_two = at_once;
      at_once.put_bytes_to_end(0, w.column, w.bytes, w.attribute);
      in_two.put_bytes(0, w.column, w.bytes, w.attribute);
      if (w.column + w.bytes.size() < 10)
        in_two.clear(0, uint16_t(w.column + w.bytes.size()), 0, 9, w.attribute);
      const std::string how = std::string("row \"") + r.row + "\", \"" + std::string(w.bytes) +
                              "\" at " + std::to_string(w.column);
      const cell_grid before = make_row(r.row, r.row_attribute);
      int first = -1, last = -1;
      for (uint16_t column = 0; column < 10; ++column) {
        EXPECT_EQ(at_once.cell(0, column), in_two.cell(0, column)) << how << ", column " << column;
        if (!(at_once.cell(0, column) == before.cell(0, column))) {
          if (first < 0) first = column;
          last = column;
        }
      }
      uint16_t tail = 9;
      while (tail > 0 && at_once.cell(0, uint16_t(tail - 1)) == at_once.cell(0, 9)) --tail;
      EXPECT_EQ(at_once.tail_start(0), tail) << how;
      EXPECT_EQ(at_once.row_changed(0), first >= 0) << how;
      if (first >= 0) {
        EXPECT_EQ(at_once.change_begin(0), first) << how;
        EXPECT_EQ(at_once.change_end(0), last + 1) << how;
      }
      EXPECT_FALSE(at_once.row_changed(1)) << how;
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
