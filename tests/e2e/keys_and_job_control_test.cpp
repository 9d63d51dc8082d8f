// Keys and job control on the real editor: Alt-S from an xterm whichever way
// its meta key is set, UTF-8 typed and shown, a stop and a continue.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/pty_session.h"
#include "support/scratch_directory.h"

namespace {

constexpr std::string_view meta_sends_escape_on = "\x1b[?1036h";
constexpr std::string_view meta_sends_escape_off = "\x1b[?1036l";
constexpr const char* leave = "\x11"; // ^Q

class keys_session : public ::testing::Test {
protected:
  pty_options options_for(const std::string& name, const std::string& terminal = "xterm") {
    pty_options options;
    options.arguments = {name};
    options.directory = scratch.root().string();
    options.environment["TERM"] = terminal;
    return options;
  }
  scratch_directory scratch;
};

// An xterm left in its default eight-bit meta mode would send Alt-S as "ó":
// the editor asks for "meta sends escape", after which both settings of the
// xterm send ESC s, which is Alt-S.
TEST_F(keys_session, alt_s_from_an_xterm_in_either_meta_mode_is_alt_s) {
  scratch.put_file("notes.txt", "text\n");
  pty_session session(options_for("notes.txt"));
  ASSERT_TRUE(session.wait_for_text("text")) << session.standard_error();
  EXPECT_NE(session.output().find(meta_sends_escape_on), std::string::npos);
  session.send("\x1bs");
  ASSERT_TRUE(session.wait_for_text("search for:"));
  session.send("\x1b"); // Esc: the question is cancelled
  ASSERT_TRUE(session.wait_for_text("aborted"));
  session.send(leave);
  ASSERT_TRUE(session.wait_for_exit());
  const std::size_t off = session.output().rfind(meta_sends_escape_off);
  ASSERT_NE(off, std::string::npos);
  EXPECT_GT(off, session.output().rfind(meta_sends_escape_on));
}

TEST_F(keys_session, a_terminal_that_is_no_xterm_is_not_asked_for_meta_escapes) {
  scratch.put_file("notes.txt", "text\n");
  pty_session session(options_for("notes.txt", "linux"));
  ASSERT_TRUE(session.wait_for_text("text")) << session.standard_error();
  session.send(leave);
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(session.output().find("\x1b[?1036"), std::string::npos);
}

TEST_F(keys_session, utf8_is_typed_shown_and_written_byte_for_byte) {
  scratch.put_file("notes.txt", "caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87\n");
  pty_session session(options_for("notes.txt"));
  ASSERT_TRUE(session.wait_for_text("café 中文")) << session.standard_error();
  session.send("\x1b[F"); // End
  session.send(" \xce\xb1\xe2\x86\x92");
  ASSERT_TRUE(session.wait_for_text("café 中文 α→"));
  EXPECT_EQ(session.row(0).substr(session.row(0).rfind(' ') + 1), "13"); // display column 12
  session.send("\x13");                                                  // ^S
  session.send(leave);
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(scratch.file_bytes("notes.txt"),
            "caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 \xce\xb1\xe2\x86\x92\n");
}

// The editor runs here as the leader of its own session: its process group is
// orphaned, so the system does not stop it. It must still give the terminal
// back on SIGTSTP and take it again, redrawn, as after a continue.
TEST_F(keys_session, a_stop_gives_the_terminal_back_and_it_is_taken_again) {
  scratch.put_file("notes.txt", "text\n");
  pty_session session(options_for("notes.txt"));
  ASSERT_TRUE(session.wait_for_text("text")) << session.standard_error();
  std::size_t before = session.output().size();
  auto after = [&](std::string_view bytes) { return session.output().find(bytes, before); };
  constexpr std::string_view leave_screen = "\x1b[?1049l", take_screen = "\x1b[?1049h";
  session.signal(SIGTSTP);
  ASSERT_TRUE(session.wait_until([&] { return after(take_screen) != std::string::npos; }));
  ASSERT_NE(after(leave_screen), std::string::npos);
  EXPECT_LT(after(leave_screen), after(take_screen));

  // A continue alone (after a stop by SIGSTOP, say) takes the screen again
  // and draws it anew.
  before = session.output().size();
  session.signal(SIGCONT);
  ASSERT_TRUE(session.wait_until([&] { return after(take_screen) != std::string::npos; }));
  ASSERT_TRUE(session.wait_for_text("text"));
  EXPECT_TRUE(session.on_alternate_screen());
  EXPECT_FALSE(session.echo_on());
  session.send("more ");
  ASSERT_TRUE(session.wait_for_text("more text"));
  session.send(leave);
  ASSERT_TRUE(session.wait_for_text("not written, write:"));
  session.send("\x1b[C\r"); // no
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(session.exit_status(), 0);
}

} // namespace
