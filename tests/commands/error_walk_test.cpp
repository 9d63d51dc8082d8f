// Compiler messages: a command's output captured into a buffer, and the walk
// from message to message into the files they name.
#include "commands/error_walk.h"

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "display/window.h"
#include "editing_fixture.h"
#include "support/scoped_environment.h"
#include "support/scratch_directory.h"
#include "terminal/terminal.h"
#include "text/folded_file.h"

namespace {

using lines_t = std::vector<std::string>;

class error_walk_test : public editing_test {
protected:
  void SetUp() override {
    editing_test::SetUp();
    make_language("top", "/*...", "*/", ".*\\.top", "_", 1, 0); // what opened files get
    ASSERT_TRUE(terminal_init(0x0AFF));
  }
  // Where the cursor is: the current buffer's file, line and display column, 1-based.
  std::string where() {
    const buffer& b = current_buffer();
    return b.file_name + ":" + std::to_string(b.line + 1) + ":" +
           std::to_string(cursor_display_column() + 1);
  }
  lines_t lines_of_buffer(const buffer& b) { return lines_of(*b.top_fold); }

  scratch_directory scratch;
  scoped_current_directory inside{scratch.root()};
  scoped_environment shell{"SHELL", "/bin/sh"};
};

TEST(read_error_message, takes_file_line_and_column) {
  struct case_t {
    std::string text;
    std::string file;
    bool has_line;
    uint64_t line, column;
    std::string rest;
  } cases[] = {
      {"main.c:12:5: error: 'y' undeclared", "main.c", true, 12, 5, "error: 'y' undeclared"},
      {"main.c:12: warning", "main.c", true, 12, 0, "warning"},
      {"main.c(12) : error C2065", "main.c", true, 12, 0, "error C2065"},
      {"main.c(12,3): error", "main.c", true, 12, 3, "error"},
      {"  main.c 12", "main.c", true, 12, 0, ""},
      {"main.c: In function 'main':", "main.c", false, 0, 0, ""},
      {"    3 |   return y;", "3", false, 0, 0, ""},
      {"make: *** [Makefile:2: all] Error 1", "make", false, 0, 0, ""},
      {"big.c:99999999999999999999999:1: x", "big.c", true, UINT64_MAX, 1, "x"},
      {"", "", false, 0, 0, ""},
  };
  for (const case_t& c : cases) {
    const error_message m = read_error_message(c.text);
    EXPECT_EQ(m.file_name, c.file) << c.text;
    EXPECT_EQ(m.has_line, c.has_line) << c.text;
    if (!c.has_line) continue;
    EXPECT_EQ(m.line_number, c.line) << c.text;
    EXPECT_EQ(m.column_number, c.column) << c.text;
    EXPECT_EQ(m.text, c.rest) << c.text;
  }
}

TEST_F(error_walk_test, capture_takes_standard_output_and_error_of_a_failing_command) {
  load({"the buffer before"});
  ASSERT_TRUE(run("other_shell_capture \"echo out; echo err >&2; exit 3\"")) << message();
  EXPECT_EQ(message(), "exit status 3");
  buffer& output = current_buffer();
  EXPECT_NE(&output, buf);
  EXPECT_EQ(output.file_name, "*output*");
  EXPECT_EQ(lines_of_buffer(output), (lines_t{"out", "err", "^"}));
  EXPECT_EQ(output.line, 0);
  EXPECT_EQ(output.modified, 0);
  EXPECT_FALSE(run("other_undo")) << "the captured output is where its history starts";
  EXPECT_EQ(lines_of_buffer(*buf), (lines_t{"the buffer before", "^"}));

  // New output replaces output nobody changed; changed output stays.
  const auto first_output_number = output.number; // output is freed by the next capture
  ASSERT_TRUE(run("other_shell_capture \"echo second\""));
  EXPECT_EQ(find_buffer_by_number(first_output_number), nullptr);
  buffer& second = current_buffer();
  EXPECT_EQ(lines_of_buffer(second), (lines_t{"second", "^"}));
  ASSERT_TRUE(run("string_insert \"kept \""));
  ASSERT_TRUE(run("other_shell_capture \"echo third\""));
  EXPECT_EQ(lines_of_buffer(second), (lines_t{"kept second", "^"}));
  EXPECT_EQ(lines_of_buffer(current_buffer()), (lines_t{"third", "^"}));
}

// A command that cannot be found is a failing command like any other: what the
// interpreter said about it is the output.
TEST_F(error_walk_test, capture_of_a_command_that_is_not_found_shows_why) {
  ASSERT_TRUE(run("other_shell_capture \"zu_no_such_command_here\"")) << message();
  EXPECT_EQ(message(), "exit status 127");
  const lines_t lines = lines_of_buffer(current_buffer());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("not found"), std::string::npos) << lines[0];
}

