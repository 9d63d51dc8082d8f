// UTF-8 text on the screen: each character in the columns wcwidth gives it,
// faults as placeholders or code page 437 glyphs, the cursor and the status
// column in display columns, wide characters cut at either edge.
#include <gtest/gtest.h>

#include <string>

#include "commands/cursor_line.h"
#include "display/display_fixture.h"
#include "interpreter/handlers.h"
#include "support/utf8_sample.h"

namespace {

class utf8_display : public display_test {
protected:
  void SetUp() override {
    display_test::SetUp();
    use_utf8_text();
  }
  ::glyph cell(uint16_t c, uint16_t r = 4) const { return screen->cell(r, c).character; }
  // The status line's column field (row 0, from column 76).
  std::string status_column() const { return row(0).size() > 76 ? row(0).substr(76) : ""; }
};

constexpr glyph placeholder = unicode_glyph(U'\uFFFD');

TEST_F(utf8_display, every_kind_of_character_takes_its_own_cells) {
  append_line(top(), utf8_sample);
  settle();
  const struct {
    uint16_t column;
    ::glyph shown;
    const char* what;
  } cells[] = {
      {2, 'f', "ascii"},
      {3, unicode_glyph(U'é'), "latin letter"},
      {5, unicode_glyph(U'α'), "greek"},
      {8, unicode_glyph(U'中'), "wide character"},
      {9, wide_right_half, "its second column"},
      {10, ' ', "the blank after it"},
      {11, unicode_glyph(U'→'), "arrow"},
      {13, 'e', "letter under a combining mark"},
      {14, placeholder, "the combining mark"},
      {16, 0xC3, "lead byte of a broken sequence, as code page 437"},
      {17, '(', "what broke it"},
      {19, 0xE9, "stray byte, as code page 437"},
      {20, ' ', "after the end"},
  };
  for (const auto& c : cells) EXPECT_EQ(cell(c.column), c.shown) << c.what;
  EXPECT_TRUE(row(4).starts_with("café αβ 中 → e\xEF\xBF\xBD")) << row(4);
}

TEST_F(utf8_display, cursor_and_status_column_step_over_whole_characters) {
  append_line(top(), utf8_sample);
  settle();
  const std::size_t stops = std::size(utf8_sample_stops);
  auto check = [&](std::size_t k) {
    const sample_stop& stop = utf8_sample_stops[k];
    EXPECT_EQ(top().cursor_column, stop.position) << "stop " << k;
    EXPECT_EQ(screen->cursor_column, stop.column) << "stop " << k;
    EXPECT_EQ(status_column(), std::to_string(stop.column + 1)) << "stop " << k;
  };
  check(0);
  for (std::size_t k = 1; k < stops; ++k) {
    character_right();
    redraw();
    check(k);
  }
  for (std::size_t k = stops - 1; k-- > 0;) {
    character_left();
    redraw();
    check(k);
  }
}

TEST_F(utf8_display, vertical_moves_keep_the_display_column) {
  append_line(top(), "\xE4\xB8\xAD\xE6\x96\x87xyz"); // two wide characters, then xyz
  append_line(top(), "abcdef");
  settle();
  set_cursor_column(6); // after both wide characters: display column 4
  line_down();
  EXPECT_EQ(top().cursor_column, 4);
  set_cursor_column(3); // on "d": display column 3, inside the second wide character
  line_up();
  EXPECT_EQ(top().cursor_column, 3); // the cursor stands on that character, never inside it
}

TEST_F(utf8_display, wide_characters_cut_by_an_edge_show_a_placeholder) {
  // The wide characters start on odd columns, so one straddles column 79
  // and, scrolled by 20, one straddles the left edge.
  std::string line = "x";
  for (int k = 0; k < 50; ++k) line += "\xE4\xB8\xAD";
  append_line(top(), line);
  settle();
  EXPECT_EQ(cell(77), unicode_glyph(U'中'));
  EXPECT_EQ(cell(78), wide_right_half);
  EXPECT_EQ(cell(79), placeholder);           // the character from column 79 has no room
  top().cursor_column = uint16_t(1 + 3 * 40); // display column 81
  redraw();
  ASSERT_EQ(ed().display.horizontal_offset, 20);
  EXPECT_EQ(cell(0), placeholder); // columns 19 and 20 hold one character
  EXPECT_EQ(cell(1), unicode_glyph(U'中'));
  EXPECT_EQ(cell(2), wide_right_half);
}

TEST_F(utf8_display, without_utf8_mode_each_byte_is_its_own_glyph) {
  ed().base.utf8_mode = false;
  append_line(top(), "caf\xC3\xA9");
  settle();
  EXPECT_EQ(cell(3), 0xC3);
  EXPECT_EQ(cell(4), 0xA9);
  character_right();
  character_right();
  character_right();
  character_right();
  redraw();
  EXPECT_EQ(status_column(), "5");
}

} // namespace
