// External commands on the real editor: the screen given to a command and
// taken back, the wait for Return, failures, restricted mode, and a filter
// interrupted with Ctrl-C.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_session.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// Keys as an xterm sends them, and the shipped configuration's bindings.
constexpr const char* key_down = "\x1b[B";
constexpr const char* run_command = "\x18\x05";  // ^X ^E: other_shell ?
constexpr const char* mark_1 = "\x0b\x02";       // ^K ^B
constexpr const char* mark_2 = "\x0b\x0b";       // ^K ^K
constexpr const char* filter_block = "\x0b\x06"; // ^K ^F: block_filter ?
constexpr const char* key_exit = "\x11";         // ^Q
constexpr const char* key_abort = "\x18\x01";    // ^X ^A: other_abort ?
// A command that was typed in ends with this line and the editor then waits for Return; the empty
// command, which opens a shell, must come back without it.
constexpr const char* return_prompt = "press return to return to zu ...";

// The framework builds a new fixture for each test, so each one starts with its own scratch
// directory. Sessions are locals of the test bodies and are gone before that directory is.
class shell_session : public ::testing::Test {
protected:
  pty_options options_for(const std::string& name) {
    pty_options options;
    options.arguments = {name};
    options.directory = scratch.root().string();
    // Fixed here so that the lines typed by the tests do not depend on the login shell of whoever
    // runs them.
    options.environment["SHELL"] = "/bin/sh";
    return options;
  }
  // Looks at the names directly inside the scratch directory, not in subdirectories. The files the
  // tests put there must not start with "zu", or they would count as left over.
  bool temporary_files_left() {
    for (const auto& entry : fs::directory_iterator(scratch.root()))
      if (entry.path().filename().string().starts_with("zu")) return true;
    return false;
  }
  // The text rows that show lines, from the top of the window.
  static std::vector<std::string> text_rows(const pty_session& session) {
    // Rows holding just "~" or nothing are dropped, so an empty line in the buffer does not show
    // up in the result either. Compare whole lists only for files without empty lines.
    std::vector<std::string> rows;
    for (int row = 3; row < 25; ++row) {
      const std::string text = session.row(row);
      if (text != "~" && !text.empty()) rows.push_back(text);
    }
    return rows;
  }
  // Fits only an unchanged buffer: with changes the editor asks "not written, write: " first and
  // the wait for the exit fails. A failed ASSERT here ends this helper, not the test that called
  // it.
  void leave(pty_session& session) {
    session.send(key_exit);
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_EQ(session.exit_status(), 0);
  }

  scratch_directory scratch;
};

TEST_F(shell_session, a_command_shows_its_output_until_return_and_the_screen_comes_back) {
  scratch.put_file("notes.txt", "first line\nsecond line\n");
  pty_session session(options_for("notes.txt"));
  ASSERT_TRUE(session.wait_for_text("second line")) << session.standard_error();
  session.send(run_command);
  ASSERT_TRUE(session.wait_for_text("command:"));
  session.send("echo hello from the shell\r");
  ASSERT_TRUE(session.wait_for_text(return_prompt));
  EXPECT_TRUE(session.screen_contains("hello from the shell"));
  EXPECT_FALSE(session.on_alternate_screen()) << "the user's own screen while it runs";
  EXPECT_TRUE(session.echo_on());
  session.send("\r");
  // Waits for the redrawn text rather than for the screen switch alone, since the checks below
  // read rows. The first line of the file is on row 4, the second on row 5.
  ASSERT_TRUE(session.wait_until([&] { return session.row(4) == "first line"; })) << session.row(4);
  EXPECT_TRUE(session.on_alternate_screen());
  EXPECT_FALSE(session.echo_on());
  EXPECT_EQ(session.row(5), "second line");
  EXPECT_EQ(session.row(0).rfind("notes.txt", 0), 0u) << session.row(0);
  leave(session);
}

// The terminal is given back at the end as it was found at the start, even
// when a command left it in another state.
TEST_F(shell_session, a_command_that_leaves_the_terminal_raw_does_not_spoil_the_exit) {
  scratch.put_file("notes.txt", "kept\n");
  pty_session session(options_for("notes.txt"));
  ASSERT_TRUE(session.wait_for_text("kept"));
  session.send(run_command);
  ASSERT_TRUE(session.wait_for_text("command:"));
  // Turns off echo and line-wise input on the terminal that the editor shares, and leaves them off
  // when the command ends.
  session.send("stty raw -echo\r");
  ASSERT_TRUE(session.wait_for_text(return_prompt));
  session.send("\r");
  ASSERT_TRUE(session.wait_until([&] { return session.on_alternate_screen(); }));
  // Shows that keys still arrive after the raw state, and changes the buffer so that the exit has
  // to go through its question.
  session.send("typed ");
  ASSERT_TRUE(session.wait_for_text("typed kept"));
  session.send(key_exit);
  ASSERT_TRUE(session.wait_for_text("not written, write: "));
  session.send("\x1b[C\r"); // "no"
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(session.exit_status(), 0);
  EXPECT_TRUE(session.echo_on());
  EXPECT_TRUE(session.canonical_input());
}

