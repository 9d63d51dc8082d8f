// The page commands move the cursor by screen_rows - 5 lines, or to the fold's
// ends near them; the scrolling commands move the text by one row.
#include <gtest/gtest.h>

#include "interpreter/action.h"
#include "interpreter/handlers.h"
#include "support/keys.h"
#include "display/window.h"
#include "display/display_fixture.h"

namespace {

class page_commands_test : public display_test {
protected:
  void SetUp() override {
    display_test::SetUp();
    append_lines(top(), 100); // node_count 101 with the end marker
  }
  void start_at(uint16_t index, uint16_t window_row) {
    cursor_to(index);
    top().window_row = window_row;
    settle();
  }
};

TEST_F(page_commands_test, page_down_moves_by_a_page_or_to_the_end) {
  struct page_case {
    uint16_t index, window_row;
    uint16_t new_index, new_window_row;
  };
  const page_case cases[] = {
      {10, 7, 30, 7},   // a page of 20 lines; the row stays
      {80, 4, 100, 4},  // 80 + 20 is below node_count: a page of steps onto the end marker
      {90, 4, 100, 14}, // the end marker is shown on row 14
      {100, 9, 100, 9}, // already on the end marker
  };
  for (const page_case& c : cases) {
    start_at(c.index, c.window_row);
    page_down();
    EXPECT_EQ(top().cursor_index, c.new_index) << "from " << c.index;
    EXPECT_EQ(buf->line, c.new_index) << "from " << c.index;
    EXPECT_EQ(top().window_row, c.new_window_row) << "from " << c.index;
    redraw();
    EXPECT_EQ(row(top().window_row),
              c.new_index == 100 ? "^" : "line " + std::to_string(c.new_index));
  }
}

TEST_F(page_commands_test, page_up_moves_by_a_page_or_to_the_start) {
  struct page_case {
    uint16_t index, window_row;
    uint16_t new_index, new_window_row;
  };
  const page_case cases[] = {
      {50, 12, 30, 12},
      {20, 23, 0, 23}, // 20 is not below 20: a page of steps, the row stays
      {19, 23, 0, 4},  // the first line is shown on row 4
      {5, 9, 0, 4},
  };
  for (const page_case& c : cases) {
    start_at(c.index, c.window_row);
    page_up();
    EXPECT_EQ(top().cursor_index, c.new_index) << "from " << c.index;
    EXPECT_EQ(buf->line, c.new_index) << "from " << c.index;
    EXPECT_EQ(top().window_row, c.new_window_row) << "from " << c.index;
  }
}

TEST_F(page_commands_test, page_moves_keep_the_wanted_column) {
  cursor_to(2);
  top().current->set_text(line_text("ab\tcdefgh"));
  cursor_to(22);
  top().current->set_text(line_text("xy"));
  cursor_to(42);
  top().cursor_column = 5;
  top().wanted_column = 10; // inside "line 42" the end, inside the tab line the 'e'
  settle();
  page_up();
  EXPECT_EQ(top().cursor_index, 22);
  EXPECT_EQ(top().cursor_column, 2);
  page_up();
  EXPECT_EQ(top().cursor_index, 2);
  EXPECT_EQ(top().cursor_column, 5);
  EXPECT_EQ(top().wanted_column, 10);
  top().cursor_column = 7;
  page_up(); // to the start: column 0
  EXPECT_EQ(top().cursor_index, 0);
  EXPECT_EQ(top().cursor_column, 0);
}

TEST_F(page_commands_test, page_down_redraws_the_text_a_page_further) {
  start_at(10, 10);
  page_down();
  redraw();
  EXPECT_EQ(row(3), "line 23");
  EXPECT_EQ(row(10), "line 30");
  EXPECT_EQ(row(24), "line 44");
}

TEST_F(page_commands_test, scrolling_moves_the_text_by_one_row) {
  struct scroll_case {
    bool up;
    uint16_t index, window_row;
    uint16_t new_index, new_window_row;
  };
  const scroll_case cases[] = {
      {true, 30, 10, 30, 9},  // the text moves up, the cursor keeps its line
      {true, 30, 4, 31, 4},   // at the top bound the cursor goes to the next line
      {true, 100, 4, 100, 4}, // on the end marker at the top bound nothing changes
      {false, 30, 10, 30, 11},
      {false, 30, 23, 29, 23}, // at the bottom bound the cursor goes to the line above
      {false, 0, 23, 0, 23},   // on the first line at the bottom bound nothing changes
  };
  for (const scroll_case& c : cases) {
    start_at(c.index, c.window_row);
    if (c.up) {
      page_scroll_up();
    } else {
      page_scroll_down();
    }
    EXPECT_EQ(top().cursor_index, c.new_index) << (c.up ? "up" : "down") << " from " << c.index;
    EXPECT_EQ(buf->line, c.new_index) << (c.up ? "up" : "down") << " from " << c.index;
    EXPECT_EQ(top().window_row, c.new_window_row) << (c.up ? "up" : "down") << " from " << c.index;
  }
}

TEST_F(page_commands_test, scrolling_up_costs_one_delete_line) {
  start_at(30, 10);
  page_scroll_up();
  redraw();
  EXPECT_EQ(screen->lines_deleted, 1);
  EXPECT_EQ(window_rows_written(), 1);
  EXPECT_EQ(row(9), "line 30");
  EXPECT_EQ(row(24), "line 45");
}

int64_t frozen_clock() {
  return 5000;
}

// Pages typed ahead are handled before anything is sent: the run of keys
// costs about the bytes of one screen, not a screen a key.
TEST_F(page_commands_test, page_downs_typed_ahead_send_one_screen) {
  append_lines(top(), 400, "more ");
  ASSERT_TRUE(run_action(R"(key_bind "PgDn" "page_down")"));
  ed().terminal.clock_ms = frozen_clock; // no key runs long
  constexpr int pages = 20;

  start_at(0, 4);
  screen->count_bytes();
  size_t largest_page = 0, one_at_a_time = 0;
  for (int k = 0; k < pages; ++k) { // each key's screen sent before the next
    screen->reset_counts();
    push_keys(*screen, {"PgDn"});
    run_keys(*screen);
    terminal_flush();
    largest_page = std::max(largest_page, screen->bytes_sent);
    one_at_a_time += screen->bytes_sent;
  }
  const std::string last_row = row(4);

  start_at(0, 4);
  terminal_flush();
  screen->reset_counts();
  for (int k = 0; k < pages; ++k) push_keys(*screen, {"PgDn"});
  run_keys(*screen);
  EXPECT_EQ(screen->flushes, 0); // a key was waiting at every read
  EXPECT_EQ(screen->bytes_sent, 0u);
  terminal_flush();
  EXPECT_EQ(row(4), last_row);
  EXPECT_LE(screen->bytes_sent, largest_page * 2);
  EXPECT_LE(screen->bytes_sent * 8, one_at_a_time);
}

} // namespace
