// Keys typed ahead are handled with the window's drawing held back until the
// last of them; the screen they leave is the one the same keys leave when
// each is drawn before the next comes: the same top line, the same cursor
// row, whatever the size of the screen.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "display/display_fixture.h"
#include "interpreter/action.h"
#include "support/keys.h"
#include "terminal/terminal.h"
#include "text/history.h"

namespace {

int64_t frozen_clock() {
  return 5000; // no key runs long: output stays held while keys wait
}

// A step of a script: a key by its name, or text typed (after a quote).
using script = std::vector<std::string>;

void add(script& keys, const std::string& step, int times = 1) {
  for (int k = 0; k < times; ++k) keys.push_back(step);
}

struct screen_size {
  uint16_t rows, columns;
};

struct key_script {
  const char* name;
  script keys;
};

struct screen_picture {
  std::vector<std::string> rows;
  uint16_t cursor_row, cursor_column, window_row;
  uint64_t line;
  bool operator==(const screen_picture&) const = default;
};

class held_keys_test : public display_test {
protected:
  // A fresh editor on a screen of that size, the text of the fixture in the
  // buffer, the cursor on its first line, everything drawn.
  void start(screen_size size) {
    restart();
    screen = &use_memory_screen(size.rows, size.columns);
    ed().terminal.clock_ms = frozen_clock;
    const char* bindings[][2] = {
        {"Down", "line_down"},      {"Up", "line_up"},          {"PgDn", "page_down"},
        {"PgUp", "page_up"},        {"Home", "line_start"},     {"End", "line_end"},
        {"^M", "line_split"},    {"^Y", "line_delete"},      {"F7", "fold_in"},
        {"F8", "fold_out"},         {"F5", "fold_open yes"},    {"F6", "fold_open no"},
        {"F9", "other_undo"},       {"F10", "other_redo"},
    };
    for (const auto& b : bindings)
      ASSERT_TRUE(run_action(std::string("key_bind \"") + b[0] + "\" \"" + b[1] + "\""));
    buf = make_buffer("notes.txt", -1, plain); // one whose changes are undone
    ed().text.current_buffer = buf;
    fill_text();
    clear_history(*buf);
    cursor_to(0);
    top().window_row = top_cursor_row;
    settle();
  }

  // Lines, long lines that shift the window sideways, an open fold with a
  // closed and an open one inside, a closed fold, and enough lines after
  // them for several pages of the largest screen.
  void fill_text() {
    append_lines(top(), 60);
    append_line(top(), "long " + std::string(900, 'x') + " end"); // index 60
    fold& group = append_fold(top(), "open group", 2, 1);      // index 61
    append_lines(group, 30, "in group ");
    append_lines(append_fold(group, "closed inner", 2, 0), 5, "hidden ");
    append_lines(append_fold(group, "open inner", 4, 1), 10, "inner ");
    append_lines(top(), 100, "after ");
    append_lines(append_fold(top(), "closed", 0, 0), 20, "folded ");
    append_lines(top(), 200, "later ");
    append_line(top(), std::string(700, 'y') + " tail");
    append_lines(top(), 10, "last ");
  }

  void push_step(const std::string& step) {
    if (step.starts_with('\''))
      screen->push_text(std::string_view(step).substr(1));
    else
      screen->push_key(key_code_of(step));
  }

  screen_picture picture() const {
    screen_picture p{{}, screen->cursor_row, screen->cursor_column, current_fold().window_row,
                     buf->line};
    for (uint16_t r = 0; r < screen->rows; ++r) p.rows.push_back(row(r));
    return p;
  }

  // The keys typed ahead, all waiting before the first is read.
  screen_picture run_held(screen_size size, const script& keys) {
    start(size);
    for (const std::string& step : keys) push_step(step);
    run_keys(*screen);
    EXPECT_EQ(screen->flushes, 0) << "nothing goes out while keys wait";
    terminal_flush();
    return picture();
  }

