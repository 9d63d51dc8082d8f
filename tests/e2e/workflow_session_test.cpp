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
  bool line_is(std::string_view line) const {
    std::string status = session->row(0);
    std::size_t last_blank = status.rfind(' ');
    if (last_blank == std::string::npos) return false;
    std::size_t line_start = status.rfind(' ', last_blank - 1);
    return line_start != std::string::npos &&
           status.substr(line_start + 1, last_blank - line_start - 1) == line;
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


// A C file: a block marked, folded under a title, closed, saved; the file
// holds the marker lines, and read again the fold is there, closed, at the
// same line numbers.
TEST_F(workflow, a_folded_block_is_saved_closed_and_read_back_alike) {
  const std::string source = "#include <stdio.h>\n"
                             "int main(void) {\n"
                             "  int a = 1;\n"
                             "  int b = 2;\n"
                             "  printf(\"%d\\n\", a + b);\n"
                             "  return 0;\n"
                             "}\n";
  scratch.put_file("sum.c", source);
  start({"sum.c"});
  ASSERT_TRUE(session->wait_for_text("int main(void) {"));
  keys("<Down><Down><^K ^B><Down><Down><^K ^K>");
  ASSERT_TRUE(keys_then("<F9>", "tag:"));
  ASSERT_TRUE(keys_then("locals<Enter>", "... locals"));
  keys("<Down><Home>"); // past the fold: its start line, two lines, its end line
  ASSERT_TRUE(position_is("7 1"));
  keys("<^S><^Q>");
  leave_with_status(0);
  EXPECT_EQ(scratch.file_bytes("sum.c"), "#include <stdio.h>\n"
                                         "int main(void) {\n"
                                         "/*...slocals:0:*/\n"
                                         "  int a = 1;\n"
                                         "  int b = 2;\n"
                                         "/*...e*/\n"
                                         "  printf(\"%d\\n\", a + b);\n"
                                         "  return 0;\n"
                                         "}\n");

  start({"sum.c"});
  ASSERT_TRUE(session->wait_for_text("... locals"));
  EXPECT_EQ(session->row(6), "... locals") << screen();
  keys("<Down><Down><Down>");
  ASSERT_TRUE(position_is("7 1"));
  ASSERT_TRUE(keys_then("<^G>4<Enter>", "  int a = 1;"));
  ASSERT_TRUE(position_is("4 1"));
  keys("<^Q>");
  leave_with_status(0);
}

// Replacing walks into closed folds nested in closed folds; asked at each
// match, the answers decide which are replaced. The folds stay closed.
TEST_F(workflow, a_replacement_asked_at_each_match_walks_nested_closed_folds) {
  scratch.put_file("count.c", "int count;\n"
                              "/*...souter:0:*/\n"
                              "int f(void) { return count; }\n"
                              "/*...sinner:0:*/\n"
                              "int g(void) { return count + 1; }\n"
                              "/*...e*/\n"
                              "/*...e*/\n"
                              "int h(void) { return count; }\n");
  start({"count.c"});
  ASSERT_TRUE(session->wait_for_text("... outer"));
  keys("<^R>count<Enter>total<Enter>");
  // Four matches, each asked with the cursor on it: yes, no (the one inside
  // the nested fold stays), yes, yes.
  const struct {
    const char* line;
    const char* answer;
  } matches[] = {{"1", "<Enter>"}, {"3", "<Right><Enter>"}, {"5", "<Enter>"}, {"8", "<Enter>"}};
  for (const auto& match : matches) {
    ASSERT_TRUE(session->wait_until([&] {
      return session->row(message_row) == "sure: yes no" && line_is(match.line);
    })) << "match on line " << match.line << "\n" << screen();
    keys(match.answer);
  }
  ASSERT_TRUE(session->wait_for_text("4 matches")) << screen();
  keys("<^S><^Q>");
  leave_with_status(0);
  EXPECT_EQ(scratch.file_bytes("count.c"), "int total;\n"
                                           "/*...souter:0:*/\n"
                                           "int f(void) { return count; }\n"
                                           "/*...sinner:0:*/\n"
                                           "int g(void) { return total + 1; }\n"
                                           "/*...e*/\n"
                                           "/*...e*/\n"
                                           "int h(void) { return total; }\n");
}

// Through the menu, a replacement that enters virtual folds too: the included
// file is read, changed and written back when the walk leaves it.
TEST_F(workflow, a_replacement_from_the_menu_enters_a_virtual_fold_and_writes_its_file) {
  const std::string holder = "int count;\n"
                             "/*...svirtual:0:*/\n"
                             "/*...Vpart.c:0:*/\n"
                             "/*...e*/\n"
                             "int h(void) { return count; }\n";
  scratch.put_file("main.c", holder);
  scratch.put_file("part.c", "int p(void) { return count * 2; }\n");
  start({"main.c"});
  ASSERT_TRUE(session->wait_for_text("... virtual"));
  ASSERT_TRUE(keys_then("<Esc>", "menu: "));
  // search is the sixth group, search_replace its second item.
  ASSERT_TRUE(keys_then("<Right><Right><Right><Right><Right><Enter>", "for replace again"));
  ASSERT_TRUE(keys_then("<Right><Enter>", "search for:"));
  ASSERT_TRUE(keys_then("count<Enter>", "replace with:"));
  ASSERT_TRUE(keys_then("total<Enter>", "case sensitive:"));
  ASSERT_TRUE(keys_then("<Enter>", "regular expression:"));
  ASSERT_TRUE(keys_then("<Right><Enter>", "when to enter folds:"));
  ASSERT_TRUE(keys_then("<Right><Right><Enter>", "when to enter virtual folds:"));
  ASSERT_TRUE(keys_then("<Right><Right><Enter>", "forwards:"));
  ASSERT_TRUE(keys_then("<Enter>", "times (0 for infinite):"));
  ASSERT_TRUE(keys_then("0<Enter>", "confirm:"));
  ASSERT_TRUE(keys_then("<Right><Enter>", "3 matches"));
  EXPECT_EQ(scratch.file_bytes("part.c"), "int p(void) { return total * 2; }\n");
  keys("<^S><^Q>");
  leave_with_status(0);
  // Written back, the name is escaped as the format has it: "." is \46\.
  EXPECT_EQ(scratch.file_bytes("main.c"), "int total;\n"
                                          "/*...svirtual:0:*/\n"
                                          "/*...Vpart\\46\\c:0:*/\n"
                                          "/*...e*/\n"
                                          "int h(void) { return total; }\n");
}

// A block through sort, then a shell command: the editor's screen comes back
// as it was, the text and the status lines intact.
TEST_F(workflow, a_block_filtered_through_sort_and_a_shell_command_keep_the_screen) {
  scratch.put_file("fruit.txt", "pear\napple\nfig\nend\n");
  start({"fruit.txt"});
  ASSERT_TRUE(session->wait_for_text("pear"));
  keys("<^K ^B><Down><Down><Down><^K ^K><^K ^F>");
  // The cursor, now on the first line, keeps the row it had on the last.
  ASSERT_TRUE(keys_then("sort<Enter>", "apple"));
  ASSERT_TRUE(session->wait_until([&] { return session->row(9) == "pear"; })) << screen();
  EXPECT_EQ(session->row(7), "apple");
  EXPECT_EQ(session->row(8), "fig");
  EXPECT_EQ(session->row(10), "end");
  const std::string status = session->row(0), text = screen();

  keys("<^X ^E>");
  ASSERT_TRUE(keys_then("echo ran >ran.txt<Enter>", "press return to return to zu"));
  session->send("\r");
  ASSERT_TRUE(session->wait_until([&] { return screen() == text; })) << screen();
  EXPECT_EQ(session->row(0), status);
  EXPECT_EQ(scratch.file_bytes("ran.txt"), "ran\n");
  keys("<^S><^Q>");
  leave_with_status(0);
  EXPECT_EQ(scratch.file_bytes("fruit.txt"), "apple\nfig\npear\nend\n");
}

// The system's C compiler writes its errors into a file read as a buffer;
// each error line tags the line it names, and F4 walks the tags, into the
// closed fold that holds one of them.
TEST_F(workflow, compiler_errors_tag_their_lines_and_f4_walks_them) {
  scratch.put_file("bad.c", "int main(void) {\n"
                            "/*...shelpers:0:*/\n"
                            "  int x = ;\n"
                            "/*...e*/\n"
                            "  return y;\n"
                            "}\n");
  start({"bad.c"});
  ASSERT_TRUE(session->wait_for_text("... helpers"));
  keys("<^X ^E>");
  ASSERT_TRUE(keys_then("cc -fsyntax-only -fdiagnostics-plain-output bad.c 2>errors.txt<Enter>",
                        "press return to return to zu"));
  session->send("\r");
  ASSERT_TRUE(session->wait_for_text("... helpers"));
  ASSERT_TRUE(keys_then("<^X ^F>errors.txt<Enter>", "error:"));
  // Each "error:" line, from its start; the second search starts below the first.
  for (const char* find : {"<^F>error:<Enter>", "<Down><F3>"}) {
    keys(find);
    keys("<Home><^F4><^X Esc>");
    ASSERT_TRUE(session->wait_until([&] { return session->row(message_row) == "aborted"; }))
        << screen();
  }
  // Back to bad.c, its first line, and along the tags.
  ASSERT_TRUE(keys_then("<^X ^B><Left><Enter>", "... helpers"));
  keys("<^Home><F4>");
  ASSERT_TRUE(position_is("3 1"));
  EXPECT_NE(session->row(1).find("helpers"), std::string::npos) << screen();
  keys("<F4>");
  ASSERT_TRUE(position_is("5 1"));
  keys("<F4>");
  ASSERT_TRUE(session->wait_for_text("not found"));
  keys("<~F4>");
  ASSERT_TRUE(position_is("5 1"));
  keys("<~F4>");
  ASSERT_TRUE(position_is("3 1"));
  keys("<^Q>");
  leave_with_status(0);
}

// -r: no command, no filter, no shell.
TEST_F(workflow, a_restricted_editor_refuses_commands_and_filters) {
  scratch.put_file("notes.txt", "one\ntwo\n");
  start({"-r", "notes.txt"});
  ASSERT_TRUE(session->wait_for_text("one"));
  ASSERT_TRUE(keys_then("<^X ^E>touch made<Enter>", "can't run command from restricted editor"));
  keys("<^K ^B><Down><^K ^K><^K ^F>");
  ASSERT_TRUE(keys_then("sort<Enter>", "can't run command from restricted editor"));
  EXPECT_FALSE(fs::exists(scratch.path("made")));
  keys("<^Q>");
  leave_with_status(0);
  EXPECT_EQ(scratch.file_bytes("notes.txt"), "one\ntwo\n");
}

} // namespace