TEST_F(error_walk_test, capture_errors_change_nothing) {
  struct case_t {
    const char* shell;
    bool restricted;
    uint16_t error;
  } cases[] = {
      {"/bin/sh", true, error_restricted_editor},
      {"/nonexistent/zu_shell", false, error_command_failure},
  };
  for (const case_t& c : cases) {
    scoped_environment interpreter("SHELL", c.shell);
    ed().shell.restricted = c.restricted;
    const uint64_t buffers = ed().text.buffer_count;
    EXPECT_FALSE(run("other_shell_capture \"echo never\"")) << c.shell;
    EXPECT_EQ(message(), error_table[c.error]) << c.shell;
    EXPECT_EQ(ed().text.buffer_count, buffers) << c.shell;
    EXPECT_EQ(ed().text.current_buffer, buf) << c.shell;
  }
}

// Two files compiled by this system's C compiler; a.c is open, b.c is not.
class compiler_messages : public error_walk_test {
protected:
  void SetUp() override {
    error_walk_test::SetUp();
    scratch.put_file("a.c", "int f(void) {\n  int x = 1;\n  return y;\n}\nint g(void) { return z; }\n");
    scratch.put_file("b.c", "int h(void) {\n  return 1\n}\n");
    source = make_buffer("a.c", -1, lang);
    ASSERT_TRUE(read_buffer_file(*source, "a.c"));
    clear_history(*source);
    ASSERT_TRUE(run("other_shell_capture \"LC_ALL=C cc -fsyntax-only a.c b.c\"")) << message();
    output = &current_buffer();
    ASSERT_EQ(output->file_name, "*output*");
  }

  // The messages the compiler wrote, "file:line:column", in order: what the
  // walk must visit.
  std::vector<std::string> positions() {
    std::vector<std::string> found;
    const std::regex form("^([ab]\\.c):([0-9]+):([0-9]+): .*");
    for (const std::string& line : lines_of_buffer(*output)) {
      std::smatch m;
      if (std::regex_match(line, m, form)) found.push_back(m[1].str() + ":" + m[2].str() + ":" + m[3].str());
    }
    return found;
  }

  buffer* source = nullptr;
  buffer* output = nullptr;
};

TEST_F(compiler_messages, the_walk_goes_forwards_backwards_and_stops_at_the_ends) {
  const std::vector<std::string> expected = positions();
  ASSERT_GE(expected.size(), 3u) << "the compiler reported too little";
  EXPECT_EQ(expected.front().rfind("a.c:3:", 0), 0u);
  EXPECT_NE(std::find_if(expected.begin(), expected.end(),
                         [](const std::string& p) { return p.rfind("b.c:2:", 0) == 0; }),
            expected.end());
  ASSERT_EQ(find_buffer_by_name("b.c"), nullptr);

  std::vector<std::string> visited;
  while (run("tag_next_error")) {
    visited.push_back(where());
    EXPECT_NE(message(), "") << "the message itself is shown";
    run("line_down"); // the cursor moves on in the file; the walk keeps its own place
  }
  EXPECT_EQ(message(), "no more errors");
  EXPECT_EQ(visited, expected);
  buffer* opened = find_buffer_by_name("b.c");
  ASSERT_NE(opened, nullptr) << "the file no buffer held was opened";
  EXPECT_EQ(lines_of_buffer(*opened), (lines_t{"int h(void) {", "  return 1", "}", "^"}));
  EXPECT_EQ(opened->modified, 0);
  EXPECT_EQ(ed().text.buffer_count, 4u) << "each file is opened once";

  std::vector<std::string> back;
  while (run("tag_previous_error")) back.push_back(where());
  EXPECT_EQ(message(), "no more errors");
  const std::vector<std::string> reversed(expected.rbegin() + 1, expected.rend());
  EXPECT_EQ(back, reversed);
  EXPECT_TRUE(run("tag_next_error"));
  EXPECT_EQ(where(), expected.at(1)) << "on from the place the walk went back to";
}