  // The same keys, each one's screen sent before the next is typed.
  screen_picture run_one_at_a_time(screen_size size, const script& keys) {
    start(size);
    for (const std::string& step : keys) {
      push_step(step);
      run_keys(*screen);
      terminal_flush();
    }
    return picture();
  }
};

std::string describe(const screen_picture& p) {
  std::string out = "cursor " + std::to_string(p.cursor_row) + "," +
                    std::to_string(p.cursor_column) + " window row " +
                    std::to_string(p.window_row) + " line " + std::to_string(p.line) + "\n";
  for (const std::string& r : p.rows) out += r.substr(0, 60) + "\n";
  return out;
}

std::vector<key_script> scripts() {
  std::vector<key_script> all;
  {
    key_script s{"Downs past the bottom, then back up", {}};
    add(s.keys, "Down", 150);
    add(s.keys, "Up", 30);
    all.push_back(s);
  }
  {
    key_script s{"pages to the end and back", {}};
    add(s.keys, "PgDn", 25);
    add(s.keys, "Up", 3);
    add(s.keys, "PgUp", 2);
    add(s.keys, "Down", 2);
    all.push_back(s);
  }
  {
    key_script s{"the end of the file by Downs", {}};
    add(s.keys, "PgDn", 3);
    add(s.keys, "Down", 400);
    add(s.keys, "Up");
    all.push_back(s);
  }
  {
    key_script s{"through open folds, closing and opening one", {}};
    add(s.keys, "Down", 61);
    add(s.keys, "F6");
    add(s.keys, "Down", 3);
    add(s.keys, "Up", 4);
    add(s.keys, "F5");
    add(s.keys, "Down", 45);
    add(s.keys, "Up", 12);
    all.push_back(s);
  }
  {
    key_script s{"long lines shift the window sideways", {}};
    add(s.keys, "Down", 60);
    add(s.keys, "End");
    add(s.keys, "Down");
    add(s.keys, "Up");
    add(s.keys, "Home");
    add(s.keys, "PgDn", 3);
    add(s.keys, "Down", 180);
    add(s.keys, "End");
    all.push_back(s);
  }
  {
    key_script s{"typing and splitting lines at the bottom", {}};
    add(s.keys, "Down", 20);
    add(s.keys, "End");
    add(s.keys, "'abc");
    add(s.keys, "Enter", 30);
    add(s.keys, "'xyz");
    add(s.keys, "Up", 5);
    all.push_back(s);
  }
  {
    key_script s{"deleting lines, then moving", {}};
    add(s.keys, "Down", 23);
    add(s.keys, "^Y", 40);
    add(s.keys, "Up", 2);
    add(s.keys, "Down", 3);
    all.push_back(s);
  }
  {
    key_script s{"undoing and redoing on the screen", {}};
    add(s.keys, "Down", 30);
    add(s.keys, "^Y", 3);
    add(s.keys, "F9", 1); // a deleted line comes back just above the cursor
    add(s.keys, "Down", 2);
    add(s.keys, "F9", 2);
    add(s.keys, "F10", 3);
    add(s.keys, "Up", 1);
    all.push_back(s);
  }
  {
    key_script s{"undoing and redoing far from the screen", {}};
    add(s.keys, "Down", 30);
    add(s.keys, "^Y", 3);
    add(s.keys, "Down", 150);
    add(s.keys, "F6", 1);
    add(s.keys, "F9", 1); // back to the deleted lines: the cursor jumps there
    add(s.keys, "Down", 2);
    add(s.keys, "F10", 1);
    add(s.keys, "Up", 2);
    add(s.keys, "F9", 2);
    all.push_back(s);
  }
  {
    key_script s{"into a fold and out again", {}};
    add(s.keys, "Down", 61);
    add(s.keys, "F7");
    add(s.keys, "Down", 12);
    add(s.keys, "F8");
    add(s.keys, "Down", 5);
    all.push_back(s);
  }
  return all;
}

// Keys drawn at random from the bound ones, in short runs of one key, so
// that moves, edits, folds opened and entered, undo and redo meet in every
// order; the same seed gives the same script.
key_script random_script(const char* name, uint32_t seed, int runs) {
  static const char* const keys[] = {"Down", "Up", "PgDn", "PgUp", "Home", "End", "'ab", "^M",
                                     "^Y",   "F5", "F6",   "F7",   "F8",   "F9",  "F10"};
  static const int longest_run[] = {40, 20, 4, 2, 1, 1, 3, 6, 5, 1, 1, 1, 1, 3, 2};
  std::mt19937 random(seed);
  key_script s{name, {}};
  for (int k = 0; k < runs; ++k) {
    const std::size_t which = random() % std::size(keys);
    add(s.keys, keys[which], 1 + int(random() % uint32_t(longest_run[which])));
  }
  return s;
}

TEST_F(held_keys_test, keys_at_random_typed_ahead_leave_the_screen_keys_one_at_a_time_leave) {
  for (const screen_size size : {screen_size{25, 80}, screen_size{120, 400}}) {
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
      const key_script s = random_script("random keys", seed, 150);
      SCOPED_TRACE("seed " + std::to_string(seed) + " at " + std::to_string(size.columns) + "x" +
                   std::to_string(size.rows));
      const screen_picture held = run_held(size, s.keys);
      const screen_picture paced = run_one_at_a_time(size, s.keys);
      EXPECT_EQ(held, paced) << "typed ahead:\n"
                             << describe(held) << "one at a time:\n"
                             << describe(paced);
    }
  }
}

TEST_F(held_keys_test, keys_typed_ahead_leave_the_screen_keys_one_at_a_time_leave) {
  for (const screen_size size : {screen_size{25, 80}, screen_size{120, 400}}) {
    for (const key_script& s : scripts()) {
      SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(size.columns) + "x" +
                   std::to_string(size.rows));
      const screen_picture held = run_held(size, s.keys);
      const screen_picture paced = run_one_at_a_time(size, s.keys);
      EXPECT_EQ(held, paced) << "typed ahead:\n"
                             << describe(held) << "one at a time:\n"
                             << describe(paced);
    }
  }
}

} // namespace
