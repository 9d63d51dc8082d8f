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
      {13, cell_group_glyph(U"e\u0301"), "a letter with its combining mark"},
      {14, ' ', "the blank after them"},
      {15, 0xC3, "lead byte of a broken sequence, as code page 437"},
      {16, '(', "what broke it"},
      {18, 0xE9, "stray byte, as code page 437"},
      {19, ' ', "after the end"},
  };
  for (const auto& c : cells) EXPECT_EQ(cell(c.column), c.shown) << c.what;
  EXPECT_TRUE(row(4).starts_with("café αβ 中 → e\xCC\x81 ")) << row(4);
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

// A character with zero-width marks after it is one cell group: drawn in its
// cell, stepped over whole both ways. A zero-width joiner joins the next
// character too (a family emoji is one group of two columns). A mark with no
// base, at the line's start or after a tab, keeps its placeholder.
TEST_F(utf8_display, marks_are_drawn_and_stepped_over_with_their_character) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string line = "\xCC\x81" "a\xCC\x81\xCC\xA3" "b" + family + "c\t\xCC\x81\xE2\x9D\xA4\xEF\xB8\x8F";
  append_line(top(), line);
  settle();
  EXPECT_EQ(cell(0), placeholder) << "a mark at the line's start";
  EXPECT_EQ(cell(1), cell_group_glyph(U"a\u0301\u0323"));
  EXPECT_EQ(cell(2), ::glyph('b'));
  EXPECT_EQ(cell(3), cell_group_glyph(U"\U0001F468\u200D\U0001F469\u200D\U0001F467"));
  EXPECT_EQ(cell(4), wide_right_half);
  EXPECT_EQ(cell(5), ::glyph('c'));
  EXPECT_EQ(cell(8), placeholder) << "a mark after a tab";
  EXPECT_EQ(cell(9), cell_group_glyph(U"\u2764\uFE0F")) << "a variation selector";
  // Positions and display columns the cursor stops at.
  const std::pair<uint64_t, uint16_t> stops[] = {{0, 0}, {2, 1}, {7, 2}, {8, 3}, {26, 5},
                                                 {27, 6}, {28, 8}, {30, 9}, {36, 10}};
  ASSERT_EQ(line.size(), 36u);
  const auto check = [&](std::size_t k) {
    EXPECT_EQ(top().cursor_column, stops[k].first) << "stop " << k;
    EXPECT_EQ(screen->cursor_column, stops[k].second) << "stop " << k;
  };
  check(0);
  for (std::size_t k = 1; k < std::size(stops); ++k) {
    character_right();
    redraw();
    check(k);
  }
  for (std::size_t k = std::size(stops) - 1; k-- > 0;) {
    character_left();
    redraw();
    check(k);
  }
}

// Plain ASCII is drawn a run at a time: a mark after a run, or after the last
// column that fits, still joins the letter before it.
TEST_F(utf8_display, a_mark_after_a_run_of_ascii_joins_its_last_letter) {
  const std::string acute = "\xCC\x81";
  const struct {
    std::string line;
    uint16_t column;
    ::glyph before, at, after;
    const char* what;
  } cases[] = {
      {"abcdefghijklmnop" + acute + "q", 15, 'o', cell_group_glyph(U"p\u0301"), 'q',
       "after sixteen letters"},
      {std::string(78, 'x') + "e" + acute + "zz", 78, 'x', cell_group_glyph(U"e\u0301"), 'z',
       "in the next to last column"},
      {std::string(79, 'x') + "e" + acute + "zz", 79, 'x', cell_group_glyph(U"e\u0301"), 0,
       "in the last column"},
  };
  append_line(top(), "");
  settle();
  for (const auto& c : cases) {
    top().current->set_text(line_text(c.line));
    full_redraw();
    EXPECT_EQ(cell(uint16_t(c.column - 1)), c.before) << c.what;
    EXPECT_EQ(cell(c.column), c.at) << c.what;
    if (c.after) {
      EXPECT_EQ(cell(uint16_t(c.column + 1)), c.after) << c.what;
    }
  }
}

// A row is drawn as bytes up to its first character that is not one, and as
// glyphs from there: blanks and tabs look the same on either side of it.
TEST_F(utf8_display, visible_blanks_look_the_same_before_and_after_a_wide_character) {
  set_visible_mode(1);
  append_line(top(), "a b\t\xE4\xB8\xAD c\td");
  settle();
  EXPECT_EQ(row(4), "a\xFA" "b    \x1A" "\xE4\xB8\xAD\xFA" "c   \x1A" "d");
  EXPECT_EQ(cell(9), wide_right_half);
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
