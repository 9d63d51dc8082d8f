// Every binding of the shipped zu.ini, pressed in the real editor on a
// pseudo-terminal: one row per key with the effect it must have, so that a
// binding whose action is broken, or that no longer reaches the editor as its
// key, fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "e2e/pty_session.h"
#include "e2e/xterm_keys.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// A C file with an open fold, a closed fold and enough lines for paging.
std::string fixture_text() {
  std::string text = "alpha beta gamma\n"
                     "/*...Sinner:0:*/\n"
                     "inside one\n"
                     "/*...e*/\n"
                     "/*...sshut:0:*/\n"
                     "hidden\n"
                     "/*...e*/\n";
  for (int line = 8; line <= 40; ++line) text += "line " + std::to_string(line) + "\n";
  return text;
}

// The editor on the fixture, in a scratch directory that also holds a second
// file to open, read or append to.
std::unique_ptr<pty_session> start_on_fixture(const scratch_directory& scratch) {
  scratch.put_file("keys.c", fixture_text());
  scratch.put_file("second.txt", "the second file\n");
  pty_options options;
  options.arguments = {"keys.c"};
  options.directory = scratch.root().string();
  auto session = std::make_unique<pty_session>(options);
  EXPECT_TRUE(session->wait_for_text("line 23")) << session->standard_error();
  return session;
}

// A test's name for a binding: "^K ^B" is CtrlK_CtrlB.
std::string test_name(std::string_view binding) {
  std::string name;
  for (std::size_t at = 0; at < binding.size(); ++at) {
    char c = binding[at];
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    else if (c == '^') name += "Ctrl";
    else if (c == '~') name += "Shift";
    else if (c == ' ') name += "_";
    else if (c == ']') name += "RightBracket";
    else if (binding.substr(at, 2) == "\xce\xb1") name += "Alt", ++at; // alpha
    else name += "x" + std::to_string(int(static_cast<unsigned char>(c)));
  }
  return name;
}

// Rows of the screen: 0 and 1 the status lines, 2 the message line, 3 the top
// of the text window; the fixture's first line is on row 4.
constexpr int message_row = 2;
constexpr int first_text_row = 4;
// Leaving a fold puts its line in the middle of the screen.
constexpr int leave_row = 25 / 2;

struct key_case {
  const char* binding; // as zu.ini names it: "F5", "^K ^B"
  const char* before;  // a key script run first (xterm_keys)
  const char* after;   // answers to the binding's questions
  const char* position; // "line column" that ends the first status line, or null
  int row;             // a row to look at, or -1
  const char* text;    // that row: whole for a text row, a part of it for rows 0 to 2
  bool runs_program = false; // input typed meanwhile is dropped: wait for the effect itself
  bool tag_mark = false;     // the row ends in the tag mark " T" at the right edge
};

std::ostream& operator<<(std::ostream& out, const key_case& c) { return out << c.binding; }

