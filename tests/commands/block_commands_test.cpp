// The block commands on a small fold: the block test, folding and unfolding,
// shifting, reading and writing, filters through real programs, deleting and
// yanking onto the undelete stack.
#include "interpreter/handlers.h"

#include <filesystem>
#include <string>
#include <vector>

#include "editing_fixture.h"
#include "shell/shell_state.h"
#include "support/keys.h"
#include "support/scoped_environment.h"
#include "support/scratch_directory.h"
#include "terminal/terminal.h"

namespace {

namespace fs = std::filesystem;
using lines_t = std::vector<std::string>;

// Gives each test fold markers to write with, a terminal, a scratch directory as the current
// directory and /bin/sh as the shell. Bare file names such as "out" therefore land in the scratch
// directory, where the tests look for them.
class block_commands : public editing_test {
protected:
  // The base set-up runs first because the lines after it write through lang. A failed ASSERT here
  // keeps the test body from running.
  void SetUp() override {
    editing_test::SetUp();
    lang->comment_start = "/*...";
    lang->comment_end = "*/";
    ASSERT_TRUE(terminal_init(terminal_mode_keep_rows));
  }

  // A buffer holding only these lines, whatever it held before.
  void reload(std::initializer_list<std::string_view> tree) {
    buf->top_fold = make_fold("", 0, 0);
    // current_fold is a bare pointer into the tree, so it has to follow the new top fold before
    // load or cur() uses it.
    buf->current_fold = buf->top_fold.get();
    load(tree);
  }
  void mark(uint64_t first, uint64_t end) {
    cur().mark_1 = first;
    cur().mark_2 = end;
  }
  // Runs an action that must fail with this error, checking its message.
  void expect_error(std::string_view action, uint16_t code) {
    // Failure shows twice, as a false result and as the table's text for the code. The action is
    // printed because callers run this in loops.
    EXPECT_FALSE(run(action)) << action;
    EXPECT_EQ(message(), error_table[code]) << action;
  }
  undelete_entry& newest() {
    undelete_entry* entry = newest_undelete();
    EXPECT_NE(entry, nullptr);
    return *entry;
  }
  // The entry keeps its block as the contents of a fold, so the list ends with the "^" of that
  // fold's end marker; an empty block gives just "^".
  lines_t held_lines() { return lines_of(*newest().lines->fold_record()); }
  // The index must name an existing line, as the walk does not stop at the end of the list. A text
  // line gives an empty list, which differs from an empty fold, whose list still holds "^".
  lines_t lines_of_fold_at(uint16_t index) {
    node* n = cur().first;
    for (uint16_t i = 0; i < index; ++i) n = n->next;
    return n->fold_record() ? lines_of(*n->fold_record()) : lines_t{};
  }
  // Temporary files of filters the scratch directory still holds.
  std::vector<std::string> temporary_files_left() {
    std::vector<std::string> left;
    // The iterator does not descend, so only files directly in the scratch directory are seen.
    for (const auto& entry : fs::directory_iterator(scratch.root()))
      if (entry.path().filename().string().starts_with("zu")) left.push_back(entry.path().string());
    return left;
  }

