// The cursor's column and the window's sideways offset in a long line come
// from points measured earlier; whatever an edit, an undo or a resize did
// since, the screen shows what measuring the line from its start would.
#include <gtest/gtest.h>

#include <string>

#include "commands/editing_fixture.h"
#include "display/window.h"
#include "support/keys.h"
#include "support/utf8_sample.h"
#include "terminal/terminal.h"

namespace {

class long_line_display : public editing_test {
protected:
  void SetUp() override {
    editing_test::SetUp();
    ed().terminal.resized = redraw_after_resize;
    ed().terminal.mode_request = 0x0AFF;
    bind_keys({{"^Z", "other_undo"}, {"End", "line_end"}, {"Home", "line_start"}});
    use_utf8_text();
    std::string line;
    for (int k = 0; line.size() < 20000; ++k) line += "word" + std::to_string(k) + ' ';
    load({line, "next"});
    place(0, 9000);
    full_redraw();
  }
  // What the screen must show, measured from the line's start.
  void expect_screen_as_measured(const char* what) {
    const node& n = cursor_node();
    const uint64_t column = column_of_position(n.text(), 0, cur().cursor_column);
    const uint64_t offset = ed().display.horizontal_offset;
    EXPECT_EQ(screen->cursor_column, column - offset) << what;
    EXPECT_LT(column - offset, screen_columns()) << what;
    const uint64_t left = position_of_column(n.text(), 0, offset);
    EXPECT_EQ(screen->row_text(cur().window_row).substr(0, 20),
              std::string(n.text().substr(left, 20)))
        << what;
  }
};

// Edits made behind the cursor without moving it, each just where a stale
// point would show the wrong column.
TEST_F(long_line_display, edits_before_the_measured_points_are_seen) {
  struct edit_case {
    const char* what;
    std::size_t position, removed;
    std::string_view inserted;
    uint64_t cursor; // the byte the cursor is put on after the edit
  };
  const edit_case cases[] = {
      {"a tab at the start", 0, 0, "\t", 9000},
      {"bytes removed far behind", 100, 50, "", 9000},
      {"a wide character just behind the cursor", 8990, 0, "\xE4\xB8\xAD", 9000},
      {"a stray byte at the cursor", 9000, 0, "\xCC", 9000},
      {"the stray byte made a combining mark by the byte after it", 9001, 0, "\x81", 9002},
      {"a combining mark where a step of plain bytes ends", 8960, 0, "\xCC\x81", 9000},
      {"a combining mark just after the near point", 8937, 0, "\xCC\x81", 9000},
  };
  for (const edit_case& c : cases) {
    expect_screen_as_measured("before");
    splice_node_text(cursor_node(), c.position, c.removed, c.inserted);
    cur().cursor_column = c.cursor;
    redraw();
    expect_screen_as_measured(c.what);
  }
}

TEST_F(long_line_display, undo_and_a_resize_move_the_columns_again) {
  keys({"Home"});
  type("\t\t");
  place(0, 9000);
  redraw();
  expect_screen_as_measured("after typing two tabs");
  keys({"^Z"});
  place(0, 9000);
  redraw();
  expect_screen_as_measured("after the undo");
  screen->push_resize(25, 123);
  screen->push_key('k');
  EXPECT_EQ(terminal_read_key(), 'k');
  expect_screen_as_measured("after a resize");
  keys({"End"});
  expect_screen_as_measured("at the end");
}

} // namespace