// clang-format off
const key_case key_cases[] = {
    // Moving.
    {"Left",    "<Right><Right>", "", "1 2", -1, nullptr},
    {"Right",   "", "",               "1 2", -1, nullptr},
    {"Down",    "", "",               "2 1", -1, nullptr},
    {"Up",      "<Down><Down>", "",   "2 1", -1, nullptr},
    {"Home",    "<End>", "",          "1 1", -1, nullptr},
    {"End",     "", "",               "1 17", -1, nullptr},
    {"^Right",  "", "",               "1 6", -1, nullptr},
    {"^Left",   "<End>", "",          "1 12", -1, nullptr},
    {"PgDn",    "", "",               "25 1", -1, nullptr},
    {"PgUp",    "<PgDn>", "",         "1 1", -1, nullptr},
    {"^Down",   "", "",               "2 1", first_text_row - 1, "alpha beta gamma"},
    {"^Up",     "<^Down><^Down>", "", nullptr, first_text_row - 1, "alpha beta gamma"},
    {"^Home",   "<Down><Down><Down>", "", "1 1", -1, nullptr},
    {"^End",    "", "",               "41 1", -1, nullptr},
    {"^G",      "", "30<Enter>",      "30 1", -1, nullptr},
    // Editing.
    {"^M",      "<Right><Right><Right><Right><Right>", "", "2 1", first_text_row, "alpha"},
    {"^I",      "", "",               "1 5", first_text_row, "    alpha beta gamma"},
    {"^H",      "<Right>", "",        "1 1", first_text_row, "lpha beta gamma"},
    {"Del",     "", "",               "1 1", first_text_row, "lpha beta gamma"},
    {"^E",      "<^Right>", "",       "1 6", first_text_row, "alpha"},
    {"Ins",     "", "",               nullptr, 1, "overtype"},
    {"^Y",      "", "",               "1 1", first_text_row, "{{{ inner"},
    // Folds.
    {"F5",      "<Down><Down>", "",       "5 1", first_text_row + 5, "hidden"},
    {"^O ^O",   "<Down><Down>", "",       "5 1", first_text_row + 5, "hidden"},
    {"F6",      "<Down>", "",         "2 1", first_text_row + 2, "... shut"},
    {"^O ^C",   "<Down>", "",         "2 1", first_text_row + 2, "... shut"},
    {"F7",      "<Down>", "",         "3 1", 1, "inner"},
    {"^PgDn",   "<Down>", "",         "3 1", 1, "inner"},
    {"^O ^I",   "<Down>", "",         "3 1", 1, "inner"},
    {"F8",      "<Down><F7><Down>", "", "2 1", leave_row, "{{{ inner"},
    {"^PgUp",   "<Down><F7><Down>", "", "2 1", leave_row, "{{{ inner"},
    {"^O ^U",   "<Down><F7><Down>", "", "2 1", leave_row, "{{{ inner"},
    // The undelete stack.
    {"^D",      "", "<^V>",           nullptr, first_text_row + 1, "alpha beta gamma"},
    {"^V",      "<^Y>", "",           nullptr, first_text_row, "alpha beta gamma"},
    {"^K ^V",   "<^Y>", "",           nullptr, first_text_row, "alpha beta gamma"},
    {"^U",      "<^Y>", "",           nullptr, first_text_row, "alpha beta gamma"},
    {"^K ^Z",   "<^Y>", "",           nullptr, first_text_row, "alpha beta gamma"},
    {"^X ^Z",   "<^Y>", "",           nullptr, message_row, "memory squeezed, deleted lines lost"},
    // Undo and redo of what a key did.
    {"^Z",      "x", "",              nullptr, first_text_row, "alpha beta gamma"},
    {"\u03b1Z", "x<^Z>", "",         nullptr, first_text_row, "xalpha beta gamma"},
    // The block: marked on the first line, then used.
    {"^K ^B",   "", "<Down><^K ^K><^K ^Y>", "1 1", first_text_row, "~"},
    {"^K ^K",   "<^K ^B><Down>", "<^K ^Y>", "1 1", first_text_row, "~"},
    {"^K ^U",   "<^K ^B><Down><^K ^K>", "<^K ^Y>", nullptr, message_row, "no block"},
    {"^K ^P",   "<^K ^B><Down><Down><Down>", "", "1 1", -1, nullptr},
    {"^K ^N",   "<^K ^B><Down><^K ^K><Up>", "", "2 1", -1, nullptr},
    {"^K ^Y",   "<^K ^B><Down><^K ^K>", "", "1 1", first_text_row, "~"},
    {"^K ^C",   "<^K ^B><Down><^K ^K>", "<^V>", nullptr, first_text_row + 1, "alpha beta gamma"},
    {"^K ^R",   "", "second.txt<Enter>", nullptr, first_text_row, "the second file"},
    {"^K ^F",   "<^K ^B><Down><^K ^K>", "tr a-z A-Z<Enter>", nullptr, first_text_row + 1, "ALPHA BETA GAMMA", true},
    {"^K ^E",   "<^K ^B><Down><^K ^K>", "", nullptr, first_text_row, "    alpha beta gamma"},
    {"^K ^T",   "<^I><^K ^B><Down><^K ^K>", "", nullptr, first_text_row, "alpha beta gamma"},
    {"F9",      "<^K ^B><Down><^K ^K>", "top<Enter>", nullptr, first_text_row + 1, "... top"},
    {"^O ^F",   "<^K ^B><Down><^K ^K>", "top<Enter>", nullptr, first_text_row + 1, "... top"},
    {"^K ^D",   "<^K ^B><Down><^K ^K>", "top<Enter>", nullptr, first_text_row + 1, "... top"},
    {"^K ^O",   "x {<Enter>y<Enter>z<Enter>}<Enter>", "1<Enter>", nullptr, first_text_row + 3, "... x {"},
    {"F10",     "<Down>", "",         "2 1", first_text_row + 1, "inside one"},
    {"^O ^D",   "<Down>", "",         "2 1", first_text_row + 1, "inside one"},
    // Searching: into the closed fold, backwards from the end, again.
    {"^F",      "", "HIDDEN<Enter>",  nullptr, 1, "shut"},
    {"~F3",     "<^End>", "hidden<Enter>", nullptr, 1, "shut"},
    {"F3",      "<^F>line 1<Enter>", "", "11 7", -1, nullptr},
    {"^N",      "<^F>line 1<Enter>", "", "11 7", -1, nullptr},
    {"^R",      "", "beta<Enter>BETA<Enter><Enter><^Home>", nullptr, first_text_row, "alpha BETA gamma"},
    {"\u03b1S", "", "g.m+a<Enter>", "1 17", -1, nullptr},
    {"\u03b1R", "", "[0-9]+<Enter>N<Enter><Enter><Esc>", nullptr, first_text_row + 5, "line N"},
    {"^]",      "(x)<Home>", "",     "1 3", -1, nullptr},
    {"^X ^G",   "", "LINE 1<Enter>",  nullptr, first_text_row, "keys.c:10:1: line 10"},
    // Tags: shown at the right edge, walked, taken from a compiler's message.
    {"^T",      "", "",               nullptr, first_text_row, "alpha beta gamma", false, true},
    {"F4",      "<Down><Down><^T><^Home>", "", "5 1", -1, nullptr},
    {"~F4",     "<^T><^End>", "",     "1 1", -1, nullptr},
    {"^F4",     "keys.c:9: x<Home>", "", nullptr, first_text_row + 6, "line 9", false, true},
    // Compiler messages: into the buffer *output*, walked to the places they name.
    {"^X ^D",   "", "echo keys.c:3:2: x<Enter>", nullptr, first_text_row, "keys.c:3:2: x", true},
    {"F12",     "keys.c:9:3: x<Home>", "", "9 3", -1, nullptr},
    {"~F12",    "keys.c:14:3: a<^M>keys.c:16:2: b<^M><Up><Up><F12><F12>", "", "14 3", -1, nullptr},
    // Buffers, languages and the screen.
    {"^X ^R",   "changed ", "y<Enter>", "1 1", first_text_row, "alpha beta gamma"},
    {"^X ^L",   "", "<Right><Enter>", nullptr, 0, "css"},
    {"^X ^F",   "", "second.txt<Enter>", nullptr, first_text_row, "the second file"},
    {"^X ^B",   "<^X ^F>second.txt<Enter>", "<Left><Enter>", nullptr, first_text_row, "alpha beta gamma"},
    // Deleting the list of files: the file's buffer then has nothing to go back to.
    {"^X ^K",   "", "<Left><Enter><F8>", nullptr, message_row, "fold has no parent"},
    {"^X ^V",   "", "",               nullptr, first_text_row, "alpha\u00b7beta\u00b7gamma"},
    {"F1",      "", "",               nullptr, first_text_row, "Zuvo Editor: the keys of the shipped zu.ini                     (F1 shows this)"},
};
// clang-format on

