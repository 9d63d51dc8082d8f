// Recovery after a kill: what was typed before the editor was killed comes
// back, byte for byte, when the file is opened again.
#include <gtest/gtest.h>

#include <signal.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include "e2e/pty_session.h"
#include "support/scratch_directory.h"
#include "text/recovery_journal.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* key_save = "\x13"; // ^S
constexpr const char* key_exit = "\x11"; // ^Q

class recovery_session : public ::testing::Test {
protected:
  pty_options options_for(const std::string& name) {
    pty_options options;
    options.arguments = {name};
    options.directory = scratch.root().string();
    options.environment["XDG_STATE_HOME"] = scratch.path("state");
    return options;
  }
  std::string journal() const { return scratch.file_bytes(".notes.txt.zu-recovery"); }
  // The journal's edits replayed onto the file's lines, "" while it has none.
  std::string journal_replayed(std::vector<std::string_view> lines) const {
    const std::optional<journal_contents> contents = parse_journal(journal());
    std::deque<std::string> made;
    if (!contents || !replay_journal(contents->edits, lines, made)) return {};
    std::string text;
    for (std::string_view line : lines) text.append(line).append("\n");
    return text;
  }

  scratch_directory scratch;
};

TEST_F(recovery_session, what_was_typed_before_a_kill_is_recovered_and_saved) {
  scratch.put_file("notes.txt", "alpha\nbeta\n");
  {
    pty_session session(options_for("notes.txt"));
    ASSERT_TRUE(session.wait_for_text("alpha")) << session.standard_error();
    session.send("hello \rsecond line");
    ASSERT_TRUE(session.wait_for_text("second linealpha"));
    // No key comes: within about a second the journal holds the typing.
    ASSERT_TRUE(session.wait_until([this] {
      return journal_replayed({"alpha", "beta"}) == "hello \nsecond linealpha\nbeta\n";
    })) << journal();
    session.signal(SIGKILL);
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_EQ(session.terminating_signal(), SIGKILL);
  }
  EXPECT_EQ(scratch.file_bytes("notes.txt"), "alpha\nbeta\n");

  pty_session again(options_for("notes.txt"));
  ASSERT_TRUE(again.wait_for_text("notes.txt has unsaved changes from ")) << again.standard_error();
  again.send("y\r");
  ASSERT_TRUE(again.wait_for_text("unsaved changes of notes.txt recovered"));
  EXPECT_TRUE(again.screen_contains("second linealpha"));
  again.send(key_save);
  again.send(key_exit);
  ASSERT_TRUE(again.wait_for_exit());
  EXPECT_EQ(again.exit_status(), 0);
  EXPECT_EQ(scratch.file_bytes("notes.txt"), "hello \nsecond linealpha\nbeta\n");
  EXPECT_FALSE(fs::exists(scratch.path(".notes.txt.zu-recovery")));
}

// "no" keeps the file as it is and the changes beside it; a normal exit
// without changes leaves no recovery file.
TEST_F(recovery_session, no_keeps_the_file_and_moves_the_changes_to_a_save_file) {
  scratch.put_file("notes.txt", "alpha\n");
  {
    pty_session session(options_for("notes.txt"));
    ASSERT_TRUE(session.wait_for_text("alpha")) << session.standard_error();
    session.send("kept ");
    ASSERT_TRUE(session.wait_until([this] { return journal_replayed({"alpha"}) == "kept alpha\n"; }))
        << journal();
    session.signal(SIGKILL);
    ASSERT_TRUE(session.wait_for_exit());
  }
  pty_session again(options_for("notes.txt"));
  ASSERT_TRUE(again.wait_for_text("has unsaved changes from ")) << again.standard_error();
  again.send("n\r");
  ASSERT_TRUE(again.wait_for_text("unsaved changes moved to notes.txt.save"));
  again.send(key_exit);
  ASSERT_TRUE(again.wait_for_exit());
  EXPECT_EQ(scratch.file_bytes("notes.txt"), "alpha\n");
  EXPECT_EQ(scratch.file_bytes("notes.txt.save"), "kept alpha\n");
  EXPECT_FALSE(fs::exists(scratch.path(".notes.txt.zu-recovery")));
}

} // namespace
