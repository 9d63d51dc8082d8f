// The questions asked when a file opened has a recovery file: recover or
// not, edit a file another editor has, and what each answer leaves behind.
#include "commands/recovery_offer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>

#include "entry/editor_state.h"
#include "support/editor_errors.h"
#include "support/scoped_environment.h"
#include "support/scratch_directory.h"
#include "support/fresh_editor.h"
#include "support/memory_screen.h"
#include "support/message_screen.h"
#include "text/buffer.h"
#include "text/folded_file.h"
#include "text/node.h"
#include "text/recovery.h"

namespace {

// That is 2147483632, far above the largest process id Linux hands out (4194304), so the journal's
// owner counts as ended.
constexpr int64_t ended_editor_pid = 0x7FFFFFF0; // no process has it

// Each test starts from notes.txt with two lines on disk. changes_left_by leaves a journal behind,
// open reads the file again, and the keys are queued before offer_recovery, which reads them while
// it runs.
class recovery_offer_test : public fresh_editor {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    screen = &use_message_screen();
    // Set before a buffer is opened, so state kept under XDG_STATE_HOME lands in the scratch
    // directory and not in the user's own.
    state.emplace("XDG_STATE_HOME", scratch.path("state"));
    lang = make_language("plain", "", "", "", "", 0, 0);
    name = scratch.put_file("notes.txt", "alpha\nbeta\n");
  }
  void TearDown() override {
    fresh_editor::TearDown();
    // The variable gets its old value back only after the editor has been torn down.
    state.reset();
  }

  // Clears the modified flag after reading, so a flag found set later comes from the answer given
  // and not from the load.
  buffer& open() {
    buffer* b = make_buffer(name, -1, lang);
    read_buffer_file(*b, name);
    b->modified = false;
    return *b;
  }

  // An editor of that process changed the first line; the journal stays.
  void changes_left_by(int64_t pid) {
    // Set before the changes are made, since this is the process the later question takes for the
    // journal's owner.
    ed().text.recovery_pid = pid;
    buffer& b = open();
    set_node_text(*b.top_fold->first, line_text("alpha, edited"));
    b.modified = true;
    recovery_update(true);
    editor_reset();
    // The reset ends the old editor state, so the screen and language pointers are fetched again;
    // the journal on disk outlives it.
    screen = &use_message_screen();
    lang = make_language("plain", "", "", "", "", 0, 0);
  }

  std::string first_line(const buffer& b) const { return std::string(b.top_fold->first->text()); }
  bool journal_exists() const { return std::filesystem::exists(recovery_path_beside(name)); }

  message_screen* screen = nullptr;
  language* lang = nullptr;
  std::string name;
  scratch_directory scratch;
  std::optional<scoped_environment> state;
};

TEST_F(recovery_offer_test, yes_rebuilds_the_changes) {
  changes_left_by(ended_editor_pid);
  buffer& b = open();
  screen->push_keys({'y', 13});
  const recovery_offer_outcome outcome = offer_recovery(b);
  EXPECT_TRUE(outcome.keep_buffer);
  EXPECT_EQ(outcome.message, "unsaved changes of " + name + " recovered");
  EXPECT_EQ(first_line(b), "alpha, edited");
  // The recovered text exists only in the buffer: it counts as modified, and the file keeps its
  // old bytes until it is written.
  EXPECT_EQ(b.modified, 1);
  EXPECT_EQ(scratch.file_bytes("notes.txt"), "alpha\nbeta\n");
}

TEST_F(recovery_offer_test, the_question_names_the_file_and_the_time_of_the_changes) {
  changes_left_by(ended_editor_pid);
  buffer& b = open();
  screen->push_keys({27});
  EXPECT_EQ(error_of([&] { offer_recovery(b); }), error_aborted);
  // Only the first two digits of the year are compared, as the rest of the time differs from run
  // to run.
  EXPECT_TRUE(screen->was_asked("notes.txt has unsaved changes from 20"))
      << ::testing::PrintToString(screen->messages_at_keys);
  // Esc decides nothing: the file and the changes stay as they were.
  EXPECT_EQ(first_line(b), "alpha");
  EXPECT_EQ(b.modified, 0);
  EXPECT_TRUE(journal_exists());
  EXPECT_FALSE(std::filesystem::exists(name + ".save"));
}

TEST_F(recovery_offer_test, no_keeps_the_file_and_moves_the_changes_beside_it) {
  changes_left_by(ended_editor_pid);
  buffer& b = open();
  screen->push_keys({'n', 13});
  const recovery_offer_outcome outcome = offer_recovery(b);
  EXPECT_EQ(outcome.message, "unsaved changes moved to " + name + ".save");
  EXPECT_EQ(first_line(b), "alpha");
  EXPECT_EQ(b.modified, 0);
  EXPECT_EQ(scratch.file_bytes("notes.txt.save"), "alpha, edited\nbeta\n");
  EXPECT_FALSE(journal_exists());
  // Opened again, the newer save file is mentioned, and nothing is asked.
  std::filesystem::last_write_time(name, std::filesystem::last_write_time(name) - std::chrono::hours(1));
  // The file is now dated an hour back, so the save file is newer whatever the resolution of the
  // file times.
  buffer& again = open();
  EXPECT_EQ(offer_recovery(again).message, name + ".save is newer than the file");
}

TEST_F(recovery_offer_test, a_file_another_editor_has_is_edited_only_when_the_user_says_so) {
  // The child gives a process id that is really alive. It only waits, and leaves through _exit so
  // that it never runs the test program's own exit handlers.
  const pid_t other = fork();
  if (other == 0) {
    pause();
    _exit(0);
  }
  changes_left_by(other);
  const std::string question =
      "notes.txt is being edited by process " + std::to_string(other) + ", edit anyway: ";
  buffer& b = open();
  screen->push_keys({'y', 13});
  EXPECT_TRUE(offer_recovery(b).keep_buffer);
  EXPECT_TRUE(screen->was_asked(question)) << ::testing::PrintToString(screen->messages_at_keys);
  EXPECT_TRUE(journal_exists()); // the other editor's, untouched

  buffer& declined = open();
  // Copied first, because the reference is no longer valid once the buffer has been dropped.
  const uint64_t declined_number = declined.number;
  ed().text.current_buffer = make_buffer("", -1, lang);
  screen->push_keys({'n', 13});
  EXPECT_EQ(error_of([&] { offer_recovery_or_drop(declined); }), error_aborted);
  EXPECT_EQ(find_buffer_by_number(declined_number), nullptr);
  // The EXPECT checks above let the test go on when one fails, so the child is still killed and
  // reaped; an ASSERT there could leave it behind.
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
}

} // namespace