TEST_F(shell_session, an_empty_command_is_a_shell_of_its_own_and_needs_no_return) {
  scratch.put_file("notes.txt", "kept\n");
  pty_session session(options_for("notes.txt"));
  ASSERT_TRUE(session.wait_for_text("kept"));
  session.send(run_command);
  ASSERT_TRUE(session.wait_for_text("command:"));
  session.send("\r");
  // Until the alternate screen is left, the next line could be taken as keys by the editor instead
  // of by the shell.
  ASSERT_TRUE(session.wait_until([&] { return !session.on_alternate_screen(); }));
  session.send("echo typed in the shell > inside.txt; exit\r");
  // The file exists as soon as the shell opens it for the redirection, before echo has written to
  // it. The returned screen shows that the shell has ended, so the content checked below is
  // complete.
  ASSERT_TRUE(session.wait_until([&] {
    return fs::exists(scratch.root() / "inside.txt") && session.on_alternate_screen() &&
           session.row(4) == "kept";
  })) << session.row(4);
  EXPECT_FALSE(session.screen_contains(return_prompt));
  EXPECT_EQ(scratch.file_bytes("inside.txt"), "typed in the shell\n");
  leave(session);
}

TEST_F(shell_session, a_command_that_cannot_run_is_a_failure_shown_on_the_redrawn_screen) {
  scratch.put_file("notes.txt", "kept\n");
  pty_session session(options_for("notes.txt"));
  ASSERT_TRUE(session.wait_for_text("kept"));
  session.send(run_command);
  ASSERT_TRUE(session.wait_for_text("command:"));
  session.send("zu_no_such_command_here\r");
  // The shell itself starts and reports the unknown name, so the wait for Return comes here too;
  // the failure is looked for after it, on the redrawn screen.
  ASSERT_TRUE(session.wait_for_text(return_prompt));
  session.send("\r");
  ASSERT_TRUE(session.wait_for_text("command failure"));
  EXPECT_EQ(session.row(2), "command failure");
  EXPECT_EQ(session.row(4), "kept");
  leave(session);
}

TEST_F(shell_session, a_restricted_editor_runs_nothing) {
  scratch.put_file("notes.txt", "kept\n");
  pty_options options = options_for("notes.txt");
  options.arguments.insert(options.arguments.begin(), "-r");
  pty_session session(options);
  ASSERT_TRUE(session.wait_for_text("kept"));
  session.send(run_command);
  // Restricted mode still asks for the command; the refusal comes once the line is entered.
  ASSERT_TRUE(session.wait_for_text("command:"));
  session.send("echo ran > ran.txt\r");
  ASSERT_TRUE(session.wait_for_text("can't run command from restricted editor"));
  EXPECT_TRUE(session.on_alternate_screen());
  EXPECT_FALSE(fs::exists(scratch.root() / "ran.txt"));
  leave(session);
}

TEST_F(shell_session, ctrl_c_stops_a_hanging_filter_and_the_block_stays) {
  scratch.put_file("list.txt", "pear\napple\nfig\n");
  pty_session session(options_for("list.txt"));
  ASSERT_TRUE(session.wait_for_text("fig"));
  // Marks from the start of "pear" to the start of "fig", so the block is the first two lines. The
  // std::string is needed because two character pointers cannot be added.
  session.send(std::string(mark_1) + key_down + key_down + mark_2 + filter_block);
  ASSERT_TRUE(session.wait_for_text("command:"));
  // Sleeps far longer than the five seconds allowed below, so "aborted" cannot come from the
  // command ending by itself.
  session.send("sleep 30\r");
  ASSERT_TRUE(session.wait_until([&] { return !session.on_alternate_screen(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the command is under way
  session.send("\x03");
  ASSERT_TRUE(session.wait_for_text("aborted", std::chrono::seconds(5)));
  EXPECT_FALSE(session.exited()) << "the editor goes on";
  // Had the filter's empty output replaced the block, only "fig" would be left.
  EXPECT_EQ(text_rows(session), (std::vector<std::string>{"pear", "apple", "fig", "^"}));
  EXPECT_FALSE(temporary_files_left());
  session.send(key_abort);
  ASSERT_TRUE(session.wait_for_text("sure: "));
  session.send("\r");
  ASSERT_TRUE(session.wait_for_exit());
  // Leaving by abort gives 1, where the ordinary exit gives 0 even when the changes are declined.
  EXPECT_EQ(session.exit_status(), 1);
  EXPECT_EQ(scratch.file_bytes("list.txt"), "pear\napple\nfig\n");
}

TEST_F(shell_session, a_filtered_buffer_is_offered_for_writing_on_exit) {
  scratch.put_file("list.txt", "pear\napple\nfig\n");
  pty_session session(options_for("list.txt"));
  ASSERT_TRUE(session.wait_for_text("fig"));
  session.send(std::string(mark_1) + key_down + key_down + mark_2 + filter_block);
  ASSERT_TRUE(session.wait_for_text("command:"));
  session.send("LC_ALL=C sort\r");
  ASSERT_TRUE(session.wait_until([&] {
    // Sorting the whole file would give apple, fig, pear. "fig" staying last shows that only the
    // marked lines went through the filter.
    return text_rows(session) == std::vector<std::string>{"apple", "pear", "fig", "^"};
  })) << session.row(6);
  session.send(key_exit);
  // No text was typed into the buffer: the filter's replacement alone counts as a change.
  ASSERT_TRUE(session.wait_for_text("not written, write: "));
  session.send("\r"); // "yes"
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(session.exit_status(), 0);
  EXPECT_EQ(scratch.file_bytes("list.txt"), "apple\npear\nfig\n");
  EXPECT_FALSE(temporary_files_left());
}

} // namespace
