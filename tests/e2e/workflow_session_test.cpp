// Whole workflows on the real editor with the shipped zu.ini: several files at
// once, files nested in others as virtual folds, going to lines hidden in
// closed folds, leaving with changed buffers; what is on the screen and on
// disk is checked at every step.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/pty_session.h"
#include "e2e/xterm_keys.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

constexpr int message_row = 2;

class workflow : public ::testing::Test {
protected:
  pty_session& start(std::vector<std::string> arguments) {
    pty_options options;
    options.arguments = std::move(arguments);
    options.directory = scratch.root().string();
    session = std::make_unique<pty_session>(options);
    return *session;
  }
  void keys(std::string_view script) { session->send(xterm_keys(script)); }
  // The keys, then waits until the text is on the screen.
  ::testing::AssertionResult keys_then(std::string_view script, std::string_view text) {
    keys(script);
    if (session->wait_for_text(text)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << text << "\" after " << script << "\n"
                                         << screen();
  }
  ::testing::AssertionResult position_is(std::string_view line_column) {
    std::string wanted = " " + std::string(line_column);
    bool met = session->wait_until([&] {
      std::string status = session->row(0);
      return status.size() >= wanted.size() &&
             status.compare(status.size() - wanted.size(), wanted.size(), wanted) == 0;
    });
    if (met) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not at " << line_column << "\n" << screen();
  }
  std::string screen() const {
    std::string all;
    for (int r = 0; r < 25; ++r) all += std::to_string(r) + ": " + session->row(r) + "\n";
    return all;
  }
  void leave_with_status(int status) {
    ASSERT_TRUE(session->wait_for_exit()) << screen();
    EXPECT_EQ(session->exit_status(), status);
  }

  scratch_directory scratch;
  std::unique_ptr<pty_session> session;
};

TEST_F(workflow, files_named_at_start_are_listed_and_read_when_entered) {
  scratch.put_file("a.txt", "first a\n");
  scratch.put_file("b.txt", "first b\n");
  start({"a.txt", "b.txt"});
  ASSERT_TRUE(session->wait_for_text(">>> b.txt"));
  EXPECT_EQ(session->row(4), ">>> a.txt");
  EXPECT_EQ(session->row(5), ">>> b.txt");

  ASSERT_TRUE(keys_then("<Down><F7>", "first b"));
  EXPECT_EQ(session->row(0).rfind("b.txt", 0), 0u) << session->row(0);
  ASSERT_TRUE(keys_then("B <F8>", "b.txt not written, write: "));
  ASSERT_TRUE(keys_then("<Enter>", ">>> a.txt"));
  EXPECT_EQ(scratch.file_bytes("b.txt"), "B first b\n");
  keys("<^Q>"); // nothing changed is left: no question
  leave_with_status(0);
  EXPECT_EQ(scratch.file_bytes("a.txt"), "first a\n");
}

// A file held in another as a virtual fold: entered, edited and left, with the
// write question answered either way.
TEST_F(workflow, an_included_file_is_written_when_left_only_if_the_answer_is_yes) {
  struct answer_case {
    const char* answer;
    const char* included_after;
  };
  const answer_case cases[] = {
      {"<Enter>", "static int counter;\n"},  // yes
      {"<Right><Enter>", "int counter;\n"}, // no
  };
  for (const answer_case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string holder = "int main(void) {\n/*...Vlib/counter.c:4:*/\n}\n";
    scratch.put_file("main.c", holder);
    scratch.put_file("lib/counter.c", "int counter;\n");
    start({"main.c"});
    ASSERT_TRUE(session->wait_for_text(">>> lib/counter.c"));
    ASSERT_TRUE(keys_then("<Down><F7>", "int counter;"));
    EXPECT_EQ(session->row(0).rfind("lib/counter.c", 0), 0u) << session->row(0);
    ASSERT_TRUE(keys_then("static <F8>", "lib/counter.c not written, write: "));
    keys(c.answer);
    ASSERT_TRUE(position_is("2 1"));
    EXPECT_EQ(session->row(0).rfind("main.c", 0), 0u) << session->row(0);
    keys("<^Q>");
    leave_with_status(0);
    EXPECT_EQ(scratch.file_bytes("lib/counter.c"), c.included_after);
    EXPECT_EQ(scratch.file_bytes("main.c"), holder);
  }
}

TEST_F(workflow, going_to_a_line_inside_closed_nested_folds_enters_them) {
  scratch.put_file("nested.c", "top line\n"
                               "/*...souter:0:*/\n"
                               "outer text\n"
                               "/*...sinner:0:*/\n"
                               "deep text\n"
                               "/*...e*/\n"
                               "/*...e*/\n"
                               "last\n");
  start({"nested.c"});
  ASSERT_TRUE(session->wait_for_text("... outer"));
  ASSERT_TRUE(keys_then("<^G>5<Enter>", "deep text"));
  ASSERT_TRUE(position_is("5 1"));
  EXPECT_NE(session->row(1).find("inner"), std::string::npos) << screen();
  // Back out to a line of the top level, then leave: nothing was changed.
  ASSERT_TRUE(keys_then("<^G>8<Enter>", "... outer"));
  ASSERT_TRUE(position_is("8 1"));
  EXPECT_EQ(session->row(1).find("inner"), std::string::npos) << screen();
  keys("<^Q>");
  leave_with_status(0);
}

// -l reads every file; leaving asks about each changed one, and Esc at a
// question keeps the editor running with nothing lost.
TEST_F(workflow, leaving_with_changed_buffers_asks_about_each) {
  scratch.put_file("a.txt", "first a\n");
  scratch.put_file("b.txt", "first b\n");
  start({"-l", "a.txt", "b.txt"});
  ASSERT_TRUE(session->wait_for_text(">>> b.txt"));
  ASSERT_TRUE(keys_then("<^X ^B><Right><Enter>", "first a"));
  ASSERT_TRUE(keys_then("A <^X ^B><Right><Enter>", "first b"));
  ASSERT_TRUE(keys_then("B ", "B first b"));

  ASSERT_TRUE(keys_then("<^Q>", "a.txt not written, write: "));
  keys("<Esc>");
  ASSERT_TRUE(session->wait_until([&] { return session->row(message_row) == "aborted"; }))
      << screen();
  EXPECT_FALSE(session->exited());

  ASSERT_TRUE(keys_then("<^Q>", "a.txt not written, write: "));
  ASSERT_TRUE(keys_then("<Enter>", "b.txt not written, write: ")); // yes for a.txt
  keys("<Right><Enter>");                                          // no for b.txt
  leave_with_status(0);
  EXPECT_EQ(scratch.file_bytes("a.txt"), "A first a\n");
  EXPECT_EQ(scratch.file_bytes("b.txt"), "first b\n");
}

} // namespace
