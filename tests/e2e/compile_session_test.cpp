// Compiling from inside the editor with the shipped zu.ini: make run into the
// buffer *output*, F12 to the error in a file not yet open, the fix saved,
// make again with nothing left to walk. And the key list of F1 left again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "e2e/pty_session.h"
#include "e2e/xterm_keys.h"
#include "support/scratch_directory.h"

namespace {

// Drives the editor on a pseudo-terminal through an edit-compile-fix cycle and through its key
// help. Each test writes its files into a scratch directory, calls start() to run the editor
// there, then alternates between sending keys and waiting for the screen they should lead to. The
// helpers read the session that start() creates, so none of them may be called before it.
constexpr int message_row = 2;
constexpr int first_text_row = 4;

class compile_session : public ::testing::Test {
protected:
  pty_session& start(std::vector<std::string> arguments) {
    pty_options options;
    options.arguments = std::move(arguments);
    options.directory = scratch.root().string();
    // The tests compare the compiler's own words, such as "error: expected ';'", so messages must
    // come untranslated and with plain ASCII quotes.
    options.environment["LC_ALL"] = "C";
    session = std::make_unique<pty_session>(options);
    return *session;
  }
  ::testing::AssertionResult keys_then(std::string_view script,
                                       const std::function<bool()>& condition) {
    // A condition that already held before the keys proves nothing, so each caller names something
    // the keys have to bring about.
    session->send(xterm_keys(script));
    if (session->wait_until(condition)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not so after " << script << "\n" << screen();
  }
  bool row_starts(int row, std::string_view text) const {
    return session->row(row).rfind(text, 0) == 0;
  }
  bool status_ends(std::string_view line_column) const {
    // The leading space makes the first number match whole: "2 11" fits a row ending in " 2 11"
    // but not one ending in "12 11".
    const std::string status = session->row(0), wanted = " " + std::string(line_column);
    return status.size() >= wanted.size() &&
           status.compare(status.size() - wanted.size(), wanted.size(), wanted) == 0;
  }
  std::string screen() const {
    std::string all;
    for (int r = 0; r < 25; ++r) all += std::to_string(r) + ": " + session->row(r) + "\n";
    return all;
  }

  scratch_directory scratch;
  // Declared after scratch and so destroyed before it: the session goes before the directory it
  // runs in.
  std::unique_ptr<pty_session> session;
};

TEST_F(compile_session, make_walk_fix_save_and_make_again) {
  scratch.put_file("Makefile", "all:\n\tcc -fsyntax-only main.c util.c\n");
  scratch.put_file("main.c", "int f(void);\nint main(void) { return f(); }\n");
  scratch.put_file("util.c", "int f(void) {\n  return 1\n}\n");
  start({"main.c"});
  ASSERT_TRUE(session->wait_for_text("int main(void)")) << session->standard_error();

  ASSERT_TRUE(keys_then("<^X ^D>make<Enter>", [&] { return row_starts(0, "*output*"); }));
  ASSERT_TRUE(session->wait_for_text("util.c:2:11: error"));
  EXPECT_EQ(session->row(message_row), "exit status 2") << "make failed: its status is said";

  ASSERT_TRUE(keys_then("<F12>", [&] { return row_starts(0, "util.c") && status_ends("2 11"); }))
      << "to the error in the file no buffer held";
  EXPECT_EQ(session->row(message_row).rfind("error: expected ';'", 0), 0u) << screen();
  // The cursor already stands behind the 1, so a single typed character is the whole fix.
  ASSERT_TRUE(keys_then(";", [&] { return session->screen_contains("  return 1;"); }));
  // Column 58 of the status row shows "*" while the buffer has unsaved changes and a blank once F2
  // has saved it.
  EXPECT_EQ(session->row(0).substr(58, 1), "*");
  ASSERT_TRUE(keys_then("<F2>", [&] { return session->row(0).substr(58, 1) == " "; }));
  EXPECT_EQ(scratch.file_bytes("util.c"), "int f(void) {\n  return 1;\n}\n");

  ASSERT_TRUE(keys_then("<^X ^D>make<Enter>", [&] {
    return row_starts(0, "*output*") && session->row(first_text_row).rfind("cc ", 0) == 0;
  }));
  EXPECT_FALSE(session->screen_contains("error"));
  ASSERT_TRUE(keys_then("<F12>", [&] { return session->row(message_row) == "no more errors"; }));

  session->send(xterm_keys("<^Q>"));
  ASSERT_TRUE(session->wait_for_exit()) << screen();
  EXPECT_EQ(session->exit_status(), 0);
}

TEST_F(compile_session, f1_shows_the_keys_and_f1_or_f8_goes_back) {
  scratch.put_file("notes.c", "my own text\n");
  start({"notes.c"});
  ASSERT_TRUE(session->wait_for_text("my own text")) << session->standard_error();
  // The second pass starts where the first one ended, so the help is also opened again after
  // having been left.
  for (const char* leave : {"<F1>", "<F8>"}) {
    ASSERT_TRUE(keys_then("<F1>", [&] { return session->screen_contains("the keys of the shipped"); }));
    ASSERT_TRUE(keys_then(leave, [&] {
      return row_starts(0, "notes.c") && session->screen_contains("my own text");
    })) << leave;
    EXPECT_FALSE(session->screen_contains("the keys of the shipped")) << leave;
  }
}

} // namespace
