// The session ending under the editor while it cannot take a key: blocked
// writing to a terminal that does not read, or running a filter. The changes
// are saved within moments all the same, as they stood before the filter.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "e2e/pty_session.h"
#include "support/scratch_directory.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* banner = "Zuvo Editor for";
constexpr auto prompt_time = 3s; // far more than the save needs, far less than "never"

pty_options options_in(const scratch_directory& scratch, std::vector<std::string> arguments) {
  pty_options options;
  options.directory = scratch.root().string();
  options.environment = {{"HOME", scratch.path("home")}, {"SHELL", "/bin/sh"}};
  options.arguments = std::move(arguments);
  return options;
}

// Screens full of text, redrawn again and again while nobody reads them, fill
// the terminal's buffer: the editor blocks in its write. SIGTERM still ends it.
TEST(session_end, a_termination_while_the_terminal_does_not_read_still_saves) {
  scratch_directory scratch;
  std::string text;
  for (int k = 0; k < 80; ++k) text += std::string(190, char('a' + k % 26)) + "\n";
  scratch.put_file("wide.txt", text);
  pty_options options = options_in(scratch, {"wide.txt"});
  options.rows = 60;
  options.columns = 200;
  pty_session session(options);
  ASSERT_TRUE(session.wait_for_text(banner)) << session.standard_error();
  session.send("typed ");
  ASSERT_TRUE(session.wait_for_text("typed "));
  for (int batch = 0; batch < 40; ++batch) { // ^L: every cell sent again
    session.send("\x0c\x0c");
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(300ms);
  session.signal(SIGTERM);
  ASSERT_TRUE(session.wait_for_exit_unread(prompt_time)) << "still blocked";
  EXPECT_EQ(session.exit_status(), 4);
  EXPECT_EQ(scratch.file_bytes("wide.txt.save"), "typed " + text);
  EXPECT_EQ(scratch.file_bytes("wide.txt"), text);
}

// A hang-up or termination while a filter or a shell command runs: the
// command's process group is stopped, the buffer is saved as it was before
// the command, and nothing says otherwise.
TEST(session_end, a_hang_up_during_a_command_stops_it_and_saves_the_buffer) {
  struct case_t {
    const char* what;
    const char* keys; // up to the command's prompt
    int signal_number;
  } cases[] = {
      {"filter", "\x0b\x02\x1b[B\x1b[B\x0b\x0b\x0b\x06", SIGHUP}, // ^K ^B, Down, Down, ^K ^K, ^K ^F
      {"filter", "\x0b\x02\x1b[B\x1b[B\x0b\x0b\x0b\x06", SIGTERM},
      {"shell command", "\x18\x05", SIGHUP}, // ^X ^E
  };
  for (const case_t& c : cases) {
    scratch_directory scratch;
    scratch.put_file("fruit.txt", "pear\napple\nfig\n");
    pty_session session(options_in(scratch, {"fruit.txt"}));
    ASSERT_TRUE(session.wait_for_text("pear")) << session.standard_error();
    session.send("ripe ");
    ASSERT_TRUE(session.wait_for_text("ripe pear"));
    session.send(c.keys);
    ASSERT_TRUE(session.wait_for_text("command:")) << c.what;
    session.send("echo $$ >pid.txt; sleep 20 & wait\r");
    ASSERT_TRUE(session.wait_until([&] { return scratch.file_bytes("pid.txt").size() > 1; }));
    const pid_t command = std::stoi(scratch.file_bytes("pid.txt"));
    std::this_thread::sleep_for(100ms);
    session.signal(c.signal_number);
    ASSERT_TRUE(session.wait_for_exit(prompt_time)) << c.what << " " << strsignal(c.signal_number);
    EXPECT_EQ(session.exit_status(), 4) << c.what;
    EXPECT_EQ(scratch.file_bytes("fruit.txt.save"), "ripe pear\napple\nfig\n") << c.what;
    EXPECT_EQ(kill(command, 0), -1) << c.what << ": the command is stopped";
    EXPECT_EQ(errno, ESRCH) << c.what;
    const std::string& said = session.standard_error();
    EXPECT_NE(said.find("unsaved changes written to fruit.txt.save"), std::string::npos) << said;
    EXPECT_EQ(said.find("lost"), std::string::npos) << said;
  }
}

// The names said on standard error never reach the terminal raw.
TEST(session_end, names_on_standard_error_have_their_controls_escaped) {
  scratch_directory scratch;
  const std::string name = "e\x1b[2Jx.txt";
  scratch.put_file(name, "text\n");
  pty_session session(options_in(scratch, {name}));
  ASSERT_TRUE(session.wait_for_text("text")) << session.standard_error();
  session.send("more ");
  ASSERT_TRUE(session.wait_for_text("more text"));
  session.signal(SIGTERM);
  ASSERT_TRUE(session.wait_for_exit(prompt_time));
  EXPECT_EQ(scratch.file_bytes(name + ".save"), "more text\n");
  const std::string& said = session.standard_error();
  EXPECT_NE(said.find("written to e\\x1b[2Jx.txt.save"), std::string::npos) << said;
  EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
}

} // namespace
