// The real editor on a pseudo-terminal: taking the screen and giving it back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "e2e/pty_session.h"
#include "support/scratch_directory.h"

namespace {

// Start of the message the editor shows on row 2 once it is up. The tests that name no file, or
// wait for this text, use it as the sign that keys and signals can be sent.
constexpr const char* banner = "Zuvo Editor for";
// The same byte is XON to a terminal driver, which swallows it while output flow control is on, so
// it ends the editor only if the editor has turned that off.
constexpr const char* leave = "\x11"; // ^Q, bound to leaving by the shipped configuration

// Meant for after the editor's exit. The first check keeps the others from passing for an editor
// that never took the screen, since a terminal left untouched also has echo, line input and a
// visible cursor.
void expect_terminal_given_back(const pty_session& session, const char* what) {
  EXPECT_TRUE(session.was_on_alternate_screen()) << what;
  EXPECT_FALSE(session.on_alternate_screen()) << what;
  EXPECT_TRUE(session.echo_on()) << what;
  EXPECT_TRUE(session.canonical_input()) << what;
  EXPECT_TRUE(session.cursor_visible()) << what;
}

struct size_case {
  const char* what;
  uint16_t rows, columns;
  // A count, while rows of the session are numbered from 0: with 10 rows drawn the last is row 9.
  int screen_rows; // rows the editor draws on
};

TEST(startup, good_terminals_start_and_end_cleanly) {
  const size_case cases[] = {
      {"80x10", 10, 80, 10},
      {"80x60", 60, 80, 60},
      {"100x70 is used whole", 70, 100, 70},
      {"400x120 is used whole", 120, 400, 120},
  };
  for (const size_case& c : cases) {
    pty_options options;
    options.rows = c.rows;
    options.columns = c.columns;
    options.arguments = {"first.txt", "second.txt"};
    pty_session session(options);
    ASSERT_TRUE(session.wait_for_text(banner)) << c.what << "\n" << session.standard_error();
    EXPECT_TRUE(session.on_alternate_screen()) << c.what;
    EXPECT_FALSE(session.echo_on()) << c.what;
    // Row 2 is the message line below the two status lines, and the banner must start in its first
    // column.
    EXPECT_EQ(session.row(2).rfind(banner, 0), 0u) << c.what << ": " << session.row(2);
    // The last row must hold something, which shows that the editor took the height of the
    // terminal and did not stop at a fixed 25 rows.
    EXPECT_NE(session.row(c.screen_rows - 1), "") << c.what;
    for (int row = 0; row < c.rows; ++row) {
      std::string text = session.row(row);
      if (row >= c.screen_rows) {
        EXPECT_EQ(text, "") << c.what << " row " << row;
      }
    }
    session.send(leave);
    ASSERT_TRUE(session.wait_for_exit()) << c.what;
    EXPECT_EQ(session.exit_status(), 0) << c.what;
    EXPECT_EQ(session.standard_error(), "") << c.what;
    expect_terminal_given_back(session, c.what);
  }
}

// On a terminal of 43 rows the editor draws rows 0 to 24 and leaves row 25, the first one beyond
// its screen, blank.
TEST(startup, t_asks_for_25_rows) {
  pty_options options;
  options.rows = 43;
  options.arguments = {"-t"};
  pty_session session(options);
  ASSERT_TRUE(session.wait_for_text(banner));
  EXPECT_NE(session.row(24), "");
  EXPECT_EQ(session.row(25), "");
  session.send(leave);
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(session.exit_status(), 0);
}

struct refusal_case {
  const char* what;
  std::vector<std::string> arguments;
  uint16_t rows, columns;
  std::map<std::string, std::string> environment;
  // The whole of standard error, newline included, because it is compared for equality and not
  // searched.
  const char* message;
};

// Size, terminal type and options are each refused with the same status. -t does not lift the
// minimum height: on 9 rows it gets the same message as without it.
TEST(startup, refusals_end_with_status_2_before_the_screen_is_touched) {
  // clang-format off
  const refusal_case cases[] = {
      {"79 columns", {}, 25, 79, {}, "zu: unable to initialise screen: terminal of 79 columns and 25 rows, too small (at least 80 columns and 10 rows)\n"},
      {"9 rows", {}, 9, 80, {}, "zu: unable to initialise screen: terminal of 80 columns and 9 rows, too small (at least 80 columns and 10 rows)\n"},
      {"-t on 9 rows", {"-t"}, 9, 80, {}, "zu: unable to initialise screen: terminal of 80 columns and 9 rows, too small (at least 80 columns and 10 rows)\n"},
      {"unknown terminal type", {}, 25, 80, {{"TERM", "no-such-terminal"}}, "zu: unable to initialise screen: terminal type no-such-terminal unknown\n"},
      {"TERM empty", {}, 25, 80, {{"TERM", ""}}, "zu: unable to initialise screen: TERM is not set\n"},
      {"no cursor addressing", {}, 25, 80, {{"TERM", "dumb"}}, "zu: unable to initialise screen: terminal type dumb has no cursor addressing\n"},
      {"bad option", {"-x"}, 25, 80, {}, "usage: zu [-lrt] {filename}\n"},
      {"bad option after a file", {"a.txt", "-l", "-q"}, 25, 80, {}, "usage: zu [-lrt] {filename}\n"},
  };
  // clang-format on
  for (const refusal_case& c : cases) {
    pty_options options;
    options.arguments = c.arguments;
    options.rows = c.rows;
    options.columns = c.columns;
    options.environment = c.environment;
    pty_session session(options);
    ASSERT_TRUE(session.wait_for_exit()) << c.what;
    EXPECT_EQ(session.exit_status(), 2) << c.what;
    EXPECT_EQ(session.standard_error(), c.message) << c.what;
    EXPECT_EQ(session.output(), "") << c.what; // nothing on standard output or the screen
    // Asks whether the alternate screen was ever entered, not whether it is showing now, so
    // entering and leaving it again would fail too.
    EXPECT_FALSE(session.was_on_alternate_screen()) << c.what;
    EXPECT_TRUE(session.echo_on()) << c.what;
  }
}

TEST(startup, a_fatal_signal_still_gives_the_terminal_back) {
  struct fatal_case {
    int signal_number;
    bool sanitizer_may_report; // a sanitizer build reports SIGSEGV and exits with a status
  };
  const fatal_case cases[] = {{SIGABRT, false}, {SIGSEGV, true}};
  for (const fatal_case& c : cases) {
    pty_session session(pty_options{});
    ASSERT_TRUE(session.wait_for_text(banner));
    session.signal(c.signal_number);
    ASSERT_TRUE(session.wait_for_exit()) << c.signal_number;
    // A positive exit status after SIGSEGV is taken as the sanitizer's report, and the check of
    // the signal is dropped. SIGABRT has no such way out: the process must end by that signal. The
    // terminal is checked in both cases.
    bool reported = c.sanitizer_may_report && session.exit_status() > 0;
    if (!reported) {
      EXPECT_EQ(session.terminating_signal(), c.signal_number);
    }
    expect_terminal_given_back(session, strsignal(c.signal_number));
  }
}

// A hang-up or a termination request saves every modified buffer to a new
// file of its own, gives the terminal back and ends with status 4.
TEST(startup, hang_up_and_termination_save_the_changes) {
  for (const int signal_number : {SIGHUP, SIGTERM}) {
    scratch_directory scratch;
    scratch.put_file("notes.txt", "first\n");
    // Takes the first name a save would use, so the editor has to move on to notes.txt.save.1 and
    // leave this file as it is.
    scratch.put_file("notes.txt.save", "an earlier save\n");
    pty_options options;
    options.directory = scratch.root().string();
    options.environment = {{"HOME", scratch.path("home")}};
    pty_session session(options);
    ASSERT_TRUE(session.wait_for_text(banner)) << session.standard_error();
    session.send("scratch text"); // the first buffer has no file
    // Each wait proves that the keys before it were handled. Without them the signal could arrive
    // while a buffer is still unchanged, and there would be nothing to save.
    ASSERT_TRUE(session.wait_for_text("scratch text"));
    session.send("\x18\x06notes.txt\r"); // ^X ^F: a buffer for the file, read and selected
    ASSERT_TRUE(session.wait_for_text("first"));
    session.send("new ");
    ASSERT_TRUE(session.wait_for_text("new first"));

    session.signal(signal_number);
    ASSERT_TRUE(session.wait_for_exit()) << strsignal(signal_number);
    EXPECT_EQ(session.exit_status(), 4) << strsignal(signal_number);
    expect_terminal_given_back(session, strsignal(signal_number));
    EXPECT_EQ(scratch.file_bytes("notes.txt.save.1"), "new first\n");
    // The buffer without a file is saved as zu.save in the working directory. No Enter was typed,
    // yet the saved line ends in a newline.
    EXPECT_EQ(scratch.file_bytes("zu.save"), "scratch text\n");
    EXPECT_EQ(scratch.file_bytes("notes.txt"), "first\n");
    EXPECT_EQ(scratch.file_bytes("notes.txt.save"), "an earlier save\n");
    for (const char* name : {"notes.txt.save.1", "zu.save"}) {
      struct stat status {};
      ASSERT_EQ(stat(scratch.path(name).c_str(), &status), 0) << name;
      // The mask leaves only the permission bits: the saved text may be read and written by its
      // owner and by nobody else.
      EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
    }
    // The user has to learn where the changes went, so both names must be on standard error.
    const std::string& said = session.standard_error();
    EXPECT_NE(said.find("notes.txt.save.1"), std::string::npos) << said;
    EXPECT_NE(said.find("zu.save"), std::string::npos) << said;
  }
}

// The terminal gone, whether its hang-up is ignored (as under nohup, where
// only the failing read tells) or not: the changes are saved all the same.
TEST(startup, a_terminal_that_goes_away_saves_the_changes) {
  for (const bool hang_up_ignored : {true, false}) {
    scratch_directory scratch;
    scratch.put_file("notes.txt", "first\n");
    pty_options options;
    options.arguments = {"notes.txt"};
    options.directory = scratch.root().string();
    // With SIGHUP ignored the signal cannot end the editor, which must then notice the loss when
    // reading from the terminal fails.
    if (hang_up_ignored) options.ignored_signals = {SIGHUP};
    pty_session session(options);
    ASSERT_TRUE(session.wait_for_text("first")) << session.standard_error();
    session.send("new ");
    ASSERT_TRUE(session.wait_for_text("new first"));
    session.hang_up();
    ASSERT_TRUE(session.wait_for_exit()) << hang_up_ignored;
    EXPECT_EQ(session.exit_status(), 4) << hang_up_ignored;
    // No earlier save exists here, so the name has no number, unlike in the test above.
    EXPECT_EQ(scratch.file_bytes("notes.txt.save"), "new first\n") << hang_up_ignored;
    EXPECT_EQ(scratch.file_bytes("notes.txt"), "first\n") << hang_up_ignored;
  }
}

TEST(startup, a_signal_ignored_at_start_leaves_the_editor_running_on_its_screen) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) {
    pty_options options;
    options.ignored_signals = {signal_number};
    pty_session session(options);
    ASSERT_TRUE(session.wait_for_text(banner)) << signal_number;
    session.signal(signal_number);
    // Success here is the wait running out: for 300 ms the editor must not leave its screen.
    EXPECT_FALSE(session.wait_until([&] { return !session.on_alternate_screen(); },
                                    std::chrono::milliseconds(300)))
        << strsignal(signal_number);
    EXPECT_FALSE(session.echo_on()) << strsignal(signal_number);
    session.send(leave);
    ASSERT_TRUE(session.wait_for_exit()) << signal_number;
    // Status 0 shows that ^Q ended the editor and not a late reaction to the signal, which would
    // give another status.
    EXPECT_EQ(session.exit_status(), 0) << signal_number;
    expect_terminal_given_back(session, strsignal(signal_number));
  }
}

