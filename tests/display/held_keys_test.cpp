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

std::string describe(const screen_picture& p) {
  std::string out = "cursor " + std::to_string(p.cursor_row) + "," +
                    std::to_string(p.cursor_column) + " window row " +
                    std::to_string(p.window_row) + " line " + std::to_string(p.line) + "\n";
  for (const std::string& r : p.rows) out += r.substr(0, 60) + "\n";
  return out;
}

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

  void expect_same_screen_at_any_pace(screen_size size, const script& keys) {
    const screen_picture held = run_held(size, keys);
    const screen_picture paced = run_one_at_a_time(size, keys);
    EXPECT_EQ(held, paced) << "typed ahead:\n"
                           << describe(held) << "one at a time:\n"
                           << describe(paced);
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

// Each script a table of runs: a key (or text after a quote) and how many times.
struct key_run {
  const char* step;
  int times;
};
struct script_case {
  const char* name;
  std::vector<key_run> runs;
};

std::vector<key_script> scripts() {
  // clang-format off
  const script_case cases[] = {
      {"Downs past the bottom, then back up", {
          {"Down", 150},
          {"Up", 30},
      }},
      {"pages to the end and back", {
          {"PgDn", 25},
          {"Up", 3},
          {"PgUp", 2},
          {"Down", 2},
      }},
      {"the end of the file by Downs", {
          {"PgDn", 3},
          {"Down", 400},
          {"Up", 1},
      }},
      {"through open folds, closing and opening one", {
          {"Down", 61},
          {"F6", 1},
          {"Down", 3},
          {"Up", 4},
          {"F5", 1},
          {"Down", 45},
          {"Up", 12},
      }},
      {"long lines shift the window sideways", {
          {"Down", 60},
          {"End", 1},
          {"Down", 1},
          {"Up", 1},
          {"Home", 1},
          {"PgDn", 3},
          {"Down", 180},
          {"End", 1},
      }},
      {"typing and splitting lines at the bottom", {
          {"Down", 20},
          {"End", 1},
          {"'abc", 1},
          {"Enter", 30},
          {"'xyz", 1},
          {"Up", 5},
      }},
      {"deleting lines, then moving", {
          {"Down", 23},
          {"^Y", 40},
          {"Up", 2},
          {"Down", 3},
      }},
      {"undoing and redoing on the screen", {
          {"Down", 30},
          {"^Y", 3},
          {"F9", 1}, // a deleted line comes back just above the cursor
          {"Down", 2},
          {"F9", 2},
          {"F10", 3},
          {"Up", 1},
      }},
      {"undoing and redoing far from the screen", {
          {"Down", 30},
          {"^Y", 3},
          {"Down", 150},
          {"F6", 1},
          {"F9", 1}, // back to the deleted lines: the cursor jumps there
          {"Down", 2},
          {"F10", 1},
          {"Up", 2},
          {"F9", 2},
      }},
      {"into a fold and out again", {
          {"Down", 61},
          {"F7", 1},
          {"Down", 12},
          {"F8", 1},
          {"Down", 5},
      }},
  };
  // clang-format on
  std::vector<key_script> all;
  for (const script_case& c : cases) {
    key_script s{c.name, {}};
    for (const key_run& r : c.runs) add(s.keys, r.step, r.times);
    all.push_back(std::move(s));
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
      expect_same_screen_at_any_pace(size, s.keys);
    }
  }
}

TEST_F(held_keys_test, keys_typed_ahead_leave_the_screen_keys_one_at_a_time_leave) {
  for (const screen_size size : {screen_size{25, 80}, screen_size{120, 400}}) {
    for (const key_script& s : scripts()) {
      SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(size.columns) + "x" +
                   std::to_string(size.rows));
      expect_same_screen_at_any_pace(size, s.keys);
    }
  }
}

} // namespace
