// Recovery files: the journal an editor keeps of a modified buffer rebuilds
// that buffer byte for byte after the editor is gone; it costs per change;
// it goes when the buffer is saved, left or back to its file.
#include "text/recovery.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "entry/editor_state.h"
#include "support/scoped_environment.h"
#include "support/scratch_directory.h"
#include "support/small_disk.h"
#include "support/screen_fixture.h"
#include "text/buffer.h"
#include "text/folded_file.h"
#include "text/history.h"
#include "text/node.h"

namespace {

// No process has this number: the journals it names are an ended editor's.
constexpr int64_t ended_editor_pid = 0x7FFFFFF0;

// Index 0 of the top fold is "first", 1 the outer fold, 2 the virtual fold, 3 "last" and 4 the end
// marker; inside the outer fold, 0 is "  a", 1 the inner fold, 2 "  c" and 3 the end marker. The
// tests seek by these numbers, so a line added or taken out here shifts them.
const char* const fixture_text = "first\n"
                                 "/*...Souter:2:*/\n"
                                 "  a\n"
                                 "/*...sinner:6:*/\n"
                                 "      b\n"
                                 "/*...e*/\n"
                                 "  c\n"
                                 "/*...e*/\n"
                                 "/*...vother\\46\\c:0:*/\n"
                                 "last\n";

// Plays two editors in one process: the first leaves a journal, editor_reset drops its state, and
// a second opens the same file. After each editor_reset a test has to make a screen and call
// start_editor_state again before it opens a buffer.
class recovery_test : public screen_fixture {
protected:
  void SetUp() override {
    screen_fixture::SetUp();
    // Points the state directory into the scratch directory before any journal is written, so that
    // one which can't lie beside its file lands there and not in the state directory of the user
    // running the tests.
    state.emplace("XDG_STATE_HOME", scratch.path("state"));
    start_editor_state();
    scratch.put_file("f.c", fixture_text);
  }
  // The base class is torn down first, while XDG_STATE_HOME still names the scratch directory;
  // only then is the environment put back.
  void TearDown() override {
    screen_fixture::TearDown();
    state.reset();
  }

  void start_editor_state() { lang = make_language("c", "/*...", "*/", "", "", 0, 0); }

  // Clears the modified flag after reading, so a test starts from an unchanged buffer and sets the
  // flag itself once it has made its change.
  buffer& open(const std::string& name) {
    buffer* b = make_buffer(scratch.path(name), -1, lang);
    read_buffer_file(*b, b->file_name);
    b->modified = false;
    ed().text.current_buffer = b;
    return *b;
  }

  // Writes to a file of its own, so the buffer's text can be compared while the file it was read
  // from stays as it is on disk.
  std::string written(buffer& b) {
    const std::string out = scratch.path("written.out");
    EXPECT_TRUE(write_buffer_file(b, out, false));
    return scratch.file_bytes("written.out");
  }

  std::string journal_path(const std::string& name) {
    return recovery_path_beside(scratch.path(name));
  }
  // Looks only beside the file: false does not rule out a journal in the state directory.
  bool has_journal(const std::string& name) { return std::filesystem::exists(journal_path(name)); }

  // An editor that opened f.c, made the change and was then killed: what
  // its buffer held, as the file would.
  std::string left_by_ended_editor(const std::function<void(buffer&)>& change,
                                   const std::string& name = "f.c") {
    // Set before the update below, because the journal's header takes its process number from
    // here; a later recovery_look then finds an ended editor and not this test's own process.
    ed().text.recovery_pid = ended_editor_pid;
    buffer& b = open(name);
    // Opens a group of changes for undo. A change may close it and open another, as the undo cases
    // do; the end_key_changes below closes whatever is still open.
    begin_key_changes(key_kind::command);
    change(b);
    b.modified = true;
    end_key_changes();
    // With true the journal is written at once; with false a fresh change would only be left
    // waiting, and nothing would be on disk when the editor is reset.
    recovery_update(true);
    const std::string text = written(b);
    editor_reset(); // the journal stays behind
    screen = &use_memory_screen(25, 80);
    start_editor_state();
    return text;
  }

