// Whole workflows on the real editor with the shipped configuration: open a
// folded file, edit it, save it and leave, then look at what is on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/pty_session.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// Keys as an xterm sends them.
constexpr const char* key_down = "\x1b[B";
constexpr const char* key_end = "\x1b[F";
constexpr const char* key_right = "\x1b[C";
constexpr const char* key_save = "\x13"; // ^S
constexpr const char* key_exit = "\x11"; // ^Q

class editing_session : public ::testing::Test {
protected:
  void write_file(const std::string& name, const std::string& bytes) {
    scratch.put_file(name, bytes);
  }
  std::string read_file(const std::string& name) { return scratch.file_bytes(name); }
  pty_options options_for(const std::string& name) {
    pty_options options;
    options.arguments = {name};
    options.directory = scratch.root().string();
    return options;
  }

  scratch_directory scratch;
  const fs::path& directory = scratch.root();
};

const std::string folded_python = "import sys\n"
                                  "#...Shelpers:0:\n"
                                  "def helper():\n"
                                  "    return 1\n"
                                  "#...e\n"
                                  "print(helper())\n";

TEST_F(editing_session, a_folded_file_is_shown_edited_saved_with_a_backup_and_left) {
  write_file("tool.py", folded_python);
  pty_session session(options_for("tool.py"));
  ASSERT_TRUE(session.wait_for_text("{{{ helpers")) << session.standard_error();
  EXPECT_EQ(session.row(4), "import sys");
  EXPECT_EQ(session.row(5), "{{{ helpers");
  EXPECT_EQ(session.row(8), "}}}");

  // Down passes over the open fold as one line; type at the end of the last line.
  session.send(std::string(key_down) + key_down + key_end + "  # checked");
  ASSERT_TRUE(session.wait_for_text("print(helper())  # checked"));
  session.send(key_save);
  session.send(key_exit);
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(session.exit_status(), 0);

  EXPECT_EQ(read_file("tool.py"), "import sys\n"
                                  "#...Shelpers:0:\n"
                                  "def helper():\n"
                                  "    return 1\n"
                                  "#...e\n"
                                  "print(helper())  # checked\n");
  EXPECT_EQ(read_file("tool.py.bak"), folded_python);
}

TEST_F(editing_session, leaving_a_changed_buffer_asks_and_no_keeps_the_file) {
  write_file("notes.txt", "first\n");
  pty_session session(options_for("notes.txt"));
  ASSERT_TRUE(session.wait_for_text("first"));
  session.send("new ");
  ASSERT_TRUE(session.wait_for_text("new first"));
  session.send(key_exit);
  ASSERT_TRUE(session.wait_for_text("not written, write: "));
  session.send(std::string(key_right) + "\r"); // "no"
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(session.exit_status(), 0);
  EXPECT_EQ(read_file("notes.txt"), "first\n");
  EXPECT_FALSE(fs::exists(directory / "notes.txt.bak"));
}

// Pasted lines keep their own indentation where typed ones are autoindented.
TEST_F(editing_session, pasted_lines_are_not_indented_again) {
  write_file("paste.c", "");
  pty_session session(options_for("paste.c"));
  ASSERT_TRUE(session.wait_for_text("paste.c"));
  session.send("\x1b[200~  if (x)\r    y = 1;\r\x1b[201~");
  session.send("  z\rw");
  ASSERT_TRUE(session.wait_for_text("  w"));
  session.send(key_save);
  session.send(key_exit);
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(read_file("paste.c"), "  if (x)\n    y = 1;\n  z\n  w\n");
}

// A paste is shown once it has been typed, without waiting for another key:
// its closing bracket holds no key, so nothing else ends the held-back output.
TEST_F(editing_session, a_paste_shows_at_once) {
  write_file("paste.txt", "");
  pty_session session(options_for("paste.txt"));
  ASSERT_TRUE(session.wait_for_text("paste.txt"));
  session.send("\x1b[200~pasted text\x1b[201~");
  EXPECT_TRUE(session.wait_for_text("pasted text"));
  session.send(key_save);
  session.send(key_exit);
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(read_file("paste.txt"), "pasted text\n");
}