class shipped_key : public ::testing::TestWithParam<key_case> {
protected:
  std::string screen() const {
    std::string all;
    for (int r = 0; r < 25; ++r) all += std::to_string(r) + ": " + session->row(r) + "\n";
    return all;
  }

  // Runs the keys and waits until the editor has handled every one: an unbound
  // key behind them answers "key not bound", a prefix key and Esc "aborted".
  void run_and_wait(const std::string& keys, const char* mark_keys, const char* mark) {
    session->send(keys + xterm_keys(mark_keys));
    ASSERT_TRUE(session->wait_until([&] { return session->row(message_row) == mark; }))
        << "keys not handled\n" << screen();
  }

  bool expectation_met(const key_case& c) const {
    if (c.position) {
      std::string status = session->row(0);
      std::string wanted = " " + std::string(c.position);
      if (status.size() < wanted.size() || status.compare(status.size() - wanted.size(),
                                                          wanted.size(), wanted) != 0)
        return false;
    }
    if (c.row < 0) return true;
    if (c.row < first_text_row - 1) return session->row(c.row).find(c.text) != std::string::npos;
    std::string wanted = c.text;
    if (c.tag_mark) wanted += std::string(78 - wanted.size(), ' ') + "T";
    return session->row(c.row) == wanted;
  }

  scratch_directory scratch;
  std::unique_ptr<pty_session> session;
};

TEST_P(shipped_key, has_its_effect) {
  const key_case& c = GetParam();
  session = start_on_fixture(scratch);
  run_and_wait(xterm_keys(c.before), "<^F12>", "key not bound");
  ASSERT_FALSE(expectation_met(c)) << "the effect is there before the key\n" << screen();

  const std::string keys = xterm_keys(std::string("<") + c.binding + ">") + xterm_keys(c.after);
  if (c.row == message_row || c.runs_program) { // a message would be overwritten by the mark
    session->send(keys);
    EXPECT_TRUE(session->wait_until([&] { return expectation_met(c); })) << screen();
    return;
  }
  run_and_wait(keys, "<^X Esc>", "aborted");
  EXPECT_TRUE(expectation_met(c)) << screen();
}

INSTANTIATE_TEST_SUITE_P(zu_ini, shipped_key, ::testing::ValuesIn(key_cases),
                         [](const auto& info) { return test_name(info.param.binding); });