  language* lang = nullptr;
  scratch_directory scratch;
  std::optional<scoped_environment> state;
};

fold& top(buffer& b) {
  return *b.top_fold;
}
// Moves the top fold's cursor onto the outer fold as a side effect; a case that wants the cursor
// elsewhere has to seek again afterwards.
fold& outer(buffer& b) {
  seek_index(top(b), 1);
  return *top(b).current->fold_record();
}
void set_text(node& n, const char* text) {
  set_node_text(n, line_text(text));
}

// Every kind of change the tree records, replayed onto the file as read.
TEST_F(recovery_test, every_kind_of_change_is_rebuilt_byte_for_byte) {
  const std::vector<std::pair<const char*, std::function<void(buffer&)>>> cases{
      {"typing in a line", [](buffer& b) { set_text(*top(b).first, "first, edited"); }},
      {"a line in a nested fold, the cursor elsewhere",
       [](buffer& b) {
         // The inner fold is held by reference while the top fold's cursor goes back to the start,
         // so the changed line's place in the file has to be found from the node and not from the
         // cursor.
         fold& o = outer(b);
         seek_index(o, 1);
         fold& inner = *o.current->fold_record();
         rewind_fold(top(b));
         set_text(*inner.first, "      b, edited");
       }},
      {"a line inserted and one taken out",
       [](buffer& b) {
         // The new line goes in before the cursor, between the inner fold and "  c"; index 3 of
         // the top fold is then "last", which is taken out. The two edits lie in different folds.
         fold& o = outer(b);
         seek_index(o, 2);
         insert_node(o, make_text_node("  new"));
         seek_index(top(b), 3);
         delete_node(top(b));
       }},
      {"a fold put in with all it holds",
       [](buffer& b) {
         // The inner line is added before the fold joins the buffer, so the one insertion into the
         // top fold has to bring the fold's contents into the journal too.
         node_ptr f = make_fold_node("made", 4, 1);
         insert_node(*f->fold_record(), make_text_node("inside"));
         seek_index(top(b), 2);
         insert_node(top(b), std::move(f));
       }},
      {"a fold taken out", [](buffer& b) { seek_index(top(b), 1), delete_node(top(b)); }},
      {"a fold's indent, which moves the marker lines inside it",
       [](buffer& b) {
         seek_index(top(b), 1);
         set_node_indent(*top(b).current, 5);
       }},
      {"a fold closed and a virtual fold's name",
       [](buffer& b) {
         seek_index(top(b), 1);
         set_node_open(*top(b).current, 0);
         seek_index(top(b), 2);
         set_node_text(*top(b).current, line_text("renamed.c"));
       }},
      {"lines changed from the last towards the first, the cursor elsewhere",
       [](buffer& b) {
         fold& o = outer(b);
         rewind_fold(o);
         seek_index(top(b), 4); // the end marker
         set_text(*o.end_marker->prev, "  c, edited");
         set_text(*o.first, "  a, edited");
         set_text(*top(b).end_marker->prev, "last, edited");
         set_text(*top(b).first, "first, edited");
       }},
      {"a line put in between two changed lines",
       [](buffer& b) {
         fold& t = top(b);
         seek_index(t, 4);
         set_text(*t.end_marker->prev, "last, edited");
         seek_index(t, 0);
         insert_node(t, make_text_node("new first"));
         seek_index(t, 5);
         set_text(*t.first->next, "first, edited");
         set_text(*t.end_marker->prev, "last, edited again");
       }},
      {"a change of every line taken back with undo, the cursor at the end",
       [](buffer& b) {
         // Makes two groups: the first edits four lines, the second edits "  a" once more. Two
         // undo steps take back the second group and then the first, with the cursor on the end
         // marker, away from the lines they restore.
         fold& t = top(b);
         set_text(*t.first, "first, edited");
         set_text(*t.end_marker->prev, "last, edited");
         fold& o = outer(b);
         set_text(*o.first, "  a, edited");
         set_text(*o.end_marker->prev, "  c, edited");
         end_key_changes();
         begin_key_changes(key_kind::command);
         set_text(*o.first, "  a, edited again");
         end_key_changes();
         seek_index(t, 4);
         undo_step();
         undo_step();
         set_text(*t.first, "after undo");
       }},
      {"a change taken back with undo",
       [](buffer& b) {
         seek_index(top(b), 3);
         delete_node(top(b));
         end_key_changes();
         undo_step();
         // After the undo the text equals the file again; this last edit gives the journal
         // something to rebuild, and without it the check that the text differs from the fixture
         // would fail.
         set_text(*top(b).first, "after undo");
       }},
  };
  for (const auto& [what, change] : cases) {
    const std::string expected = left_by_ended_editor(change);
    // Guards against a case whose change does nothing: the recovered text would match without any
    // edit having been replayed.
    ASSERT_NE(expected, fixture_text) << what;
    buffer& b = open("f.c");
    const recovery_finding found = recovery_look(b);
    ASSERT_EQ(found.kind, recovery_found::unsaved) << what;
    EXPECT_EQ(found.pid, ended_editor_pid) << what;
    uint64_t line = 0;
    ASSERT_TRUE(recovery_restore(b, found, line)) << what;
    EXPECT_EQ(written(b), expected) << what;
    // The restored buffer counts as modified because its file still holds the old text, as the
    // next check shows.
    EXPECT_EQ(b.modified, 1) << what;
    EXPECT_EQ(scratch.file_bytes("f.c"), fixture_text) << what;
    // The journal is now this editor's: it goes with the buffer's changes.
    EXPECT_EQ(recovery_look(b).kind, recovery_found::nothing) << what;
    recovery_discard(b);
    EXPECT_FALSE(has_journal("f.c")) << what;
    editor_reset();
    screen = &use_memory_screen(25, 80);
    start_editor_state();
  }
}

TEST_F(recovery_test, the_file_is_owner_only_and_names_the_process_and_the_user) {
  buffer& b = open("f.c");
  set_text(*top(b).first, "changed");
  b.modified = true;
  recovery_update(true);
  struct stat status {};
  ASSERT_EQ(stat(journal_path("f.c").c_str(), &status), 0);
  // The mask drops the file type bits, leaving the permissions: read and write for the owner,
  // nothing for group and others.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const std::optional<journal_contents> journal =
      parse_journal(scratch.file_bytes("." + std::string("f.c") + ".zu-recovery"));
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->header.pid, getpid());
  EXPECT_NE(journal->header.process_start, 0u);
  EXPECT_EQ(journal->header.uid, getuid());
  EXPECT_EQ(journal->header.file_name, b.file_name);
}

