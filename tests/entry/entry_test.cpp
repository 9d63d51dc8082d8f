// The program's entry on the in-memory screen: options, screen checks, exits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "entry/entry.h"
#include "entry/entry_fixture.h"
#include "support/fresh_editor.h"
#include "support/memory_screen.h"

namespace {

// Builds an argv from strings it owns. The pointers lead into storage, so they are taken once it
// is complete, and it must not be changed or the object copied while they are in use. A null
// pointer closes the list, as in a real argv, and count leaves it out.
struct arguments {
  explicit arguments(std::vector<std::string> words) : storage(std::move(words)) {
    for (std::string& word : storage) pointers.push_back(word.data());
    pointers.push_back(nullptr);
  }
  int count() const { return int(storage.size()); }
  std::vector<std::string> storage;
  std::vector<char*> pointers;
};

// The words live in line until zu_main returns, so pointers kept from them must not be used after
// that.
int run_zu(std::vector<std::string> words) {
  arguments line(std::move(words));
  return zu_main(line.count(), line.pointers.data());
}

// The user's configuration binds ^Q to leave and ^A to abandon the editor.
class entry : public fresh_editor {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    std::string name = (std::filesystem::temp_directory_path() / "zu_entry_XXXXXX").string();
    // mkdtemp replaces the six X's in name itself, so directory can take its value only
    // afterwards.
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    directory = name;
    std::filesystem::create_directories(directory / "zu");
    std::ofstream(directory / "zu" / "zu.ini")
        << "key_bind \"^Q\" \"other_exit yes\"\nkey_bind \"^A\" \"other_abort yes\"\n";
    xdg = std::make_unique<scoped_environment>("XDG_CONFIG_HOME", directory.string());
  }
  void TearDown() override {
    // The variable is given back before the directory it names is removed. Removal uses the
    // error-code form, so a failure there does not throw out of the tear-down.
    xdg.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    fresh_editor::TearDown();
  }
  // The key is queued before zu_main runs, since the editor leaves only when it reads a bound one.
  memory_screen& screen_leaving_with(key_code key, uint16_t rows = 25, uint16_t columns = 80) {
    memory_screen& screen = use_memory_screen(rows, columns);
    screen.push_key(key);
    return screen;
  }

  std::filesystem::path directory;
  std::unique_ptr<scoped_environment> xdg;
};

// Control codes count from A as 1, which makes Q 17.
constexpr key_code ctrl_q = 17, ctrl_a = 1;

TEST_F(entry, a_good_screen_is_taken_and_given_back) {
  struct size_case {
    uint16_t rows, columns;
    uint16_t screen_rows;
  };
  // The rows wanted equal the rows given in every case, up to 300, whatever the width: the height
  // is not rounded or capped.
  const size_case cases[] = {{10, 80, 10},  {60, 80, 60},    {25, 80, 25},
                             {70, 100, 70}, {300, 300, 300}, {120, 400, 120}};
  for (const size_case& c : cases) {
    editor_reset();
    memory_screen& screen = screen_leaving_with(ctrl_q, c.rows, c.columns);
    EXPECT_EQ(run_zu({"zu", "file.c", "other.c"}), 0) << c.rows;
    EXPECT_EQ(screen.mode_rows, c.screen_rows) << c.rows;
    EXPECT_FALSE(screen.taken_over) << c.rows;
    EXPECT_EQ(ed().terminal.terminal_ready, 0) << c.rows;
  }
}

// Options may stand between file names and share one dash: "-rt" between a and b sets both the
// request and the restriction.
TEST_F(entry, options_set_the_mode_request_and_restriction) {
  struct option_case {
    std::vector<std::string> words;
    uint16_t request, restricted;
  };
  const option_case cases[] = {
      {{"zu"}, 0x0AFF, 0},
      {{"zu", "-t"}, 0x0A19, 0},
      {{"zu", "a", "-rt", "b"}, 0x0A19, 1},
      {{"zu", "-r", "a", "b"}, 0x0AFF, 1},
  };
  for (const option_case& c : cases) {
    editor_reset();
    screen_leaving_with(ctrl_q, 50, 80);
    EXPECT_EQ(run_zu(c.words), 0);
    EXPECT_EQ(ed().entry.terminal_mode_request, c.request) << c.words.size();
    EXPECT_EQ(ed().shell.restricted, c.restricted) << c.words.size();
  }
}

TEST_F(entry, t_asks_for_25_rows_of_a_taller_screen) {
  memory_screen& screen = screen_leaving_with(ctrl_q, 43, 80);
  EXPECT_EQ(run_zu({"zu", "-t"}), 0);
  EXPECT_EQ(screen.mode_rows, 25);
}

// The second run must return 0 after a first that returned 1, so no status may survive the reset.
TEST_F(entry, the_exit_status_is_the_one_the_leaving_command_chose) {
  screen_leaving_with(ctrl_a);
  EXPECT_EQ(run_zu({"zu"}), 1);
  editor_reset();
  screen_leaving_with(ctrl_q);
  EXPECT_EQ(run_zu({"zu"}), 0);
}

// The screen is installed but zu_main never runs, so the terminal was not taken over and shut_down
// must leave the text standing.
TEST_F(entry, shut_down_without_a_taken_terminal_does_nothing) {
  memory_screen& screen = use_memory_screen(25, 80);
  terminal_put_string("untouched");
  shut_down();
  EXPECT_EQ(screen.row_text(0), "untouched");
}

// Each death test's child runs the fixture's set-up again and exits without
// its tear-down; these failures come before the configuration is read, so
// the fixture makes no directory that the child would leave behind.
using entry_death = fresh_editor;

// The threadsafe style starts the test program anew for each child, which runs this test from its
// beginning up to the statement that dies. The patterns are matched against standard error and
// anchored at both ends, so no further output may surround the message. Braces are escaped because
// they would otherwise mean repetition. Sizes 9 by 80 and 25 by 79 lie one below the 10 rows and
// 80 columns accepted above.
TEST_F(entry_death, startup_failures_end_with_status_2_and_a_message) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct failure_case {
    std::vector<std::string> words;
    uint16_t rows, columns, largest_mode;
    const char* message;
  };
  const failure_case cases[] = {
      {{"zu", "-x"}, 25, 80, 60, "^usage: zu \\[-lrt\\] \\{filename\\}\n$"},
      {{"zu", "a", "-l", "--"}, 25, 80, 60, "^usage: zu \\[-lrt\\] \\{filename\\}\n$"},
      {{"zu"}, 9, 80, 60, "^zu: unable to initialise screen\n$"},
      {{"zu"}, 25, 79, 60, "^zu: unable to initialise screen\n$"},
  };
  for (const failure_case& c : cases) {
    editor_reset();
    memory_screen& screen = use_memory_screen(c.rows, c.columns);
    screen.largest_mode = c.largest_mode;
    EXPECT_EXIT(run_zu(c.words), testing::ExitedWithCode(2), c.message) << c.words.size();
  }
}

} // namespace