// Keys that write files or end the editor, seen on disk and in the exit status.
struct leaving_case {
  const char* binding;
  const char* before;
  const char* after;
  const char* file;     // a file of the scratch directory, checked after the key
  const char* contents; // what it holds: this text, then the fixture when with_fixture
  bool with_fixture;
  int exit_status;      // -1: the editor keeps running
  const char* program_prompt = nullptr; // shown once a program ran: answered by Enter
};

// clang-format off
const leaving_case leaving_cases[] = {
    {"F2",    "x", "", "keys.c", "x", true, -1},
    {"^S",    "x", "", "keys.c", "x", true, -1},
    {"^X ^S", "x", "", "keys.c", "x", true, -1},
    {"^X ^W", "x", "copy.c<Enter>", "copy.c", "x", true, -1},
    {"^Q",    "", "", "keys.c", "", true, 0},
    {"^X ^C", "", "", "keys.c", "", true, 0},
    {"^X ^A", "x", "<Enter>", "keys.c", "", true, 1},
    // The block is the first line.
    {"^K ^W", "<^K ^B><Down><^K ^K>", "out.txt<Enter>", "out.txt", "alpha beta gamma\n", false, -1},
    {"^K ^A", "<^K ^B><Down><^K ^K>", "second.txt<Enter>", "second.txt", "the second file\nalpha beta gamma\n", false, -1},
    // A command line runs on the terminal; Enter comes back.
    {"^X ^E", "", "echo made >made.txt<Enter>", "made.txt", "made\n", false, -1, "press return to return to zu"},
};
// clang-format on

std::ostream& operator<<(std::ostream& out, const leaving_case& c) { return out << c.binding; }

class shipped_leaving_key : public ::testing::TestWithParam<leaving_case> {
protected:
  scratch_directory scratch;
};

TEST_P(shipped_leaving_key, writes_or_leaves) {
  const leaving_case& c = GetParam();
  std::unique_ptr<pty_session> started = start_on_fixture(scratch);
  pty_session& session = *started;
  session.send(xterm_keys(c.before) + xterm_keys(std::string("<") + c.binding + ">") +
               xterm_keys(c.after));
  if (c.program_prompt) {
    ASSERT_TRUE(session.wait_for_text(c.program_prompt)) << session.row(message_row);
    session.send("\r");
    // Keys typed before the editor has the terminal again are dropped.
    ASSERT_TRUE(session.wait_for_text("alpha beta gamma"));
  }
  if (c.exit_status >= 0) {
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_EQ(session.exit_status(), c.exit_status);
  } else {
    session.send(xterm_keys("<^X Esc>"));
    ASSERT_TRUE(session.wait_until([&] { return session.row(message_row) == "aborted"; }))
        << session.row(message_row);
  }
  EXPECT_EQ(scratch.file_bytes(c.file), c.contents + (c.with_fixture ? fixture_text() : ""));
}

INSTANTIATE_TEST_SUITE_P(zu_ini, shipped_leaving_key, ::testing::ValuesIn(leaving_cases),
                         [](const auto& info) { return test_name(info.param.binding); });

// ^L paints the whole screen again, also what another program wrote over it
// behind the editor's back.
TEST(shipped_redraw_key, paints_over_what_another_program_wrote) {
  scratch_directory scratch;
  std::unique_ptr<pty_session> started = start_on_fixture(scratch);
  pty_session& session = *started;
  session.write_to_terminal("\x1b[5;1Hwritten over\x1b[0K\x1b[1;1H\x1b[2K");
  ASSERT_TRUE(session.wait_for_text("written over"));
  session.send(xterm_keys("<^L>"));
  EXPECT_TRUE(session.wait_until([&] {
    return session.row(first_text_row) == "alpha beta gamma" &&
           session.row(0).rfind("keys.c", 0) == 0;
  })) << session.row(first_text_row) << "\n" << session.row(0);
}

// Every key bound by the shipped zu.ini has a row above.
TEST(shipped_bindings, are_each_pressed_by_a_test) {
  std::set<std::string> pressed = {"^L"};
  for (const key_case& c : key_cases) pressed.insert(c.binding);
  for (const leaving_case& c : leaving_cases) pressed.insert(c.binding);

  std::ifstream ini(fs::path(ZU_EXECUTABLE).parent_path() / "zu.ini");
  ASSERT_TRUE(ini);
  const std::string bind = "key_bind \"";
  std::string line;
  while (std::getline(ini, line)) {
    if (line.rfind(bind, 0) != 0) continue;
    std::string key = line.substr(bind.size(), line.find('"', bind.size()) - bind.size());
    EXPECT_TRUE(pressed.count(key)) << key << " is bound but pressed by no test";
  }
}

} // namespace