  // Has to be declared before the member below, which is built from its root. Destruction runs in
  // reverse, so the current directory and SHELL objects end before the directory object does.
  scratch_directory scratch;
  scoped_current_directory inside{scratch.root()};
  // Pins the shell, since the failed filter test expects messages that name /bin/sh.
  scoped_environment shell{"SHELL", "/bin/sh"};
};

TEST_F(block_commands, marks_are_set_at_the_cursor_and_the_moves_go_to_them) {
  load({"a", "b", "c", "d"});
  expect_error("block_to_mark_1", error_not_found);
  expect_error("block_to_mark_2", error_not_found);
  place(1, 0);
  ASSERT_TRUE(run("block_mark_1"));
  place(4, 0); // the end marker may be a mark
  ASSERT_TRUE(run("block_mark_2"));
  EXPECT_EQ(cur().mark_1, 1);
  EXPECT_EQ(cur().mark_2, 4);
  // Moves the cursor off both marks, so that the two jumps below have to move it.
  place(2, 0);
  ASSERT_TRUE(run("block_to_mark_1"));
  EXPECT_EQ(cur().cursor_index, 1);
  ASSERT_TRUE(run("block_to_mark_2"));
  EXPECT_EQ(cur().cursor_index, 4) << "the line after the block, not its last line";
  expect_line_in_step();
  ASSERT_TRUE(run("block_unmark"));
  EXPECT_EQ(cur().mark_1, mark_unset);
  EXPECT_EQ(cur().mark_2, mark_unset);
}

// Seven actions meet four pairs of marks, 28 refusals in all, and the text is compared after each
// one.
TEST_F(block_commands, every_command_that_needs_a_block_refuses_without_one) {
  const char* actions[] = {
      "block_fold \"t\" no 0", "block_entab",  "block_detab", "block_write \"out\" no",
      "block_filter \"sort\"", "block_delete", "block_yank"};
  struct marks_t {
    // In order: no mark, only the first, only the second, and both but reversed. Equal marks are
    // missing here because they make a valid empty block.
    uint64_t first, end;
  } no_blocks[] = {{mark_unset, mark_unset}, {1, mark_unset}, {mark_unset, 2}, {2, 1}};
  load({"a", "b", "c"});
  for (const char* action : actions) {
    for (const marks_t& m : no_blocks) {
      mark(m.first, m.end);
      expect_error(action, error_no_block);
      EXPECT_EQ(lines(), (lines_t{"a", "b", "c", "^"})) << action;
    }
  }
  // Checked once after all the refusals: a single command that acted before testing the marks
  // would leave an undelete entry, a file or a modified buffer behind.
  EXPECT_EQ(newest_undelete(), nullptr);
  EXPECT_FALSE(fs::exists(scratch.root() / "out"));
  EXPECT_EQ(buf->modified, 0);
}

TEST_F(block_commands, a_restricted_editor_refuses_a_filter_before_looking_for_a_block) {
  load({"a"});
  ed().shell.restricted = true;
  // No marks are set yet, so getting this error and not error_no_block shows which check comes
  // first.
  expect_error("block_filter \"sort\"", error_restricted_editor);
  mark(0, 1);
  expect_error("block_filter \"sort\"", error_restricted_editor);
  EXPECT_EQ(lines(), (lines_t{"a", "^"}));
  // The terminal was not given back even once, so the refusal came before any hand-over to a
  // program.
  EXPECT_EQ(screen->give_backs, 0);
}

// Equal marks name a place between lines. Each command runs its normal course there: a file of
// zero bytes, an undelete entry with only the end marker, filter output put in with nothing taken
// out, and a fold with no lines.
TEST_F(block_commands, an_empty_block_is_a_block) {
  load({"a", "b"});
  mark(1, 1);
  ASSERT_TRUE(run("block_write \"empty\" no"));
  EXPECT_TRUE(fs::exists(scratch.root() / "empty"));
  EXPECT_EQ(scratch.file_bytes("empty"), "");
  ASSERT_TRUE(run("block_delete"));
  EXPECT_EQ(newest().kind, undelete_kind::block);
  EXPECT_EQ(held_lines(), (lines_t{"^"}));
  // The marks are set again because deleting a block unsets them.
  mark(1, 1);
  place(1, 0);
  // echo ignores its empty input and writes one line, so the block grows from marks 1 and 1 to 1
  // and 2.
  ASSERT_TRUE(run("block_filter \"echo from nothing\""));
  EXPECT_EQ(lines(), (lines_t{"a", "from nothing", "b", "^"}));
  EXPECT_EQ(cur().mark_1, 1);
  EXPECT_EQ(cur().mark_2, 2);
  mark(1, 1);
  ASSERT_TRUE(run("block_fold \"none\" no 0"));
  EXPECT_EQ(lines(), (lines_t{"a", "{{{none", "from nothing", "b", "^"}));
  EXPECT_EQ(lines_of_fold_at(1), (lines_t{"^"}));
}

// The block b c, with the cursor above, inside, right after and below it.
TEST_F(block_commands, fold_puts_the_new_fold_where_the_cursor_is) {
  // fold_index is where the cursor's line stands once the block is out. With the cursor on e,
  // index 4, taking out b and c leaves e at 2, so the fold goes in at 2 and pushes e down. A
  // cursor inside the block or right after it gives the block's own start, 1.
  struct case_t {
    uint16_t cursor, first, end;
    lines_t after;
    uint16_t fold_index;
    lines_t in_fold;
  } cases[] = {
      {0, 1, 3, {"{{{T", "a", "d", "e", "^"}, 0, {"b", "c", "^"}},
      {2, 1, 3, {"a", "{{{T", "d", "e", "^"}, 1, {"b", "c", "^"}},
      {3, 1, 3, {"a", "{{{T", "d", "e", "^"}, 1, {"b", "c", "^"}},
      {4, 1, 3, {"a", "d", "{{{T", "e", "^"}, 2, {"b", "c", "^"}},
      {5, 3, 5, {"a", "b", "c", "{{{T", "^"}, 3, {"d", "e", "^"}}, // mark 2 on the end marker
  };
  for (const case_t& c : cases) {
    reload({"a", "b", "c", "d", "e"});
    place(c.cursor, 0);
    mark(c.first, c.end);
    // The arguments are the title, whether the fold starts open, and its indent, as the checks on
    // the new fold below confirm.
    ASSERT_TRUE(run("block_fold \"T\" yes 2")) << message();
    EXPECT_EQ(lines(), c.after) << c.cursor;
    EXPECT_EQ(cur().cursor_index, c.fold_index) << c.cursor;
    EXPECT_EQ(lines_of_fold_at(c.fold_index), c.in_fold) << c.cursor;
    const fold& made = *cursor_node().fold_record();
    EXPECT_EQ(made.open, 1);
    EXPECT_EQ(made.indent, 2);
    // The first term is the fold's indent and the last the length of the title T, so a change to
    // the action above changes this sum.
    EXPECT_EQ(cur().cursor_column, 2 + 4 + 1) << "the end of the fold line";
    // The marked lines now live inside the new fold, so the old indexes no longer name them here.
    EXPECT_EQ(cur().mark_1, mark_unset);
    EXPECT_EQ(buf->modified, 1);
    expect_line_in_step();
  }
}

// Past the old 65,535-line border: a fold of 70,000 lines is made and its
// lines counted whole.
TEST_F(block_commands, a_fold_of_70000_lines_is_made_and_counted) {
  load({});
  for (uint32_t k = 0; k < 70000; ++k) insert_node(cur(), make_text_node("x"));
  mark(0, 70000);
  ASSERT_TRUE(run("block_fold \"big\" no 0")) << message();
  // The fold and the end marker are the two nodes left at this level.
  EXPECT_EQ(cur().node_count, 2u);
  // line_count also counts what is inside folds: 70,000 lines, the new fold's end marker, the fold
  // line itself and the outer end marker make 70,003.
  EXPECT_EQ(cur().line_count, 70003u);
  EXPECT_EQ(cursor_node().fold_record()->node_count, 70001u);
  expect_line_in_step();
}

TEST_F(block_commands, unfold_turns_a_fold_into_a_block) {
  // The marks take in just what came out of the fold: two lines at index 1 give 1 and 3, an empty
  // fold gives 1 and 1.
  struct case_t {
    std::initializer_list<std::string_view> tree;
    uint16_t cursor;
    lines_t after;
    uint16_t first, end;
  } cases[] = {
      {{"a", "{{{F", "b", "c", "}}}", "d"}, 1, {"a", "b", "c", "d", "^"}, 1, 3},
      {{"a", "{{{F", "}}}", "d"}, 1, {"a", "d", "^"}, 1, 1}, // the cursor on the line after
  };
  for (const case_t& c : cases) {
    reload(c.tree);
    // Starting at column 5 makes the check for column 0 below mean something.
    place(c.cursor, 5);
    ASSERT_TRUE(run("block_unfold")) << message();
    EXPECT_EQ(lines(), c.after);
    EXPECT_EQ(cur().mark_1, c.first);
    EXPECT_EQ(cur().mark_2, c.end);
    EXPECT_EQ(cur().cursor_index, c.first);
    EXPECT_EQ(cur().cursor_column, 0);
    EXPECT_EQ(buf->modified, 1);
    expect_line_in_step();
  }
  reload({"text", ":::other.c"});
  // Three kinds of line that are not folds: plain text, the ":::" line and the end marker.
  for (uint16_t at : {0, 1, 2}) {
    place(at, 0);
    expect_error("block_unfold", error_expected_fold_line);
  }
}

TEST_F(block_commands, entab_and_detab_shift_by_one_tab_stop) {
  // A tab size of 4 shifts by four spaces, while 0 shifts by one tab character and moves a fold's
  // indent by 8. The column counts characters, so it goes from 1 to 5 with spaces but only from 1
  // to 2 with a tab. When it is shifted back it stops at 0: column 3 less 4 gives 0.
  struct case_t {
    uint8_t tab_size;
    const char* action;
    std::string text;
    uint16_t indent, column;
    std::string text_after;
    uint16_t indent_after, column_after;
  } cases[] = {
      {4, "block_entab", "x", 0, 1, "    x", 4, 5},
      {0, "block_entab", "x", 0, 1, "\tx", 8, 2},
      {4, "block_detab", "    x", 6, 5, "x", 2, 1},
      {0, "block_detab", "\tx", 8, 1, "x", 0, 0},
      // Not a whole stop to take: the line stays, the cursor still moves.
      {4, "block_detab", "   x", 3, 3, "   x", 3, 0},
      {4, "block_detab", "  ", 0, 9, "  ", 0, 5},
  };
  for (const case_t& c : cases) {
    lang->tab_size = c.tab_size;
    reload({std::string_view(c.text), "{{{F", "}}}", "after"});
    // load leaves this fold's indent to be set by hand. The fold shifts through its indent number,
    // while the text line gains or loses characters.
    cur().current->next->fold_record()->indent = c.indent;
    place(0, c.column);
    // The block holds the text line and the fold; "after" lies outside it and must keep its text.
    mark(0, 2);
    ASSERT_TRUE(run(c.action)) << message();
    EXPECT_EQ(cur().first->text(), c.text_after) << c.action << " " << c.text;
    EXPECT_EQ(cur().first->next->fold_record()->indent, c.indent_after) << c.action;
    EXPECT_EQ(cur().cursor_index, 0);
    EXPECT_EQ(cur().cursor_column, c.column_after) << c.action << " " << c.text;
    EXPECT_EQ(cur().mark_1, 0);
    EXPECT_EQ(cur().mark_2, 2);
    EXPECT_EQ(cur().first->next->next->text(), "after");
    EXPECT_EQ(buf->modified, 1);
  }
}

// Lines and fold indents grow past 240; an indent that would wrap is left alone.
TEST_F(block_commands, entab_shifts_long_lines_and_large_indents) {
  lang->tab_size = 4;
  // 237 characters plus a stop of 4 make 241, just past 240, and the fold indent 238 below becomes
  // 242.
  const std::string long_line(237, 'y');
  load({"short", "{{{F", "}}}", long_line, "{{{G", "}}}", "z"});
  cur().first->next->fold_record()->indent = 238;
  // Two below the largest value: adding 4 would wrap round to 1, so this fold keeps its indent
  // while the other lines of the block shift.
  const uint64_t near_wrap = std::numeric_limits<uint64_t>::max() - 2;
  cur().first->next->next->next->fold_record()->indent = near_wrap;
  place(0, 2);
  mark(0, 4);
  ASSERT_TRUE(run("block_entab")) << message();
  EXPECT_EQ(lines(), (lines_t{"    short", "{{{F", "    " + long_line, "{{{G", "z", "^"}));
  EXPECT_EQ(cur().first->next->fold_record()->indent, 242);
  EXPECT_EQ(cur().first->next->next->next->fold_record()->indent, near_wrap);
  expect_line_in_step();
}

TEST_F(block_commands, read_inserts_a_file_as_the_new_block) {
  // Four lines in the file become two at this level, since the marker lines turn into a fold that
  // holds "two".
  scratch.put_file("part.txt", "one\n/*...Sinner:0:*/\ntwo\n/*...e*/\n");
  load({"a", "b"});
  place(1, 1);
  // Old marks that must give way: the two lines read go in above b, at index 1, so the new block
  // is 1 to 3.
  mark(0, 2);
  ASSERT_TRUE(run("block_read \"part.txt\"")) << message();
  EXPECT_EQ(lines(), (lines_t{"a", "one", "{{{inner", "b", "^"}));
  EXPECT_EQ(lines_of_fold_at(2), (lines_t{"two", "^"}));
  EXPECT_EQ(cur().cursor_index, 1) << "on the first line read";
  EXPECT_EQ(cur().cursor_column, 0);
  EXPECT_EQ(cur().mark_1, 1);
  EXPECT_EQ(cur().mark_2, 3);
  EXPECT_EQ(buf->modified, 1);
  expect_line_in_step();
}

TEST_F(block_commands, a_failed_read_leaves_the_fold_as_it_was) {
  scratch.put_file("broken.txt", "one\n/*...Sno end:0:*/\ntwo\n");
  load({"a", "b"});
  place(1, 0);
  mark(0, 1);
  // The two failures differ in what happens to the marks: a file that cannot be opened leaves them
  // set, while one that fails during reading unsets them. The text stays the same in both cases.
  expect_error("block_read \"missing.txt\"", error_cant_open_file);
  EXPECT_EQ(cur().mark_2, 1) << "marks alone when the file cannot be opened";
  EXPECT_FALSE(run("block_read \"broken.txt\""));
  EXPECT_EQ(message(), "fold structure of file corrupt at line 2") << "where, as opening says";
  EXPECT_EQ(lines(), (lines_t{"a", "b", "^"}));
  EXPECT_EQ(cur().cursor_index, 1);
  EXPECT_EQ(cur().mark_1, mark_unset);
  EXPECT_EQ(cur().mark_2, mark_unset);
  expect_line_in_step();
}

// A block read that takes the buffer past 65,535 lines goes in whole.
TEST_F(block_commands, a_read_past_65535_lines_goes_in_whole) {
  std::string thousand;
  for (int k = 0; k < 1000; ++k) thousand += "read\n";
  scratch.put_file("thousand.txt", thousand);
  load({"last"});
  for (int k = 0; k < 65000; ++k) insert_node(cur(), make_text_node("x"));
  mark(0, 1);
  ASSERT_TRUE(run("block_read \"thousand.txt\"")) << message();
  // 65,000 inserted lines, "last", the 1,000 lines read and the end marker make 66,002.
  EXPECT_EQ(cur().node_count, 66002u);
  EXPECT_EQ(buf->top_fold->line_count, 66002u);
  EXPECT_EQ(cur().mark_2 - cur().mark_1, 1000u);
  expect_line_in_step();
}

TEST_F(block_commands, write_and_append_give_the_block_in_the_folded_format) {
  load({"a", "{{{F", "in", "}}}", "b"});
  place(2, 0);
  // The block is the fold at index 1 and the line b. The fold is written with its contents, so two
  // lines on screen become four in the file.
  mark(1, 3);
  ASSERT_TRUE(run("block_write \"out.txt\" no")) << message();
  EXPECT_EQ(scratch.file_bytes("out.txt"), "/*...sF:0:*/\nin\n/*...e*/\nb\n");
  mark(0, 1);
  // The last argument asks to append. No answer is queued for this run, and the block goes in
  // after the earlier text.
  ASSERT_TRUE(run("block_write \"out.txt\" yes"));
  EXPECT_EQ(scratch.file_bytes("out.txt"), "/*...sF:0:*/\nin\n/*...e*/\nb\na\n");
  // Over a file that exists only when the user says so.
  screen->push_text("n");
  screen->push_keys({key_code_of("Enter")});
  // Answering n counts as success and leaves the file alone, whereas Esc below ends the command
  // with error_aborted.
  ASSERT_TRUE(run("block_write \"out.txt\" no"));
  EXPECT_EQ(scratch.file_bytes("out.txt"), "/*...sF:0:*/\nin\n/*...e*/\nb\na\n");
  screen->push_keys({key_code_of("Esc")});
  expect_error("block_write \"out.txt\" no", error_aborted);
  screen->push_text("y");
  screen->push_keys({key_code_of("Enter")});
  ASSERT_TRUE(run("block_write \"out.txt\" no"));
  EXPECT_EQ(scratch.file_bytes("out.txt"), "a\n");
  // Each queued answer was used up, so the question was really asked for each of the three writes.
  EXPECT_FALSE(screen->keys_left());
  // Writing a block is not saving or changing the buffer: modified stays 0 and the cursor stays
  // put.
  EXPECT_EQ(buf->modified, 0);
  EXPECT_EQ(cur().cursor_index, 2);
  fs::create_directory(scratch.root() / "a_directory");
  expect_error("block_write \"a_directory\" no", error_cant_write_file);
}

TEST_F(block_commands, filter_passes_folds_through_as_marker_lines) {
  load({"pear", "{{{inner", "zeta", "}}}", "apple", "kept"});
  place(2, 3);
  mark(0, 3);
  // Clears the counts, so that the single hand-over and return checked below belong to this
  // filter.
  screen->reset_counts();
  ASSERT_TRUE(run("block_filter \"tr a-z A-Z\"")) << message();
  EXPECT_EQ(lines(), (lines_t{"PEAR", "{{{INNER", "APPLE", "kept", "^"}));
  EXPECT_EQ(lines_of_fold_at(1), (lines_t{"ZETA", "^"}));
  EXPECT_EQ(cur().mark_1, 0);
  EXPECT_EQ(cur().mark_2, 3);
  EXPECT_EQ(cur().cursor_index, 0);
  EXPECT_EQ(cur().cursor_column, 0);
  EXPECT_EQ(buf->modified, 1);
  expect_line_in_step();
  EXPECT_EQ(held_lines(), (lines_t{"pear", "{{{inner", "apple", "^"})) << "the old block";
  // The cursor stands at index 0 after the filter, so the old block returns above the output and
  // its fold is the one at index 1.
  ASSERT_TRUE(run("other_undelete")) << message();
  EXPECT_EQ(lines(),
            (lines_t{"pear", "{{{inner", "apple", "PEAR", "{{{INNER", "APPLE", "kept", "^"}));
  EXPECT_EQ(lines_of_fold_at(1), (lines_t{"zeta", "^"}));
  EXPECT_EQ(screen->give_backs, 1);
  EXPECT_EQ(screen->take_overs, 1);
  EXPECT_TRUE(screen->taken_over);
  EXPECT_EQ(temporary_files_left(), std::vector<std::string>{});
}

TEST_F(block_commands, filter_output_lands_at_the_cursor) {
  load({"b", "a", "x", "y"});
  place(3, 0);
  mark(0, 2);
  // The cursor is on y, index 3. Without the two block lines y stands at 1, so the output goes in
  // there and the marks become 1 and 3. LC_ALL=C makes the sort order independent of the user's
  // locale.
  ASSERT_TRUE(run("block_filter \"LC_ALL=C sort\"")) << message();
  EXPECT_EQ(lines(), (lines_t{"x", "a", "b", "y", "^"}));
  EXPECT_EQ(cur().mark_1, 1);
  EXPECT_EQ(cur().mark_2, 3);
  expect_line_in_step();
}

// The block is replaced only when the command exits 0; the message says why
// it failed with the first line the command wrote on its standard error.
TEST_F(block_commands, a_failed_filter_leaves_the_buffer_as_it_was) {
  // The commands stand inside double quotes in the action, so they are written without double
  // quotes of their own. Those that echo "replaced" show that standard output is dropped when the
  // command fails.
  struct case_t {
    const char* command;
    std::string message;
  } cases[] = {
      {"zu_absent", "command failure (exit status 127): /bin/sh: 1: zu_absent: not found"},
      {"false", "command failure (exit status 1)"},
      {"echo replaced; echo first >&2; echo second >&2; exit 2",
       "command failure (exit status 2): first"},
      {"echo replaced; kill -9 $$", "command failure (killed by signal 9 (SIGKILL))"},
      // A fold line sorted after its end line: the output's folds do not pair up.
      {"LC_ALL=C sort", "fold structure of file corrupt at line 1"},
  };
  for (const case_t& c : cases) {
    reload({"b", "{{{x", "a", "}}}", "c"});
    mark(0, 2);
    place(1, 0);
    const std::string action = std::string("block_filter \"") + c.command + "\"";
    EXPECT_FALSE(run(action)) << action;
    EXPECT_EQ(message(), c.message) << c.command;
    EXPECT_EQ(lines(), (lines_t{"b", "{{{x", "c", "^"})) << c.command;
    EXPECT_EQ(cur().mark_1, 0) << c.command;
    EXPECT_EQ(cur().mark_2, 2) << c.command;
    // The undelete entry belongs to a replacement that took place, so none of these failures may
    // push one.
    EXPECT_EQ(newest_undelete(), nullptr) << c.command;
    EXPECT_EQ(buf->modified, 0) << c.command;
    EXPECT_TRUE(screen->taken_over);
    EXPECT_EQ(temporary_files_left(), std::vector<std::string>{}) << c.command;
  }
}

// What a successful command writes on its standard error is not text of the block.
TEST_F(block_commands, filter_errors_never_go_into_the_block) {
  load({"b", "a"});
  mark(0, 2);
  // If the two streams were joined, "warning" would turn up as a third line.
  ASSERT_TRUE(run("block_filter \"echo warning >&2; LC_ALL=C sort\"")) << message();
  EXPECT_EQ(lines(), (lines_t{"a", "b", "^"}));
}

// Filter output of any size replaces the block: 70,000 lines go in whole.
TEST_F(block_commands, filter_output_past_65535_lines_replaces_the_block) {
  load({"replaced"});
  for (int k = 0; k < 1000; ++k) insert_node(cur(), make_text_node("other"));
  rewind_fold(cur());
  mark(0, 1);
  // head closes the pipe after 70,000 lines, which stops yes. The shell reports the status of the
  // last command, head, so the filter counts as successful.
  ASSERT_TRUE(run("block_filter \"yes | head -n 70000\"")) << message();
  // One of the 1,001 lines was the block, which leaves 1,000 beside the output and the end marker.
  EXPECT_EQ(cur().node_count, 70000u + 1000u + 1u);
  EXPECT_EQ(cur().first->text(), "y");
  expect_line_in_step();
}

TEST_F(block_commands, delete_and_yank_put_the_block_on_the_undelete_stack) {
  load({"a", "b", "c", "d"});
  place(2, 1);
  mark(1, 3);
  // Yanking copies: the text, marks, cursor and modified flag all stay as they were.
  ASSERT_TRUE(run("block_yank"));
  EXPECT_EQ(held_lines(), (lines_t{"b", "c", "^"}));
  EXPECT_EQ(lines(), (lines_t{"a", "b", "c", "d", "^"}));
  EXPECT_EQ(cur().mark_1, 1);
  EXPECT_EQ(cur().mark_2, 3);
  EXPECT_EQ(cur().cursor_index, 2);
  EXPECT_EQ(cur().cursor_column, 1);
  EXPECT_EQ(buf->modified, 0);

  ASSERT_TRUE(run("block_delete"));
  EXPECT_EQ(lines(), (lines_t{"a", "d", "^"}));
  EXPECT_EQ(held_lines(), (lines_t{"b", "c", "^"}));
  // The yank and the delete each push an entry of their own, though both hold the same lines.
  EXPECT_EQ(undelete_entries().count, 2);
  // The cursor was on c, inside the block, so it goes to d, which moves up from index 3 to 1.
  EXPECT_EQ(cur().cursor_index, 1) << "the line after the block";
  EXPECT_EQ(cur().cursor_column, 0);
  EXPECT_EQ(cur().mark_1, mark_unset);
  EXPECT_EQ(buf->modified, 1);
  expect_line_in_step();
}

} // namespace