// The lists the editor fills (*output*, *matches*) name no file of the user's:
// changing one leaves no recovery file in the current directory.
TEST_F(recovery_test, a_list_the_editor_filled_keeps_none) {
  buffer& b = open("f.c");
  // The flag alone makes the difference: the same steps on an ordinary buffer write a journal
  // beside the file.
  b.scratch = true;
  set_text(*top(b).first, "changed");
  b.modified = true;
  recovery_update(true);
  EXPECT_FALSE(has_journal("f.c"));
  EXPECT_EQ(recovery_look(b).kind, recovery_found::nothing);
}

// One line changed in a long file adds about that line to the journal.
TEST_F(recovery_test, a_change_costs_its_own_size_not_the_buffers) {
  // Comes to about 1.29 million bytes, so a journal that held the whole buffer would be far over
  // the limit of 400.
  std::string big;
  for (int k = 0; k < 50000; ++k) big += "line " + std::to_string(k) + " of a long file\n";
  scratch.put_file("big.c", big);
  buffer& b = open("big.c");
  seek_index(top(b), 30000);
  set_text(*top(b).current, "changed");
  b.modified = true;
  recovery_update(true);
  const uintmax_t first = std::filesystem::file_size(journal_path("big.c"));
  EXPECT_LT(first, 400u); // the header and one line
  // The twenty texts are 7 or 8 bytes each, 150 together, so writing every one out in full would
  // break the limit of 100: changes to one line between two updates have to be combined. The
  // subtraction is unsigned, so a journal that shrank would fail the check as well.
  for (int k = 0; k < 20; ++k) set_text(*top(b).current, ("typed " + std::to_string(k)).c_str());
  recovery_update(true);
  EXPECT_LT(std::filesystem::file_size(journal_path("big.c")) - first, 100u);
}

