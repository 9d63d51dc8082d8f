// The screen following the terminal's size: the window rebuilt with the
// cursor line on it, the message line and its questions drawn again, and a
// terminal too small to edit in.
#include <gtest/gtest.h>

#include <string>

#include "commands/editing_fixture.h"
#include "display/prompt.h"
#include "support/keys.h"
#include "support/utf8_sample.h"
#include "display/window.h"
#include "terminal/terminal.h"

namespace {

class resize_test : public editing_test {
protected:
  void SetUp() override {
    editing_test::SetUp();
    ed().terminal.resized = redraw_after_resize;
    ed().terminal.mode_request = 0x0AFF; // as terminal_init leaves it
    for (int k = 0; k < 200; ++k) {
      insert_node(cur(), make_text_node("line " + std::to_string(k + 1)));
      step_forward(cur());
    }
    rewind_fold(cur());
    buf->line = 0;
  }

  // The cursor on a line, shown on a row, everything drawn.
  void show_line_at(uint16_t index, uint16_t row) {
    place(index, 0);
    cur().window_row = row;
    full_redraw();
  }

  // Lets the terminal take the size, as a key read does, and reads a key.
  void resize_to(uint16_t rows, uint16_t columns) {
    screen->push_resize(rows, columns);
    screen->push_key('k');
    EXPECT_EQ(terminal_read_key(), 'k');
  }

  std::string cursor_line_text() { return std::string(cursor_node().text()); }
};

TEST_F(resize_test, the_cursor_line_stays_on_the_screen_in_every_direction) {
  struct size_case {
    uint16_t rows, columns;
  };
  // From 80x25 to 400x120 and back first, then every way round.
  const size_case sizes[] = {{120, 400}, {25, 80},   {12, 80}, {60, 200}, {10, 80},
                             {255, 255}, {120, 400}, {25, 90}, {40, 80}};
  show_line_at(100, 20);
  for (const size_case& size : sizes) {
    resize_to(size.rows, size.columns);
    const uint16_t row = cur().window_row;
    EXPECT_GE(row, 4) << size.rows;
    EXPECT_LE(row, size.rows - 2) << size.rows;
    EXPECT_EQ(screen->row_text(row), cursor_line_text()) << size.rows << "x" << size.columns;
    EXPECT_EQ(screen->row_text(uint16_t(row - 1)), "line 100") << size.rows;
    EXPECT_EQ(screen->row_text(uint16_t(row + 1)), "line 102") << size.rows;
    // The status lines' band covers the whole width; the line number keeps its
    // distance from the right edge.
    EXPECT_EQ(screen->attribute_at(0, uint16_t(size.columns - 1)), ed().display.status_colour);
    EXPECT_EQ(screen->row_text(0).substr(size.columns - 8, 3), "101") << size.columns;
    EXPECT_EQ(screen->cursor_row, row);
  }
}

TEST_F(resize_test, a_prompt_and_its_answer_are_drawn_again_at_the_new_width) {
  show_line_at(5, 10);
  type_text(*screen, "abc");
  screen->push_resize(30, 120);
  std::string answer;
  EXPECT_THROW(prompt_string("search for: ", answer), out_of_scripted_keys);
  EXPECT_EQ(screen->row_text(2), "search for: abc");
  EXPECT_EQ(screen->cursor_column, 15);
  EXPECT_EQ(screen->cursor_row, 2);
  EXPECT_EQ(screen->row_text(10), "line 6");
}

// Drawn again, an answer in UTF-8 is laid out by characters, not bytes: an
// accented letter, a wide character and a letter with a combining mark take
// 1, 2 and 1 columns; a narrower row slides by whole characters.
TEST_F(resize_test, a_utf8_answer_is_drawn_again_in_its_own_columns) {
  use_utf8_text();
  show_line_at(5, 10);
  const std::string answer_text = "\xC3\xA9\xE4\xB8\xAD" "e\xCC\x81";
  screen->push_typed(answer_text);
  screen->push_resize(30, 120);
  std::string answer;
  EXPECT_THROW(prompt_string("search for: ", answer), out_of_scripted_keys);
  EXPECT_EQ(screen->row_text(2), "search for: " + answer_text);
  EXPECT_EQ(screen->cursor_column, 16);

  const std::string letter = "\xCE\xB1";
  std::string long_text;
  for (int k = 0; k < 150; ++k) long_text += letter;
  screen->push_resize(25, 200);
  screen->push_typed(long_text);
  screen->push_resize(25, 80);
  EXPECT_THROW(prompt_string("search for: ", answer), out_of_scripted_keys);
  std::string shown;
  for (int k = 0; k < 67; ++k) shown += letter;
  EXPECT_EQ(screen->row_text(2), "search for: " + shown);
  EXPECT_EQ(screen->cursor_column, 79);
}

TEST_F(resize_test, a_long_answer_slides_to_stay_on_a_narrower_row) {
  show_line_at(5, 10);
  screen->push_resize(25, 200);
  type_text(*screen, std::string(150, 'x'));
  screen->push_resize(25, 80);
  type_text(*screen, "yz");
  screen->push_key(13);
  std::string answer;
  EXPECT_TRUE(prompt_string("search for: ", answer));
  EXPECT_EQ(answer, std::string(150, 'x') + "yz");
}

TEST_F(resize_test, a_choice_list_is_drawn_again_with_its_selection) {
  show_line_at(5, 10);
  screen->push_key('n');
  screen->push_resize(20, 100);
  bool yes = false;
  EXPECT_THROW(prompt_yes_no("sure: ", yes), out_of_scripted_keys);
  EXPECT_EQ(screen->row_text(2), "sure: yes no");
  EXPECT_EQ(screen->attribute_at(2, 10), ed().display.marked_status_colour);
  EXPECT_EQ(screen->attribute_at(2, 6), ed().display.status_colour);
  EXPECT_EQ(screen->row_text(10), "line 6");
}

TEST_F(resize_test, a_message_stays_after_a_resize) {
  show_line_at(5, 10);
  show_message("not found");
  resize_to(30, 100);
  EXPECT_EQ(screen->row_text(2), "not found");
}

TEST_F(resize_test, down_to_79x9_and_back_nothing_is_lost) {
  show_line_at(50, 12);
  screen->push_resize(9, 79);
  type_text(*screen, "ignored");
  screen->push_resize(25, 80);
  screen->push_key('k');
  EXPECT_EQ(terminal_read_key(), 'k');
  EXPECT_EQ(screen->row_text(12), "line 51");
  EXPECT_EQ(screen->row_text(0).substr(70, 5), "   51");
  EXPECT_EQ(buf->modified, 0);
}

TEST_F(resize_test, lines_of_240_characters_show_whole_on_255_columns) {
  const std::string long_line = std::string(120, 'a') + std::string(120, 'b');
  cur().current->set_text(line_text(long_line));
  resize_to(30, 255);
  set_cursor_column(240);
  redraw();
  EXPECT_EQ(ed().display.horizontal_offset, 0);
  EXPECT_EQ(screen->row_text(cur().window_row), long_line);
  EXPECT_EQ(screen->cursor_column, 240);
}

} // namespace
