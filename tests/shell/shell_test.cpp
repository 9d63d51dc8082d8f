// Running other programs: the interpreter chosen, filters from one file to
// another, commands on a console (a pseudo-terminal standing in for the
// user's terminal), and taking the screen back afterwards.
#include "shell/shell.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/editing_fixture.h"
#include "entry/editor_state.h"
#include "files/file_access.h"
#include "support/scoped_environment.h"
#include "support/scratch_directory.h"
#include "terminal/terminal.h"

namespace {

// Reads with pread() from offset 0, so it sees the whole file wherever the command left the file
// position, and does not move it. Reading ends at the end of the file or at an error.
std::string contents_of(int fd) {
  std::string bytes;
  char piece[4096];
  off_t at = 0;
  for (ssize_t got; (got = pread(fd, piece, sizeof piece, at)) > 0; at += got)
    bytes.append(piece, size_t(got));
  return bytes;
}

// Overwrites from the start without shortening the file: what lies beyond the new bytes stays. It
// returns void because ASSERT_EQ needs that.
void put_contents(int fd, const std::string& bytes) {
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
}

TEST(command_interpreter, is_the_users_shell_else_bin_sh) {
  struct case_t {
    std::optional<std::string> shell;
    std::string interpreter;
  } cases[] = {{"/bin/bash", "/bin/bash"}, {std::nullopt, "/bin/sh"}, {"", "/bin/sh"}};
  for (const case_t& c : cases) {
    scoped_environment shell("SHELL", c.shell);
    EXPECT_EQ(command_interpreter(), c.interpreter) << c.shell.value_or("(unset)");
  }
}

// The order of the members matters: scratch must exist before inside uses its root, and
// destruction runs the other way round. SHELL is fixed so that the command lines mean the same
// whatever shell the user has.
class filter_command : public ::testing::Test {
protected:
  scratch_directory scratch;
  scoped_current_directory inside{scratch.root()};
  scoped_environment shell{"SHELL", "/bin/sh"};
  temporary_file input = *temporary_file::make();
  temporary_file output = *temporary_file::make();
  temporary_file errors = *temporary_file::make();
};

// Standard error goes to a file of its own; only an exit status of 0 counts
// as the filter's success, a kill by a signal never does.
TEST_F(filter_command, runs_from_the_input_file_to_the_output_file) {
  // The errors field is compared only for commands that ran, failure only for the others, where
  // the shell's own wording on standard error may differ. "kill -9 $$" kills the interpreter
  // itself, which is why a signal and not an exit status is reported.
  struct case_t {
    const char* line;
    std::string input, output, errors;
    command_outcome outcome;
    std::string failure;
  } cases[] = {
      {"sort", "pear\napple\n", "apple\npear\n", "", command_outcome::ran, ""},
      {"tr a-z A-Z", "shout\n", "SHOUT\n", "", command_outcome::ran, ""},
      {"echo out; echo err >&2", "", "out\n", "err\n", command_outcome::ran, ""},
      // An empty line runs the interpreter itself, reading its input.
      {"", "echo from the input\n", "from the input\n", "", command_outcome::ran, ""},
      {"true", "", "", "", command_outcome::ran, ""}, // what the outputs held before is gone
      {"echo partial; exit 3", "", "partial\n", "", command_outcome::failed, "exit status 3"},
      {"false", "", "", "", command_outcome::failed, "exit status 1"},
      {"echo half; kill -9 $$", "", "half\n", "", command_outcome::failed,
       "killed by signal 9 (SIGKILL)"},
      {"zu_no_such_command_here", "", "", "", command_outcome::failed, "exit status 127"},
      {"./not_executable", "", "", "", command_outcome::failed, "exit status 126"},
  };
  scratch.put_file("not_executable", "echo no\n");
  for (const case_t& c : cases) {
    put_contents(input.descriptor(), c.input);
    // Without this, "shout\n" written over "pear\napple\n" would leave "pple\n" behind it in the
    // input.
    ASSERT_EQ(ftruncate(input.descriptor(), off_t(c.input.size())), 0);
    // The outputs are not shortened here: this text is longer than every expected output, so a
    // filter that only wrote over it would leave a tail.
    put_contents(output.descriptor(), "left over from before\n");
    put_contents(errors.descriptor(), "left over from before\n");
    const command_result result =
        run_filter_command(c.line, input.descriptor(), output.descriptor(), errors.descriptor());
    EXPECT_EQ(result.outcome, c.outcome) << c.line;
    EXPECT_EQ(contents_of(output.descriptor()), c.output) << c.line;
    if (c.outcome == command_outcome::ran) {
      EXPECT_EQ(contents_of(errors.descriptor()), c.errors) << c.line;
    } else {
      EXPECT_EQ(describe_failure(result), c.failure) << c.line;
    }
  }
}

TEST_F(filter_command, an_interpreter_that_cannot_start_fails_and_the_handles_come_back) {
  scoped_environment missing("SHELL", "/nonexistent/zu_shell");
  struct stat before[3], after[3];
  for (int handle = 0; handle < 3; ++handle) ASSERT_EQ(fstat(handle, &before[handle]), 0);
  EXPECT_EQ(run_filter_command("true", input.descriptor(), output.descriptor(), errors.descriptor())
                .outcome,
            command_outcome::failed_to_start);
  for (int handle = 0; handle < 3; ++handle) {
    ASSERT_EQ(fstat(handle, &after[handle]), 0);
    // Inode and device together identify a file, so equal pairs show that handles 0 to 2 point
    // where they did before the call.
    EXPECT_EQ(after[handle].st_ino, before[handle].st_ino) << "handle " << handle;
    EXPECT_EQ(after[handle].st_dev, before[handle].st_dev) << "handle " << handle;
  }
}

// The editor on an in-memory screen that it has taken over, with a
// pseudo-terminal as the console the commands talk to.
class console_command : public editing_test {
protected:
  // The base class comes first, as it prepares the editor used here. The counts are reset last,
  // after terminal_init() has taken the screen over, so the tests count only their own hand-overs.
  void SetUp() override {
    editing_test::SetUp();
    load({"first line", "second line"});
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ed().shell.console_device = ttyname(slave);
    ASSERT_TRUE(terminal_init(terminal_mode_keep_rows));
    screen->reset_counts();
  }
  void TearDown() override {
    close(master);
    close(slave);
    editing_test::TearDown();
  }
  // Keys are written ahead: the pseudo-terminal holds them until the command or the prompt reads,
  // so this has to be called before run(), which would otherwise wait for input.
  void type_at_console(const std::string& keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  std::string console_output() {
    std::string bytes;
    // The slave is still open here, so a blocking read would hang once the output is used up;
    // non-blocking, it returns -1 and the loop ends. What has been read is gone from the console.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    char piece[4096];
    for (ssize_t got; (got = read(master, piece, sizeof piece)) > 0;)
      bytes.append(piece, size_t(got));
    return bytes;
  }
  bool screen_shows_the_text_again() {
    return screen->taken_over && screen->row_text(4) == "first line" &&
           screen->row_text(5) == "second line";
  }

  scratch_directory scratch;
  scoped_current_directory inside{scratch.root()};
  scoped_environment shell{"SHELL", "/bin/sh"};
  int master = -1, slave = -1;
};

TEST_F(console_command, runs_on_the_console_waits_for_return_and_redraws) {
  type_at_console("\n");
  EXPECT_TRUE(run("other_shell \"echo made > made.txt; echo shown on the console\""));
  EXPECT_EQ(scratch.file_bytes("made.txt"), "made\n");
  const std::string output = console_output();
  EXPECT_NE(output.find("shown on the console"), std::string::npos) << output;
  EXPECT_NE(output.find("\npress return to return to zu ... "), std::string::npos) << output;
  EXPECT_EQ(screen->give_backs, 1);
  EXPECT_EQ(screen->take_overs, 1);
  EXPECT_TRUE(screen_shows_the_text_again());
}

TEST_F(console_command, an_empty_line_is_an_interactive_interpreter_with_no_wait) {
  type_at_console("echo inside > inside.txt\nexit\n");
  EXPECT_TRUE(run("other_shell \"\""));
  EXPECT_EQ(scratch.file_bytes("inside.txt"), "inside\n");
  EXPECT_EQ(console_output().find("press return"), std::string::npos);
  EXPECT_TRUE(screen_shows_the_text_again());
}

TEST_F(console_command, a_command_that_is_not_found_fails_after_the_screen_is_back) {
  type_at_console("\n");
  EXPECT_FALSE(run("other_shell \"zu_no_such_command_here\"")) << "the failure ends the action";
  EXPECT_EQ(screen->row_text(2), "command failure");
  EXPECT_TRUE(screen_shows_the_text_again());
}

TEST_F(console_command, a_restricted_editor_refuses_before_giving_the_screen_up) {
  ed().shell.restricted = true;
  EXPECT_FALSE(run("other_shell \"echo no > no.txt\""));
  EXPECT_EQ(screen->row_text(2), "can't run command from restricted editor");
  EXPECT_EQ(screen->give_backs, 0);
  EXPECT_FALSE(std::filesystem::exists(scratch.root() / "no.txt"));
}

// While the terminal is handed over the editor only notes Ctrl-C and ignores
// Ctrl-\; the command must still get both in their default form.
TEST_F(console_command, a_command_gets_the_interrupt_signals_in_their_default_form) {
  temporary_file input = *temporary_file::make();
  temporary_file output = *temporary_file::make();
  const command_outcome outcome = with_terminal_given_back([&] {
    return run_filter_command("grep SigIgn /proc/self/status", input.descriptor(),
                              output.descriptor(), output.descriptor())
        .outcome;
  });
  ASSERT_EQ(outcome, command_outcome::ran);
  const std::string status = contents_of(output.descriptor());
  ASSERT_EQ(status.rfind("SigIgn:", 0), 0u) << status;
  // Skips "SigIgn:" and reads the hexadecimal mask, in which signal n is bit n - 1: SIGINT (2) is
  // 0x2 and SIGQUIT (3) is 0x4.
  const unsigned long long ignored = std::stoull(status.substr(7), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGINT - 1)), 0u) << status;
  EXPECT_EQ(ignored & (1ull << (SIGQUIT - 1)), 0u) << status;
  EXPECT_TRUE(screen->taken_over);
  EXPECT_EQ(screen->give_backs, 1);
}