// A directory whose disk is full takes the journal's file but not its bytes:
// the journal goes on to the state directory, and a later editor recovers it.
TEST_F(recovery_test, a_full_disk_beside_the_file_passes_the_journal_on) {
  const std::string small = scratch.path("small");
  // Reports by number instead of by assertion: 0 is success, 2 to 6 each name the step that
  // failed, and -1 is kept for a disk that could not be mounted.
  const int status = on_small_disk(small, "64k", [&] {
    scratch.put_file("small/f.c", fixture_text);
    { // fill the disk to its last block
      std::ofstream filler(small + "/filler", std::ios::binary);
      const std::string block(4096, 'x');
      // Offers 256 KiB to a disk of 64 KiB; flushing each block makes the stream fail as soon as
      // one doesn't fit, which ends the loop.
      for (int k = 0; k < 64 && filler; ++k) filler << block << std::flush;
    }
    const std::string expected = left_by_ended_editor([](buffer& b) {
      set_text(*top(b).first, "typed on a full disk");
    }, "small/f.c");
    if (has_journal("small/f.c")) return 2; // nothing half-written stays beside the file
    if (std::filesystem::is_empty(scratch.path("state/zu"))) return 3;
    buffer& b = open("small/f.c");
    const recovery_finding found = recovery_look(b);
    if (found.kind != recovery_found::unsaved) return 4;
    uint64_t line = 0;
    if (!recovery_restore(b, found, line)) return 5;
    return written(b) == expected ? 0 : 6;
  });
  if (status == -1) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(status, 0);
}

TEST_F(recovery_test, saving_leaving_or_going_back_to_the_file_removes_it) {
  const std::vector<std::pair<const char*, std::function<void(buffer&)>>> endings{
      {"saved",
       [](buffer& b) {
         save_buffer(b);
         b.modified = false;
         recovery_update(false);
       }},
      {"back to the file (undone)",
       [](buffer& b) {
         // Only the flag is cleared and the text stays "changed": the journal goes because the
         // buffer no longer counts as modified, not because its text was compared with the file.
         b.modified = false;
         recovery_update(false);
       }},
      {"left on purpose (the editor ends)", [](buffer&) { recovery_discard_all(); }},
      {"buffer deleted",
       [this](buffer& b) {
         // Another buffer is made current first, so that current_buffer is not left pointing at
         // the one being deleted.
         ed().text.current_buffer = make_buffer("", -1, lang);
         delete_buffer(&b);
       }},
  };
  for (const auto& [what, ending] : endings) {
    buffer& b = open("f.c");
    set_text(*top(b).first, "changed");
    b.modified = true;
    recovery_update(false); // a change is not written at once
    EXPECT_FALSE(has_journal("f.c")) << what;
    EXPECT_TRUE(recovery_has_work()) << what;
    recovery_update(true);
    ASSERT_TRUE(has_journal("f.c")) << what;
    ending(b);
    EXPECT_FALSE(has_journal("f.c")) << what;
    editor_reset();
    screen = &use_memory_screen(25, 80);
    start_editor_state();
    // The "saved" ending wrote "changed" into f.c, so the next ending needs the original text
    // back.
    scratch.put_file("f.c", fixture_text);
  }
}