// Without a captured output the current buffer's lines are the messages, from
// its cursor line on; a filter's output becomes the messages from its first line.
TEST_F(error_walk_test, messages_come_from_a_filter_or_the_current_buffer) {
  scratch.put_file("m.c", "one\ntwo\nthree\n");
  load({"intro", "m.c:2:3: first", "m.c:3: second"});
  place(1, 0);
  ASSERT_TRUE(run("tag_next_error")) << message();
  EXPECT_EQ(where(), "m.c:2:3");
  EXPECT_EQ(message(), "first");
  EXPECT_EQ(cur().window_row, 4) << "a short file shows from its first line, on row 3";
  ASSERT_TRUE(run("tag_next_error"));
  EXPECT_EQ(where(), "m.c:3:1");
  EXPECT_FALSE(run("tag_next_error"));

  ed().text.current_buffer = buf;
  load({"old text"});
  cur().mark_1 = 0;
  cur().mark_2 = 1;
  ASSERT_TRUE(run("block_filter \"echo m.c:1:2: from the filter\"")) << message();
  ASSERT_TRUE(run("tag_next_error"));
  EXPECT_EQ(where(), "m.c:1:2");
}

TEST_F(error_walk_test, a_message_names_a_file_by_any_path_to_it) {
  scratch.put_file("dir/m.c", "one\ntwo\n");
  buffer* held = make_buffer("dir/m.c", -1, lang);
  ASSERT_TRUE(read_buffer_file(*held, "dir/m.c"));
  load({"./dir/m.c:2:1: x", "nowhere.c:1:1: no such file", scratch.path("dir/m.c") + ":1:1: y"});
  ASSERT_TRUE(run("tag_next_error")) << message();
  EXPECT_EQ(ed().text.current_buffer, held);
  EXPECT_EQ(held->line, 1);
  ASSERT_TRUE(run("tag_next_error")) << "a file that does not exist is no message";
  EXPECT_EQ(ed().text.current_buffer, held);
  EXPECT_EQ(held->line, 0);
  EXPECT_EQ(ed().text.buffer_count, 2u);
}

// Messages that name lines of their own buffer: the walk goes on from the
// message it took, not from the line it went to. In the message buffer, a
// cursor the user moved is where the walk goes on.
TEST_F(error_walk_test, the_walk_keeps_its_place_and_follows_a_cursor_moved_by_hand) {
  buf->file_name = "self.c";
  load({"self.c:5:2: first", "self.c:6: second", "other", "fourth", "fifth", "sixth"});
  ASSERT_TRUE(run("tag_next_error")) << message();
  EXPECT_EQ(where(), "self.c:5:2");
  ASSERT_TRUE(run("tag_next_error")) << message();
  EXPECT_EQ(where(), "self.c:6:1");
  EXPECT_FALSE(run("tag_next_error"));
  EXPECT_EQ(where(), "self.c:6:1") << "the cursor stays where the walk left it";

  ASSERT_TRUE(run("line_goto 1"));
  ASSERT_TRUE(run("tag_next_error")) << "the cursor put on a message: that one is next";
  EXPECT_EQ(where(), "self.c:5:2");
  ASSERT_TRUE(run("tag_previous_error") == false);
  EXPECT_EQ(message(), "no more errors");
  EXPECT_EQ(where(), "self.c:5:2");
}

} // namespace