// A terminal that shrinks drops rows; when it grows back the editor paints
// them again, without a key being pressed.
TEST_F(editing_session, the_screen_is_painted_again_after_the_terminal_is_resized) {
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + "\n";
  write_file("lines.txt", text);
  pty_session session(options_for("lines.txt"));
  ASSERT_TRUE(session.wait_for_text("line 20"));
  session.resize(8, 80);
  session.resize(25, 80);
  EXPECT_TRUE(session.wait_until([&] { return session.row(23) == "line 20"; })) << session.row(23);
  EXPECT_EQ(session.row(4), "line 1");
  EXPECT_EQ(session.row(0).rfind("lines.txt", 0), 0u) << session.row(0);
  session.send(key_exit);
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(session.exit_status(), 0);
}

// Ctrl-Z reaches the editor as a key, not as the terminal's stop signal.
TEST_F(editing_session, ctrl_z_undoes_and_alt_z_redoes_on_a_real_terminal) {
  write_file("notes.txt", "first\n");
  pty_session session(options_for("notes.txt"));
  ASSERT_TRUE(session.wait_for_text("first"));
  session.send(std::string(key_end) + " and more");
  ASSERT_TRUE(session.wait_for_text("first and more"));
  session.send("\x1a"); // ^Z
  EXPECT_TRUE(session.wait_until([&] { return session.row(4) == "first"; })) << session.row(4);
  session.send("\x1bz"); // Alt-Z, as the meta key sends it
  ASSERT_TRUE(session.wait_for_text("first and more"));
  session.send(key_save);
  session.send(key_exit);
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(read_file("notes.txt"), "first and more\n");
}

} // namespace

namespace {

// Keys typed ahead are handled before the screen is sent: the picture of each
// step in between never goes out, only the last one (and, in a run longer
// than the hold time, a picture now and then to show progress).
TEST_F(editing_session, keys_typed_ahead_send_only_the_last_screen) {
  std::string text;
  for (int k = 1; k <= 2000; ++k) text += "line number " + std::to_string(k) + "\n";
  write_file("long.txt", text);
  pty_session session(options_for("long.txt"));
  ASSERT_TRUE(session.wait_for_text("line number 20")) << session.standard_error();
  const size_t opened = session.output().size();
  std::string downs;
  for (int k = 0; k < 600; ++k) downs += key_down;
  session.send(downs);
  ASSERT_TRUE(session.wait_until([&] { return session.row(0).find("601") != std::string::npos; }));
  ASSERT_TRUE(session.wait_for_text("line number 602"));
  EXPECT_EQ(session.row(session.cursor().row), "line number 601");
  // One screen is about a kilobyte here; a screen per key would be 600 of them.
  EXPECT_LT(session.output().size() - opened, 8000u);
  session.send(key_exit);
  ASSERT_TRUE(session.wait_for_exit());
}

// A file of 1,000,000 lines opens, goes to its last line, is searched to its
// end and saved with the edit, byte for byte otherwise.
TEST_F(editing_session, a_file_of_a_million_lines_is_gone_through_searched_and_saved) {
  std::string text;
  text.reserve(14 << 20);
  for (int k = 1; k <= 1000000; ++k) text += "line " + std::to_string(k) + "\n";
  write_file("big.txt", text);
  pty_session session(options_for("big.txt"));
  ASSERT_TRUE(session.wait_for_text("line 2", std::chrono::seconds(60))) << session.standard_error();
  session.send("\x07" "1000000\r"); // line_goto
  ASSERT_TRUE(session.wait_for_text("line 1000000", std::chrono::seconds(60)));
  EXPECT_NE(session.row(0).find("1000000"), std::string::npos) << session.row(0);
  session.send("\x07" "1\r" "\x06" "zqxj\r"); // searched from the first line to the end
  ASSERT_TRUE(session.wait_for_text("not found", std::chrono::seconds(60)));
  session.send("\x07" "999999\r");
  ASSERT_TRUE(session.wait_until([&] { return session.row(0).find("999999") != std::string::npos; },
                                 std::chrono::seconds(60)));
  session.send(std::string(key_end) + " seen");
  ASSERT_TRUE(session.wait_for_text("line 999999 seen", std::chrono::seconds(60)));
  session.send(key_save);
  session.send(key_exit);
  ASSERT_TRUE(session.wait_for_exit(std::chrono::seconds(60)));
  EXPECT_EQ(session.exit_status(), 0);
  const std::size_t at = text.find("line 999999\n");
  text.insert(at + 11, " seen");
  EXPECT_TRUE(read_file("big.txt") == text) << "the saved file differs";
}

} // namespace