TEST_F(recovery_test, a_file_that_changed_since_is_not_replayed_and_its_changes_are_kept) {
  left_by_ended_editor([](buffer& b) { set_text(*top(b).first, "edited"); });
  const std::string journal = scratch.file_bytes(".f.c.zu-recovery");
  scratch.put_file("f.c", "another program wrote this\n");
  buffer& b = open("f.c");
  const recovery_finding found = recovery_look(b);
  ASSERT_EQ(found.kind, recovery_found::stale);
  EXPECT_EQ(recovery_set_aside(b, found), scratch.path("f.c.save"));
  // Without its base the edits cannot be rebuilt as text: the journal itself is kept.
  EXPECT_EQ(scratch.file_bytes("f.c.save"), journal);
  EXPECT_FALSE(has_journal("f.c"));
  EXPECT_EQ(scratch.file_bytes("f.c"), "another program wrote this\n");
}

TEST_F(recovery_test, changes_not_recovered_go_to_a_save_file_as_text) {
  const std::string expected = left_by_ended_editor([](buffer& b) {
    set_text(*top(b).first, "edited");
  });
  // Written after the journal, so it is the newer of the two; it also takes the name f.c.save, and
  // the changes have to go to f.c.save.1 instead of over it.
  scratch.put_file("f.c.save", "an older save\n");
  buffer& b = open("f.c");
  const recovery_finding found = recovery_look(b);
  ASSERT_EQ(found.kind, recovery_found::unsaved);
  EXPECT_TRUE(found.newer_save);
  EXPECT_EQ(recovery_set_aside(b, found), scratch.path("f.c.save.1"));
  EXPECT_EQ(scratch.file_bytes("f.c.save.1"), expected);
  EXPECT_EQ(scratch.file_bytes("f.c.save"), "an older save\n");
  EXPECT_FALSE(has_journal("f.c"));
  EXPECT_EQ(written(b), fixture_text);
}

// A kill in the middle of an update leaves part of a batch: what came before it is recovered.
TEST_F(recovery_test, a_torn_last_update_is_left_out) {
  const std::string expected = left_by_ended_editor([](buffer& b) {
    set_text(*top(b).first, "edited");
  });
  {
    // Appended behind the finished first batch, with no commit after it, so the edits up to that
    // batch's commit are what is expected back. The block closes the stream, which puts the bytes
    // in the file before the journal is read.
    std::ofstream torn(journal_path("f.c"), std::ios::app | std::ios::binary);
    torn << "r 0\n100 only a part of";
  }
  buffer& b = open("f.c");
  const recovery_finding found = recovery_look(b);
  ASSERT_EQ(found.kind, recovery_found::unsaved);
  uint64_t line = 0;
  ASSERT_TRUE(recovery_restore(b, found, line));
  EXPECT_EQ(written(b), expected);
}

TEST_F(recovery_test, a_running_editors_file_is_named_with_its_process) {
  // The child only waits, giving the journal the number of a process that really runs. It leaves
  // with _exit so that it never goes on into the test or runs the parent's exit handlers.
  const pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  ed().text.recovery_pid = child;
  buffer& b = open("f.c");
  set_text(*top(b).first, "edited");
  b.modified = true;
  recovery_update(true);
  editor_reset();
  screen = &use_memory_screen(25, 80);
  start_editor_state();
  buffer& again = open("f.c");
  const recovery_finding found = recovery_look(again);
  EXPECT_EQ(found.kind, recovery_found::live_editor);
  EXPECT_EQ(found.pid, child);
  // This editor's own changes to the file go elsewhere, never over the other's.
  set_text(*top(again).first, "mine");
  again.modified = true;
  recovery_update(true);
  EXPECT_NE(again.recovery.path, journal_path("f.c"));
  // Searching backwards from position 0 can match only at the start, so this checks that the path
  // begins with the state directory.
  EXPECT_EQ(again.recovery.path.rfind(scratch.path("state/zu/"), 0), 0u) << again.recovery.path;
  kill(child, SIGKILL);
  // Reaping matters: a killed child keeps its process number until it is waited for, and could
  // still pass for a running editor. Once it is gone, the same journal counts as unsaved changes.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(recovery_look(again).kind, recovery_found::unsaved);
}

} // namespace
