// The configuration file: where it is found, how its lines are cut, and how
// each line runs and reports.
#include "entry/configuration.h"

#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "entry/entry_fixture.h"
#include "files/file_names.h"
#include "interpreter/bindings.h"
#include "interpreter/command_state.h"
#include "interpreter/key_names.h"
#include "interpreter/main_loop.h"
#include "text/buffer.h"

namespace {

// The label serves twice: as the suffix of the test's name, so it must be unique and made of
// letters, digits and underscores, and as what a failure prints in place of the raw contents.
struct lines_case {
  const char* label;
  std::string contents;
  std::vector<std::string> lines;
  friend std::ostream& operator<<(std::ostream& out, const lines_case& c) { return out << c.label; }
};

class configuration_lines_test : public ::testing::TestWithParam<lines_case> {};

TEST_P(configuration_lines_test, cuts_the_file_into_lines) {
  EXPECT_EQ(configuration_lines(GetParam().contents), GetParam().lines);
}

// With these two the cases reach lengths of 240, 300 and 480 characters, none of which may split a
// line.
const std::string a240(240, 'a');
const std::string b60(60, 'b');

// A carriage return goes only when a line feed follows it directly. Ctrl-Z ends the file: text
// before it on its line still counts as a line ("tw"), but nothing before it adds no empty line.
// The NUL case gives its lengths explicitly, because a string built from the bare literal would
// stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    cases, configuration_lines_test,
    ::testing::Values(lines_case{"empty_file", "", {}},
                      lines_case{"line_feeds", "one\ntwo\n", {"one", "two"}},
                      lines_case{"last_line_without_end", "one\ntwo", {"one", "two"}},
                      lines_case{"empty_lines_count", "\n\nx\n", {"", "", "x"}},
                      lines_case{"cr_before_lf_dropped", "one\r\ntwo\r\n", {"one", "two"}},
                      lines_case{"lone_cr_kept", "a\rb\n", {"a\rb"}},
                      lines_case{"cr_at_end_of_file_kept", "a\r", {"a\r"}},
                      lines_case{"ctrl_z_ends_the_file", "one\ntw\x1Ao\nthree\n", {"one", "tw"}},
                      lines_case{"ctrl_z_at_line_start", "one\n\x1Atwo\n", {"one"}},
                      lines_case{"exactly_240_is_one_line", a240 + "\n", {a240}},
                      lines_case{"300_is_one_line", a240 + b60 + "\nz\n", {a240 + b60, "z"}},
                      lines_case{"480_is_one_line", a240 + a240 + "\n", {a240 + a240}},
                      lines_case{"cr_after_240_dropped", a240 + "\r\n", {a240}},
                      lines_case{
                          "nul_is_kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}}),
    [](const auto& info) { return std::string(info.param.label); });

class search_path_test : public entry_test {};

// The path leads through two empty entries, a missing directory and one where zu is itself a
// directory before it reaches second. The slash that ends "second/" must not be doubled in the
// result, and third shows that the search stops at the first hit.
TEST_F(search_path_test, finds_the_first_directory_holding_a_regular_file) {
  write_file("second/zu", "x");
  write_file("third/zu", "x");
  std::filesystem::create_directories(directory / "first" / "zu"); // a directory: skipped
  std::string d = directory.string();
  scoped_environment path("PATH",
                          "::" + d + "/missing:" + d + "/first:" + d + "/second/:" + d + "/third");
  EXPECT_EQ(search_path("zu", "PATH"), d + "/second/zu");
}

TEST_F(search_path_test, does_not_look_in_the_current_directory) {
  write_file("zu", "x");
  // The working directory belongs to the whole process, so the result is kept in found and the old
  // directory put back before anything is checked.
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  scoped_environment path("PATH", "/nonexistent");
  auto found = search_path("zu", "PATH");
  std::filesystem::current_path(old);
  EXPECT_FALSE(found.has_value());
}

TEST_F(search_path_test, name_with_a_slash_is_taken_as_it_stands) {
  std::string file = write_file("bin/zu", "x");
  // With PATH unset, the file can only be found through the name itself; a name with a slash must
  // still exist to be returned.
  scoped_environment path("PATH", std::nullopt);
  EXPECT_EQ(search_path(file, "PATH"), file);
  EXPECT_FALSE(search_path(file + "-missing", "PATH").has_value());
}

// The inner block ends the unset PATH before the next value is put in place. The long directory
// name is 230 characters, below the usual limit of 255 for one path component, while the whole
// path passes 240.
TEST_F(search_path_test, unset_variable_and_overlong_candidates_give_nothing) {
  {
    scoped_environment path("PATH", std::nullopt);
    EXPECT_FALSE(search_path("zu", "PATH").has_value());
  }
  // A directory whose name leaves no room under PATH_MAX is not tried; one of
  // more than 240 characters is.
  std::string deep = "d/" + std::string(230, 'x');
  std::string deeper = write_file(deep + "/zu", "x");
  scoped_environment path("PATH", (directory / deep).string());
  EXPECT_EQ(search_path("zu", "PATH"), deeper);
  std::string overlong((directory / deep).string());
  while (overlong.size() < max_file_name_length) overlong += "/x";
  // This second setting of PATH lies inside the first one's scope, so the two are undone in
  // reverse order.
  scoped_environment too_long("PATH", overlong);
  EXPECT_FALSE(search_path("zu", "PATH").has_value());
}

class configuration_place_test : public entry_test {};

TEST_F(configuration_place_test, user_file_under_xdg_config_home_wins) {
  std::string own = write_file("config/zu/zu.ini", "");
  scoped_environment xdg("XDG_CONFIG_HOME", (directory / "config").string());
  EXPECT_EQ(configuration_path("/usr/bin/zu"), own);
}

// With XDG_CONFIG_HOME unset the search falls back to .config under HOME, so both variables have
// to be controlled here.
TEST_F(configuration_place_test, user_file_under_home_when_xdg_is_unset) {
  std::string own = write_file("home/.config/zu/zu.ini", "");
  scoped_environment xdg("XDG_CONFIG_HOME", std::nullopt);
  scoped_environment home("HOME", (directory / "home").string());
  EXPECT_EQ(configuration_path("/usr/bin/zu"), own);
}

// XDG_CONFIG_HOME names a directory that was never made, so no user file can be found. The
// expected path is built from the running executable and not from the bare name "zu". The fixed
// cases show that a name without a slash gets "./" and that a program in the root directory keeps
// its single slash.
TEST_F(configuration_place_test, without_a_user_file_the_one_beside_the_executable) {
  scoped_environment xdg("XDG_CONFIG_HOME", (directory / "nothing").string());
  std::string running = running_executable("zu");
  EXPECT_EQ(configuration_path("zu"), configuration_beside(running));
  EXPECT_EQ(configuration_beside("/opt/zu/bin/zu"), "/opt/zu/bin/zu.ini");
  EXPECT_EQ(configuration_beside("zu"), "./zu.ini");
  EXPECT_EQ(configuration_beside("/zu"), "/zu.ini");
}

// The name passed in matches no program, so the answer has to come from the process itself. Files
// are compared by inode and device, since one file can have several paths and an inode number is
// unique only within its device.
TEST_F(configuration_place_test, running_executable_is_the_real_program) {
  std::string running = running_executable("anything");
  struct stat found {
  }, self{};
  ASSERT_EQ(::stat(running.c_str(), &found), 0);
  ASSERT_EQ(::stat("/proc/self/exe", &self), 0);
  EXPECT_TRUE(S_ISREG(found.st_mode));
  EXPECT_EQ(found.st_ino, self.st_ino);
  EXPECT_EQ(found.st_dev, self.st_dev);
}

class run_configuration_test : public entry_test {
protected:
  // The base set-up comes first because it makes the fresh editor. The language must exist before
  // the buffer that is made with it, and the buffer is made current so that commands in the file
  // have something to act on.
  void SetUp() override {
    entry_test::SetUp();
    lang = make_language("plain", "", "", "", "_", 0, 0);
    ASSERT_NE(lang, nullptr);
    buf = make_buffer("notes.txt", -1, lang);
    ASSERT_NE(buf, nullptr);
    ed().text.current_buffer = buf;
  }

  // Runs the text as a configuration file, answering every wait with a key.
  void run_text(const std::string& text, int keys_to_give = 0) {
    // Keys are queued before the run, because each reported error waits for one while the file is
    // still being run. Give as many as the errors expected; the tests can then check that none is
    // left over.
    for (int k = 0; k < keys_to_give; ++k) screen->push_key(' ');
    run_configuration_file(write_file("zu.ini", text));
  }
  static std::string error_at(int line) {
    return "error at line " + std::to_string(line) + ", press a key ...";
  }

  language* lang = nullptr;
  buffer* buf = nullptr;
};

TEST_F(run_configuration_test, missing_or_unusable_file_is_reported_and_start_up_goes_on) {
  std::filesystem::create_directories(directory / "a_directory");
  const std::string names[] = {(directory / "missing.ini").string(),
                               (directory / "a_directory").string(), "/dev/null"};
  // One key is queued for each name and must be used up, which shows one wait per unusable file.
  // The remembered messages are cleared because all three names share one screen.
  for (const std::string& name : names) {
    screen->messages_at_keys.clear();
    screen->push_key(' ');
    run_configuration_file(name);
    EXPECT_EQ(screen->messages_at_keys,
              std::vector<std::string>{"cannot open configuration file, press a key ..."})
        << name;
    EXPECT_FALSE(screen->keys_left());
  }
}

TEST_F(run_configuration_test, a_fifo_is_refused_without_hanging) {
  std::string fifo = (directory / "fifo.ini").string();
  // Opening a FIFO for reading normally blocks until a writer appears, and there is none here, so
  // merely reaching the check below is part of the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  screen->push_key(' ');
  run_configuration_file(fifo);
  EXPECT_EQ(screen->messages_at_keys,
            std::vector<std::string>{"cannot open configuration file, press a key ..."});
}

TEST_F(run_configuration_test, each_failing_line_is_reported_by_its_number) {
  std::string text = "; a comment\n"      // 1
                     "\n"                 // 2: empty, counted
                     "   \t \n"           // 3: blanks only
                     " ; not a comment\n" // 4: ";" read as a command name
                     "no_such_command\n"  // 5
                     "language_create \"x\" \"#\" \"\" \"\" yes 4 \"\"\n" // 6
                     "line_goto\n"                                 // 7: insufficient arguments
                     "language_select \"x\"\n"                     // 8
                     + std::string(300, ' ') + "character_lefX\n"; // 9, a long line
  run_text(text, 4);
  EXPECT_EQ(screen->messages_at_keys,
            (std::vector<std::string>{error_at(4), error_at(5), error_at(7), error_at(9)}));
  EXPECT_FALSE(screen->keys_left());
  ASSERT_NE(find_language("x"), nullptr);
  EXPECT_EQ(buf->lang, find_language("x")); // made on one line, used on the next
}

// A line of 300 characters runs whole: its string argument is not cut.
TEST_F(run_configuration_test, a_line_of_300_characters_runs_whole) {
  // The rest of the command takes 41 characters, so the line is 311 long and any cut would shorten
  // the separators compared below.
  const std::string separators(270, '-');
  run_text("language_create \"long\" \"#\" \"\" \"\" yes 4 \"" + separators + "\"\n", 0);
  const language* made = find_language("long");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->word_separators, separators);
}

// The unknown word bogus ends its line: y, made before it, stays, and z, after it, is never made.
// The next line runs as usual and makes w, so one key for one error is enough.
TEST_F(run_configuration_test, commands_before_the_error_on_a_line_stay_done) {
  run_text("language_create \"y\" \"\" \"\" \"\" no 0 \"\" bogus language_create \"z\" \"\" \"\" "
           "\"\" no 0 \"\"\n"
           "language_create \"w\" \"\" \"\" \"\" no 0 \"\"\n",
           1);
  EXPECT_EQ(screen->messages_at_keys, std::vector<std::string>{error_at(1)});
  EXPECT_NE(find_language("y"), nullptr);
  EXPECT_EQ(find_language("z"), nullptr);
  EXPECT_NE(find_language("w"), nullptr);
}

TEST_F(run_configuration_test, escape_at_a_prompt_is_an_error_of_that_line) {
  screen->push_key(27); // Esc at "line number: "
  run_text("\nline_goto ?\n", 1);
  ASSERT_EQ(screen->messages_at_keys.size(), 2u);
  EXPECT_EQ(screen->messages_at_keys[1], error_at(2));
}

TEST_F(run_configuration_test, bindings_and_prefixes_work_afterwards) {
  // The third binding holds quotes within a quoted string. The C++ escapes leave \" in the file,
  // and the file's own reading must turn that into a plain quote for the bound command.
  run_text("key_bind \"Left\" \"character_left\"\n"
           "key_prefix \"^X\"\n"
           "key_bind \"^X ^F\" \"language_create \\\"q\\\" \\\"\\\" \\\"\\\" \\\"\\\" no 0 "
           "\\\"\\\"\"\n");
  EXPECT_TRUE(screen->messages_at_keys.empty());
  fold& f = *buf->top_fold;
  insert_node(f, make_text_node("abc"));
  // The cursor starts at 2, so that a step to the left has room and shows up as 1.
  f.cursor_column = 2;
  dispatch_key(key_name_table[find_key_by_name("Left")].code);
  EXPECT_EQ(f.cursor_column, 1);
  int prefix = find_key_by_name("^X");
  int second = find_key_by_name("^F");
  ASSERT_GE(find_binding(key_name_table[prefix].code, key_name_table[second].code), 0);
  // Binding the command must not run it, so q may appear only after the keys are pressed.
  EXPECT_EQ(find_language("q"), nullptr);
  // The second key has to be waiting before the prefix is dispatched, since handling the prefix
  // reads it from the screen.
  screen->push_key(key_name_table[second].code);
  dispatch_key(key_name_table[prefix].code);
  EXPECT_NE(find_language("q"), nullptr); // the inner quotes arrived as quotes
}

TEST_F(run_configuration_test, exit_stops_the_remaining_lines) {
  run_text("other_abort yes\nno_such_command\nlanguage_create \"late\" \"\" \"\" \"\" no 0 \"\"\n");
  EXPECT_TRUE(screen->messages_at_keys.empty());
  EXPECT_EQ(ed().command.exit_requested, 1);
  EXPECT_EQ(ed().command.exit_code, 1);
  EXPECT_EQ(find_language("late"), nullptr);
}

// Goes through finding and running together, where the tests above take the two steps apart.
TEST_F(run_configuration_test, read_configuration_runs_the_users_file) {
  write_file("config/zu/zu.ini", "language_create \"mine\" \"\" \"\" \"\" no 0 \"\"\n");
  scoped_environment xdg("XDG_CONFIG_HOME", (directory / "config").string());
  read_configuration("zu");
  EXPECT_NE(find_language("mine"), nullptr);
}

} // namespace
