// The status lines: field columns and the rule that only changed fields are
// written.
#include <gtest/gtest.h>

#include <string>

#include "display/status_line.h"
#include "display/window.h"
#include "display_fixture.h"
#include "terminal/terminal.h"

namespace {

class status_line_test : public display_test {
protected:
  std::string columns_of(uint16_t r, uint16_t from, uint16_t to) const {
    std::string text;
    for (uint16_t c = from; c <= to; ++c) text.push_back(char(glyph(r, c)));
    return text;
  }
  // Scribbles over a row so that a test can see which columns were rewritten.
  void scribble(uint16_t r) {
    terminal_move_row(r);
    terminal_put_string(std::string(80, '#'));
    screen->reset_counts();
  }
};

TEST_F(status_line_test, line_and_column_numbers_stand_at_their_columns) {
  append_lines(top(), 10, "a line long enough for column 11: ");
  cursor_to(6);
  top().window_row = 10;
  top().cursor_column = 11;
  settle();
  EXPECT_EQ(columns_of(0, 70, 79), "    7 12  ");
  EXPECT_EQ(glyph(0, 74), '7');
  EXPECT_EQ(columns_of(0, 76, 77), "12");
  EXPECT_EQ(colour(0, 74), 78);
}

TEST_F(status_line_test, moving_along_a_line_writes_only_the_numbers) {
  append_line(top(), "some text here");
  settle();
  scribble(0);
  top().cursor_column = 5;
  redraw();
  EXPECT_EQ(columns_of(0, 0, 69), std::string(70, '#'));
  EXPECT_EQ(columns_of(0, 70, 79), "    1#6   "); // the separator is never written
  EXPECT_FALSE(screen->rows_touched[1]);
  EXPECT_EQ(window_rows_written(), 0);
  screen->reset_counts();
  redraw();
  EXPECT_FALSE(screen->rows_touched[0]);
}

TEST_F(status_line_test, line_numbers_of_every_width) {
  struct number_case {
    uint64_t line;
    const char* shown; // columns 70 to 74
  };
  const number_case cases[] = {
      {0, "    1"}, {9, "   10"}, {1233, " 1234"}, {65534, "65535"}, {65535, "65536"},
      {69999, "70000"}};
  settle();
  for (const number_case& c : cases) {
    buf->line = c.line;
    redraw();
    EXPECT_EQ(columns_of(0, 70, 74), c.shown) << "line " << c.line;
  }
}

// Numbers too long for their columns move the field left, whole; the fields
// to its left are cut where it begins and come back when it moves back.
TEST_F(status_line_test, long_numbers_take_the_digits_they_need) {
  plain->name = "language";
  // A fold line indented far to the right puts the cursor past column 9999.
  append(top(), make_fold_node("t", 20000, 0));
  top().cursor_column = 12344;
  settle();
  EXPECT_EQ(columns_of(0, 70, 79), "   1 12345");
  EXPECT_EQ(glyph(1, 0), ' ');
  buf->line = 9999999;
  redraw();
  EXPECT_EQ(columns_of(0, 59, 79), "langua 10000000 12345");
  buf->line = 0;
  top().cursor_column = 4;
  redraw();
  EXPECT_EQ(columns_of(0, 59, 79), "language" + std::string(7, ' ') + "1 5   ");
}

// A column number past four digits pushes the separator and the line number
// left within the field; coming back, the cells they covered are blank again.
TEST_F(status_line_test, a_column_number_growing_and_shrinking_leaves_no_digit_behind) {
  append(top(), make_fold_node("t", 200000, 0));
  struct column_case {
    uint64_t column;
    const char* shown; // columns 70 to 79
  };
  const column_case cases[] = {{0, "    1 1   "},      {20000, "   1 20001"}, {0, "    1 1   "},
                               {123455, "  1 123456"}, {99, "    1 100 "},  {9999, "   1 10000"},
                               {998, "    1 999 "}};
  settle();
  for (const column_case& c : cases) {
    top().cursor_column = c.column;
    redraw();
    EXPECT_EQ(columns_of(0, 70, 79), c.shown) << "column " << c.column;
  }
}

TEST_F(status_line_test, long_file_name_is_cut_and_a_shorter_one_blanks_the_rest) {
  buf->file_name = std::string(70, 'f');
  settle();
  EXPECT_EQ(columns_of(0, 0, 57), std::string(58, 'f'));
  EXPECT_EQ(glyph(0, 58), ' ');
  buf->file_name = "short.name";
  redraw();
  EXPECT_EQ(columns_of(0, 0, 9), "short.name");
  EXPECT_EQ(columns_of(0, 10, 58), std::string(49, ' '));
  EXPECT_EQ(colour(0, 30), 78);
}

TEST_F(status_line_test, language_and_fold_tag_fields) {
  plain->name = "a very long language";
  fold& f = append_fold(top(), "tag\twith tab", 0, 0);
  settle();
  EXPECT_EQ(columns_of(0, 59, 68), "a very lon");
  EXPECT_EQ(glyph(0, 69), ' ');
  // The fold's own tag shows once the window shows that fold.
  buf->current_fold = &f;
  redraw();
  EXPECT_EQ(columns_of(1, 0, 13), "tag     with t");
}

TEST_F(status_line_test, tab_size_field) {
  struct tab_case {
    uint8_t tab_size;
    const char* shown; // columns 78 and 79
  };
  const tab_case cases[] = {{8, "8 "}, {12, "12"}, {0, "^I"}, {4, "4 "}, {200, "20"}};
  plain->tab_size = 3;
  settle();
  for (const tab_case& c : cases) {
    scribble(1);
    plain->tab_size = c.tab_size;
    redraw();
    EXPECT_EQ(columns_of(1, 78, 79), c.shown) << "tab size " << int(c.tab_size);
    EXPECT_EQ(glyph(2, 0), ' ') << "tab size " << int(c.tab_size);
  }
}

TEST_F(status_line_test, autoindent_word_appears_and_goes) {
  plain->autoindent = true;
  settle();
  EXPECT_EQ(columns_of(1, 58, 67), "autoindent");
  auto other = std::make_unique<language>();
  other->name = "other";
  other->tab_size = 8;
  buf->lang = other.get();
  ed().text.languages.push_back(std::move(other));
  scribble(1);
  redraw();
  EXPECT_EQ(columns_of(1, 58, 67), std::string(10, ' '));
  EXPECT_EQ(columns_of(0, 59, 63), "other");
}

TEST_F(status_line_test, toggling_insert_mode_rewrites_only_the_mode_field) {
  settle();
  EXPECT_EQ(columns_of(1, 69, 76), " insert ");
  scribble(1);
  base().insert_mode = false;
  redraw();
  EXPECT_EQ(columns_of(1, 0, 68), std::string(69, '#'));
  EXPECT_EQ(columns_of(1, 69, 76), "overtype");
  EXPECT_EQ(columns_of(1, 77, 79), "###");
}

TEST_F(status_line_test, full_redraw_writes_every_field_again) {
  plain->autoindent = true;
  settle();
  full_redraw();
  EXPECT_EQ(columns_of(0, 0, 8), "notes.txt");
  EXPECT_EQ(columns_of(0, 59, 63), "plain");
  EXPECT_EQ(columns_of(1, 58, 67), "autoindent");
  EXPECT_EQ(columns_of(1, 69, 76), " insert ");
  EXPECT_EQ(glyph(1, 78), '8');
}

TEST_F(status_line_test, status_rows_ignore_the_horizontal_offset) {
  buf->file_name = "name with blanks";
  append_line(top(), std::string(120, 'z'));
  top().cursor_column = 100;
  set_visible_mode(1);
  settle();
  ASSERT_EQ(ed().display.horizontal_offset, 40);
  EXPECT_EQ(columns_of(0, 0, 5), "name\xFAw");
}

// The line and column, the mode and the tab size keep their distance from the
// right edge; the other fields keep their columns from the left.
TEST_F(status_line_test, right_hand_fields_follow_the_right_edge) {
  for (uint16_t columns : {80, 132, 250}) {
    screen = &use_memory_screen(25, columns);
    ed().terminal.screen_rows = 25;
    plain->autoindent = true;
    append_line(top(), "text");
    top().cursor_column = 2;
    buf->modified = true;
    full_redraw();
    const uint16_t right = columns;
    EXPECT_EQ(columns_of(0, 0, 8), "notes.txt") << columns;
    EXPECT_EQ(columns_of(0, 58, 63), "*plain") << columns;
    EXPECT_EQ(columns_of(1, 58, 67), "autoindent") << columns;
    EXPECT_EQ(columns_of(0, right - 10, right - 1), "    1 3   ") << columns;
    EXPECT_EQ(columns_of(1, right - 11, right - 1), " insert  8 ") << columns;
    if (columns > 80) {
      EXPECT_EQ(columns_of(0, 64, right - 11), std::string(right - 74, ' ')) << columns;
    }
  }
}

} // namespace