TEST_F(console_command, a_smaller_screen_afterwards_keeps_the_cursor_line_on_it) {
  load({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q"});
  place(16, 0);
  cur().window_row = 20;
  type_at_console("\n");
  screen->largest_mode = 12; // what the terminal offers after the command
  ASSERT_TRUE(run("other_shell \"true\""));
  EXPECT_EQ(ed().terminal.screen_rows, 12);
  EXPECT_EQ(cur().window_row, 10);
  EXPECT_EQ(screen->row_text(10), "q");
}

// Taking the terminal back: when no screen can be set the user is asked on
// standard error whether to try again; "n" or the end of the input ends the
// process with status 3.
class screen_lost : public editing_test {
protected:
  // Replaces the standard input of the whole process, so it is called only inside EXPECT_EXIT,
  // whose child process takes the change with it. Status 9 sets a failure here apart from the
  // expected 3 and 0.
  void answer_with(const std::string& answers) {
    const std::string file = scratch.put_file("answers", answers);
    if (!std::freopen(file.c_str(), "r", stdin)) std::_Exit(9);
  }
  scratch_directory scratch;
};

TEST_F(screen_lost, ends_with_status_three_when_the_user_gives_up) {
  // Only a small 'n' as the first character gives up: "N" and an empty line ask again, "nope..."
  // ends it at the third question, and the last "n" is not read. The anchors in the patterns make
  // the number of questions exact.
  struct case_t {
    std::string answers;
    const char* questions; // what standard error shows
  } cases[] = {
      {"n\n", "^zu: cannot initialise screen, retry: $"},
      {"", "^zu: cannot initialise screen, retry: $"},
      {"y\nno\n", "^(zu: cannot initialise screen, retry: ){2}$"},
      {"N\n\nnope, a long answer " + std::string(200, 'x') + "\nn\n",
       "^(zu: cannot initialise screen, retry: ){3}$"},
  };
  for (const case_t& c : cases) {
    EXPECT_EXIT(
        {
          answer_with(c.answers);
          screen->largest_mode = 9; // no mode of 10 rows or more
          reinit_terminal();
          std::exit(0);
        },
        ::testing::ExitedWithCode(3), c.questions)
        << c.answers;
  }
}

// Exiting from inside reinit_terminal() runs no destructor for the local input, so its file has to
// be removed another way. The child works in the same directory, which the parent then lists; the
// answers file is there too, hence the check for the "zu" prefix.
TEST_F(screen_lost, giving_up_during_a_filter_leaves_no_temporary_file_behind) {
  scoped_current_directory inside(scratch.root());
  EXPECT_EXIT(
      {
        answer_with("n\n");
        screen->largest_mode = 9;
        const std::optional<temporary_file> input = temporary_file::make();
        reinit_terminal();
      },
      ::testing::ExitedWithCode(3), "retry: ");
  for (const auto& entry : std::filesystem::directory_iterator(scratch.root()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("zu")) << entry.path();
}

// The first try is refused, the empty answer asks for another, and the second succeeds. The
// child's screen is out of the parent's sight, so the exit status carries the result.
TEST_F(screen_lost, a_retry_that_succeeds_goes_on_editing) {
  EXPECT_EXIT(
      {
        answer_with("\n");
        ed().terminal.mode_request = 0x0A0A; // one mode asked for per try
        screen->modes_to_refuse = 1;
        reinit_terminal();
        std::exit(screen->taken_over && ed().terminal.screen_rows == 10 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^zu: cannot initialise screen, retry: $");
}

} // namespace
