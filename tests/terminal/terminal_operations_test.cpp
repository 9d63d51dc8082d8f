// The terminal handler's operations, seen on the in-memory screen.
#include <gtest/gtest.h>

#include <csignal>

#include "support/screen_fixture.h"
#include "terminal/terminal.h"

namespace {

// Runs the terminal operations against a screen kept in memory and looks at the cells, the cursor
// and the counts it recorded. Writing, clearing and line operations work at the current cursor
// with the attribute last set, so the tests set these first. The editor keeps its own row and
// column in ed().terminal, apart from the screen's cursor. Keys and resizes are queued before a
// read, and a read beyond the queue's end throws, which is how a test ends a wait. The break tests
// at the end also change the process's SIGINT handling.
class terminal_operations : public screen_fixture {};

// The low byte of request is the row count wanted, 0x19 being 25, with 0xFF for the rows the
// terminal has; the high byte is the least accepted, here 10. largest_mode limits the rows the
// memory screen can be set to. screen_rows is looked at only if result is 1.
struct mode_case {
  const char* what;
  uint16_t terminal_rows, terminal_columns, largest_mode, request;
  int result;
  uint16_t screen_rows;
};

TEST_F(terminal_operations, init_picks_the_first_row_count_that_can_be_set) {
  const mode_case cases[] = {
      {"current rows kept", 43, 80, 60, 0x0AFF, 1, 43},
      {"25 rows asked of a taller screen", 50, 80, 60, 0x0A19, 1, 25},
      {"25 rows not possible, 24 are", 50, 80, 24, 0x0A19, 1, 24},
      {"25 rows asked of a 24-row terminal", 24, 80, 60, 0x0A19, 1, 24},
      {"a 70-row terminal runs 70 rows", 70, 100, 255, 0x0AFF, 1, 70},
      {"a 120x400 terminal is used whole", 120, 400, 0xFFFF, 0x0AFF, 1, 120},
      {"modes of at most 255 rows offered: 255 of 300", 300, 300, 255, 0x0AFF, 1, 255},
      {"exactly 10 rows", 10, 80, 60, 0x0AFF, 1, 10},
      {"9 rows: nothing fits", 9, 80, 60, 0x0AFF, 0, 0},
      {"narrower than 80 columns: no mode", 25, 79, 60, 0x0AFF, 0, 0},
      {"wanted below least", 50, 80, 60, 0x0A05, 0, 0},
  };
  for (const mode_case& c : cases) {
    editor_reset();
    memory_screen& screen = use_memory_screen(c.terminal_rows, c.terminal_columns);
    screen.largest_mode = c.largest_mode;
    EXPECT_EQ(terminal_init(c.request), c.result) << c.what;
    EXPECT_EQ(ed().terminal.terminal_ready, c.result) << c.what;
    EXPECT_EQ(screen.taken_over, c.result == 1) << c.what;
    if (c.result) {
      EXPECT_EQ(ed().terminal.screen_rows, c.screen_rows) << c.what;
    }
    terminal_restore();
  }
}

TEST_F(terminal_operations, init_takes_a_clean_screen) {
  // Coloured text and a moved cursor come first, so that blank rows in 7 and a cursor at 0, 0 can
  // only come from the init.
  fill_rows(0x1F);
  terminal_move(5, 5);
  ASSERT_TRUE(terminal_init(0x0AFF));
  EXPECT_TRUE(screen->taken_over);
  EXPECT_EQ(screen->cursor_shape, 0);
  EXPECT_EQ(ed().terminal.current_attribute, 7);
  EXPECT_EQ(ed().terminal.blank_cell, 0x0720);
  for (uint16_t row = 0; row < 25; ++row) {
    EXPECT_EQ(screen->row_text(row), "") << row;
    EXPECT_EQ(screen->attribute_at(row, 79), 7) << row;
  }
  EXPECT_EQ(screen->cursor_row, 0);
  EXPECT_EQ(screen->cursor_column, 0);
}

TEST_F(terminal_operations, restore_leaves_a_blank_grey_screen_and_gives_everything_back) {
  ASSERT_TRUE(terminal_init(0x0AFF));
  terminal_set_cursor_shape(2);
  fill_rows(0x4E);
  terminal_move(12, 40);
  terminal_restore();
  EXPECT_FALSE(screen->taken_over);
  EXPECT_EQ(ed().terminal.terminal_ready, 0);
  EXPECT_EQ(screen->cursor_shape, cursor_shape_found);
  EXPECT_EQ(screen->row_text(12), "");
  EXPECT_EQ(screen->attribute_at(12, 40), 7);
  EXPECT_EQ(screen->cursor_row, 0);
  EXPECT_EQ(screen->cursor_column, 0);

  // A second restore, like one after a failed init, changes nothing.
  terminal_set_attribute(0x1F);
  terminal_move(3, 3);
  terminal_put_string("left alone");
  terminal_restore();
  // row_text leaves off the blanks at a row's end but keeps those before the text: columns 0 to 2
  // here. Ten characters from column 3 on bring the cursor to 13.
  EXPECT_EQ(screen->row_text(3), "   left alone");
  EXPECT_EQ(screen->cursor_column, 13);
}

TEST_F(terminal_operations, failed_init_leaves_nothing_to_restore) {
  editor_reset();
  memory_screen& small = use_memory_screen(9, 80);
  terminal_put_string("shell text");
  ASSERT_FALSE(terminal_init(0x0AFF));
  terminal_restore();
  EXPECT_EQ(small.row_text(0), "shell text");
  EXPECT_FALSE(small.taken_over);
}

TEST_F(terminal_operations, put_char_and_put_string_write_with_the_attribute_and_advance) {
  terminal_set_attribute(0x1E);
  terminal_move(3, 78);
  terminal_put_char('x');
  EXPECT_EQ(screen->cursor_column, 79);
  terminal_put_char('y');
  EXPECT_EQ(screen->cell(3, 79).character, 'y');
  EXPECT_EQ(screen->attribute_at(3, 79), 0x1E);
  EXPECT_EQ(screen->cursor_row, 4);
  EXPECT_EQ(screen->cursor_column, 0);

  terminal_move(6, 75);
  terminal_put_string("abcdefghij");
  EXPECT_EQ(screen->row_text(6).substr(75), "abcde");
  EXPECT_EQ(screen->row_text(7), "fghij");
  EXPECT_EQ(screen->cursor_row, 7);
  EXPECT_EQ(screen->cursor_column, 5);

  // 70 + 10 is exactly 80, so the text fills the row, and the cursor has to be on the next one
  // though no character was put there.
  terminal_move(9, 70);
  terminal_put_string("0123456789");
  EXPECT_EQ(screen->cursor_row, 10);
  EXPECT_EQ(screen->cursor_column, 0);

  terminal_move(11, 4);
  int strings = screen->strings_written;
  terminal_put_string("");
  EXPECT_EQ(screen->strings_written, strings);
  EXPECT_EQ(screen->cursor_column, 4);
}

TEST_F(terminal_operations, a_row_is_one_string) {
  // The counts tell one write of 80 characters from 80 writes of one, which the cells cannot.
  screen->reset_counts();
  terminal_move_row(4);
  terminal_put_string(std::string(80, '-'));
  EXPECT_EQ(screen->strings_written, 1);
  EXPECT_EQ(screen->rows_written(), 1);
}

TEST_F(terminal_operations, every_byte_is_a_character_on_the_screen) {
  terminal_move_row(0);
  // The length is given because the text ends in a zero byte, at which a plain C string would
  // stop. None of the bytes acts as a control here: 0x0A does not change the row.
  terminal_put_string(std::string("\x01\x07\x0a\x1a\x7f\xe0\x00", 7));
  const uint8_t expected[] = {0x01, 0x07, 0x0A, 0x1A, 0x7F, 0xE0, 0x00};
  for (uint16_t column = 0; column < 7; ++column)
    EXPECT_EQ(screen->cell(0, column).character, expected[column]) << column;
  EXPECT_EQ(screen->cursor_column, 7);
}

struct tty_case {
  const char* what;
  uint16_t row, column;
  uint8_t character;
  uint16_t new_row, new_column;
};

// A tab goes to column / 8 * 8 + 8: from 3 to 8, from 8 to 16, and from 75 to 80, which is past
// the last column and so becomes column 0 of the next row. Backspace crosses rows as well, from
// column 0 to column 79 of the row above, and a line feed also returns to column 0.
TEST_F(terminal_operations, tty_char_moves_as_a_teletype) {
  const tty_case cases[] = {
      {"line feed", 5, 30, '\n', 6, 0},
      {"carriage return", 5, 30, '\r', 5, 0},
      {"tab to the next multiple of 8", 5, 3, '\t', 5, 8},
      {"tab from a multiple of 8", 5, 8, '\t', 5, 16},
      {"tab near the end wraps", 5, 75, '\t', 6, 0},
      {"backspace", 5, 10, '\b', 5, 9},
      {"backspace at column 0", 5, 0, '\b', 4, 79},
      {"a character", 5, 79, 'z', 6, 0},
  };
  for (const tty_case& c : cases) {
    terminal_move(c.row, c.column);
    terminal_tty_char(c.character);
    EXPECT_EQ(ed().terminal.terminal_column, c.new_column) << c.what;
    EXPECT_EQ(ed().terminal.terminal_row, c.new_row) << c.what;
    EXPECT_EQ(screen->cursor_column, c.new_column) << c.what;
    EXPECT_EQ(screen->cursor_row, c.new_row) << c.what;
  }
}

TEST_F(terminal_operations, backspace_space_backspace_erases_left_of_the_cursor) {
  terminal_move_row(2);
  terminal_put_string("0123456789");
  // From column 10 the first backspace goes to 9, the blank covers the digit there and moves on to
  // 10, and the second backspace returns to 9.
  terminal_tty_string("\b \b");
  EXPECT_EQ(screen->row_text(2), "012345678");
  EXPECT_EQ(screen->cursor_column, 9);
  EXPECT_EQ(screen->cursor_row, 2);
}

TEST_F(terminal_operations, insert_line_pushes_the_rows_below_down_inside_the_screen) {
  editor_reset();
  screen = &use_memory_screen(30, 90); // a larger terminal around a 25-row screen
  // Rows 25 to 29 belong to the terminal but not to the editor, so the shift has to stop at row
  // 24.
  ed().terminal.screen_rows = 25;
  fill_rows();
  terminal_set_attribute(0x17);
  terminal_move(5, 7);
  screen->reset_counts();
  terminal_insert_line();
  // The rows move on the screen itself: one inserted line and no row written, so the text below is
  // not drawn again.
  EXPECT_EQ(screen->lines_inserted, 1);
  EXPECT_EQ(screen->rows_written(), 0);
  EXPECT_EQ(screen->row_text(4), "row 4");
  EXPECT_EQ(screen->row_text(5), "");
  EXPECT_EQ(screen->attribute_at(5, 0), 0x17);
  EXPECT_EQ(screen->attribute_at(5, 89), 0x17);
  EXPECT_EQ(screen->row_text(6), "row 5");
  EXPECT_EQ(screen->row_text(24), "row 23"); // row 24 is lost
  EXPECT_EQ(screen->row_text(25), "row 25"); // outside the editor's rows
  EXPECT_EQ(ed().terminal.terminal_column, 7);
  EXPECT_EQ(ed().terminal.terminal_row, 5);
}

TEST_F(terminal_operations, delete_line_pulls_the_rows_below_up_inside_the_screen) {
  editor_reset();
  screen = &use_memory_screen(30, 80);
  ed().terminal.screen_rows = 25;
  fill_rows();
  terminal_set_attribute(0x30);
  terminal_move(3, 0);
  terminal_delete_line();
  EXPECT_EQ(screen->lines_deleted, 1);
  EXPECT_EQ(screen->row_text(2), "row 2");
  EXPECT_EQ(screen->row_text(3), "row 4");
  EXPECT_EQ(screen->row_text(23), "row 24");
  EXPECT_EQ(screen->row_text(24), "");
  EXPECT_EQ(screen->attribute_at(24, 10), 0x30);
  EXPECT_EQ(screen->row_text(25), "row 25");
}

TEST_F(terminal_operations, delete_and_insert_on_the_last_row_only_blank_it) {
  fill_rows();
  terminal_move(24, 0);
  terminal_delete_line();
  EXPECT_EQ(screen->row_text(24), "");
  EXPECT_EQ(screen->row_text(23), "row 23");
  // The delete left the row blank, so it needs text again for the insert to have something to
  // remove.
  terminal_move_row(24);
  terminal_put_string("again");
  terminal_insert_line();
  EXPECT_EQ(screen->row_text(24), "");
  EXPECT_EQ(screen->row_text(23), "row 23");
}

TEST_F(terminal_operations, clear_to_eol_and_clear_screen_use_the_blank_cell) {
  fill_rows();
  terminal_set_attribute(0x2A);
  terminal_move(7, 2);
  terminal_clear_to_eol();
  EXPECT_EQ(screen->row_text(7), "ro");
  EXPECT_EQ(screen->attribute_at(7, 1), 7);
  EXPECT_EQ(screen->attribute_at(7, 2), 0x2A);
  EXPECT_EQ(screen->attribute_at(7, 79), 0x2A);
  EXPECT_EQ(screen->cursor_column, 2);
  EXPECT_EQ(screen->cursor_row, 7);

  terminal_set_attribute(0x70);
  terminal_move(9, 9);
  terminal_clear_screen();
  for (uint16_t row = 0; row < 25; ++row) EXPECT_EQ(screen->row_text(row), "") << row;
  EXPECT_EQ(screen->attribute_at(24, 79), 0x70);
  EXPECT_EQ(screen->cursor_row, 0);
  EXPECT_EQ(screen->cursor_column, 0);
}

TEST_F(terminal_operations, attribute_keeps_its_low_byte) {
  terminal_set_attribute(0x1234);
  EXPECT_EQ(ed().terminal.current_attribute, 0x34);
  EXPECT_EQ(ed().terminal.blank_cell, 0x3420);
}

TEST_F(terminal_operations, cursor_shapes) {
  const int shapes[] = {0, 1, 2, 3, 4, -1};
  // Shapes 0 to 3 are passed on; the two outside that range, 4 and -1, become cursor_shape_found,
  // the value a restore leaves as well.
  const int expected[] = {0, 1, 2, 3, cursor_shape_found, cursor_shape_found};
  terminal_move(6, 6);
  for (int i = 0; i < 6; ++i) {
    terminal_set_cursor_shape(shapes[i]);
    EXPECT_EQ(screen->cursor_shape, expected[i]) << shapes[i];
  }
  EXPECT_EQ(screen->cursor_row, 6);
}

TEST_F(terminal_operations, beep_draws_nothing) {
  terminal_move(4, 4);
  screen->reset_counts();
  terminal_beep();
  EXPECT_EQ(screen->beeps, 1);
  EXPECT_EQ(screen->rows_written(), 0);
  EXPECT_EQ(ed().terminal.terminal_column, 4);
}

// The time the tests set by hand, in milliseconds, so that long and quick keys need no real
// waiting.
int64_t fake_now = 0;
int64_t fake_clock() {
  return fake_now;
}

TEST_F(terminal_operations, read_key_never_returns_0_and_flushes_only_when_no_key_waits) {
  ed().terminal.clock_ms = fake_clock;
  fake_now = 1000;
  // The zeros are dropped inside the read, which goes on to the next key, so two reads use up all
  // four entries.
  screen->push_keys({0, 0x4800, 0, 'a'});
  screen->reset_counts();
  EXPECT_EQ(terminal_read_key(), 0x4800);
  EXPECT_EQ(terminal_read_key(), 'a');
  EXPECT_EQ(screen->flushes, 0); // keys were waiting each time
  EXPECT_THROW(terminal_read_key(), out_of_scripted_keys);
  EXPECT_EQ(screen->flushes, 1); // nothing typed ahead: the screen goes out
}

// Under type-ahead only a key that itself ran 50 ms or more lets its screen
// out before the next key; quick keys, however many, send nothing.
TEST_F(terminal_operations, held_output_goes_out_after_a_key_that_ran_long_and_a_flush_is_never_held) {
  ed().terminal.clock_ms = fake_clock;
  fake_now = 1000;
  for (int k = 0; k < 10; ++k) screen->push_key('a');
  screen->reset_counts();
  terminal_read_key();
  // Time is measured from one read to the next and not added up: 4 * 49 = 196 is far over 50, yet
  // nothing goes out.
  for (int k = 0; k < 4; ++k) { // quick keys: 49 ms each, 196 ms in all
    fake_now += output_hold_ms - 1;
    terminal_read_key();
  }
  EXPECT_EQ(screen->flushes, 0);
  fake_now += output_hold_ms; // a key that took 50 ms: a search, a filter
  terminal_read_key();
  EXPECT_EQ(screen->flushes, 1);
  terminal_read_key(); // read at once after the last: held again
  EXPECT_EQ(screen->flushes, 1);
  terminal_flush(); // a notice of work about to run
  EXPECT_EQ(screen->flushes, 2);
}

TEST_F(terminal_operations, resizes_change_the_screen_size_and_small_terminals_wait) {
  ASSERT_TRUE(terminal_init(0x0AFF));
  static int redraws;
  redraws = 0;
  ed().terminal.resized = [] { ++redraws; };
  struct resize_case {
    uint16_t rows, columns;
    uint16_t screen_rows, screen_columns; // 0: too small, the old size stays
  };
  const resize_case cases[] = {
      {40, 132, 40, 132}, {10, 80, 10, 80},     {9, 80, 0, 0},    {30, 79, 0, 0},
      {50, 100, 50, 100}, {120, 400, 120, 400}, {25, 80, 25, 80},
  };
  for (const resize_case& c : cases) {
    const int redraws_before = redraws;
    screen->push_resize(c.rows, c.columns);
    screen->push_key('k');
    // The queue then holds the small size, k, 25 x 80 and g. One read passes over the first three
    // and returns g, with a single redraw, for the size that fits.
    if (c.screen_rows == 0) {
      screen->push_resize(25, 80); // grows again: the key typed meanwhile is dropped
      screen->push_key('g');
      EXPECT_EQ(terminal_read_key(), 'g') << c.rows << "x" << c.columns;
      EXPECT_EQ(redraws, redraws_before + 1);
      EXPECT_EQ(ed().terminal.screen_rows, 25);
      continue;
    }
    EXPECT_EQ(terminal_read_key(), 'k');
    EXPECT_EQ(ed().terminal.screen_rows, c.screen_rows) << c.rows << "x" << c.columns;
    EXPECT_EQ(ed().terminal.screen_columns, c.screen_columns) << c.rows << "x" << c.columns;
    EXPECT_EQ(redraws, redraws_before + 1);
  }
}

TEST_F(terminal_operations, a_too_small_terminal_shows_why_it_waits) {
  ASSERT_TRUE(terminal_init(0x0AFF));
  screen->push_resize(9, 79);
  // The read does not return while the terminal is too small; the exception from the empty queue
  // is what ends it.
  EXPECT_THROW(terminal_read_key(), out_of_scripted_keys); // waiting, the keys ran out
  EXPECT_EQ(ed().terminal.too_small, 1);
  EXPECT_EQ(screen->row_text(0), "terminal too small");
  EXPECT_EQ(ed().terminal.screen_rows, 25); // the editor's screen is kept as it was
  screen->push_resize(12, 80);
  screen->push_key('y');
  EXPECT_EQ(terminal_read_key(), 'y');
  EXPECT_EQ(ed().terminal.too_small, 0);
  EXPECT_EQ(ed().terminal.screen_rows, 12);
}

TEST_F(terminal_operations, a_25_row_mode_keeps_its_rows_while_they_fit) {
  editor_reset();
  memory_screen& big = use_memory_screen(50, 100);
  ASSERT_TRUE(terminal_init(0x0A19));
  // Rows and columns of the terminal, then the editor rows expected. The third size shows that the
  // 25 is remembered: after 20 rows were all that fitted, a terminal of 40 gives 25 again.
  const uint16_t sizes[][3] = {{60, 120, 25}, {20, 90, 20}, {40, 90, 25}};
  for (const auto& size : sizes) {
    big.push_resize(size[0], size[1]);
    big.push_key('k');
    terminal_read_key();
    EXPECT_EQ(ed().terminal.screen_rows, size[2]) << size[0];
    EXPECT_EQ(ed().terminal.screen_columns, size[1]) << size[0];
  }
}

TEST_F(terminal_operations, push_text_gives_character_keys) {
  screen->push_text("a\xe0");
  EXPECT_EQ(terminal_read_key(), 'a');
  // The byte above 0x7F must come out as 0xE0 and not as a negative number made from a signed
  // char.
  EXPECT_EQ(terminal_read_key(), 0xE0);
  EXPECT_FALSE(screen->keys_left());
}

TEST_F(terminal_operations, writes_off_the_screen_are_dropped) {
  terminal_move(25, 0);
  terminal_put_string("below");
  terminal_move(0, 0);
  // From row 0, column 0 a backspace leads to the row above the first, so the x has no cell to go
  // to and is dropped.
  terminal_tty_char('\b'); // row 0 - 1
  terminal_put_char('x');
  for (uint16_t row = 0; row < 25; ++row) EXPECT_EQ(screen->row_text(row), "") << row;
  EXPECT_THROW(screen->cell(25, 0), std::out_of_range);
}

// SIGINT handling and break_pending belong to the whole process, so a test must neither inherit
// them from another nor pass them on. In TearDown the resets come after terminal_restore, which
// puts back the handling that the init found, and that is SIG_IGN in one of the tests.
class break_signal : public screen_fixture {
protected:
  void SetUp() override {
    screen_fixture::SetUp();
    signal(SIGINT, SIG_DFL); // as a fresh process finds it
  }
  void TearDown() override {
    terminal_restore();
    signal(SIGINT, SIG_DFL);
    break_pending = 0;
    screen_fixture::TearDown();
  }
};

TEST_F(break_signal, sigint_sets_the_flag_that_is_read_once) {
  ASSERT_TRUE(terminal_init(0x0AFF));
  EXPECT_FALSE(terminal_break_pending());
  // raise returns after the handler has run, so the flag can be read at once. Two signals give one
  // break, as a flag is kept and not a count. Were no handler installed, the default action would
  // end the test program here.
  raise(SIGINT);
  raise(SIGINT);
  EXPECT_TRUE(terminal_break_pending());
  EXPECT_FALSE(terminal_break_pending());
  terminal_restore();
  struct sigaction now = {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(break_signal, an_ignored_sigint_stays_ignored) {
  signal(SIGINT, SIG_IGN);
  ASSERT_TRUE(terminal_init(0x0AFF));
  raise(SIGINT);
  EXPECT_FALSE(terminal_break_pending());
  terminal_restore();
  struct sigaction now = {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

} // namespace