TEST(startup, sigint_does_not_end_the_editor) {
  pty_session session(pty_options{});
  ASSERT_TRUE(session.wait_for_text(banner));
  session.signal(SIGINT);
  // SIGINT is tried both ways, sent to the process above and typed here. A terminal still turning
  // Ctrl-C into a signal would raise it again.
  session.send("\x03"); // Ctrl-C is an ordinary key
  EXPECT_FALSE(
      session.wait_until([&] { return session.exited(); }, std::chrono::milliseconds(300)));
  session.send(leave);
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(session.exit_status(), 0);
}

// A listed file whose name has a blank: entering its line opens that file,
// and saving writes it, not a file named by the part before the blank.
TEST(startup, a_listed_name_with_a_blank_opens_and_saves_that_file) {
  scratch_directory scratch;
  scratch.put_file("a b.txt", "spaced\n");
  scratch.put_file("c.txt", "plain\n");
  pty_options options;
  options.directory = scratch.root().string();
  // With two names the editor starts on a list of files. The cursor is on the first line, so F7
  // enters "a b.txt".
  options.arguments = {"a b.txt", "c.txt"};
  pty_session session(options);
  ASSERT_TRUE(session.wait_for_text("a b.txt")) << session.standard_error();
  session.send("\x1b[18~"); // F7: into the virtual fold under the cursor
  ASSERT_TRUE(session.wait_for_text("spaced")) << session.row(3);
  session.send("more \x13"); // typed, then ^S
  // Polls the disk, since the save happens some time after the key is sent. The cursor starts at
  // the beginning of the line, so "more " lands before "spaced".
  ASSERT_TRUE(session.wait_until([&] { return scratch.file_bytes("a b.txt") == "more spaced\n"; }));
  EXPECT_FALSE(std::filesystem::exists(scratch.path("a")));
  session.send("\x11"); // ^Q
  ASSERT_TRUE(session.wait_for_exit());
}

} // namespace
