/*
 * Runs line commands by name on a small buffer, then checks the lines, the cursor and the counts.
 * A test hands load a list of strings, where {{{ opens a fold, }}} closes it and ::: stands for a
 * virtual fold; place sets index and column, run carries out the commands, and lines gives the
 * current fold with ^ for its end marker. An index counts a whole fold as one line, while
 * buf->line counts from 0 through the lines inside folds too. Table tests either restart for each
 * case or go on from where the last one left the cursor.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/cursor_moves.h"
#include "display/window.h"
#include "editing_fixture.h"

namespace {

using line_commands = editing_test;
using lines_t = std::vector<std::string>;

TEST_F(line_commands, insert_into_an_empty_fold) {
  load({});
  ASSERT_TRUE(run("line_insert \"new\""));
  EXPECT_EQ(lines(), (lines_t{"new", "^"}));
  EXPECT_EQ(cur().cursor_index, 0);
  EXPECT_EQ(cur().cursor_column, 3);
  // The cursor is left after the last character and wants the end of whatever line it moves to
  // next, not column 3.
  EXPECT_EQ(cur().wanted_column, wanted_column_end);
  EXPECT_EQ(buf->modified, 1);
  expect_line_in_step();
}

TEST_F(line_commands, insert_goes_before_the_cursor_line) {
  load({"a", "{{{f", "x", "}}}", "b"});
  place(2, 0);
  EXPECT_EQ(buf->line, 4);
  ASSERT_TRUE(run("line_insert \"new\""));
  EXPECT_EQ(lines(), (lines_t{"a", "{{{f", "new", "b", "^"}));
  EXPECT_EQ(cur().cursor_index, 2);
  // The new line takes over number 4 from b, so the line number stays while b moves down.
  EXPECT_EQ(buf->line, 4);
  // Five loaded lines, the new one and the end marker, which is counted as a line.
  EXPECT_EQ(buf->top_fold->line_count, 7);
  expect_line_in_step();
}

TEST_F(line_commands, insert_a_fold_and_a_virtual_fold) {
  lang->comment_start = "/*...";
  load({"a"});
  // The arguments are the tag, whether the fold is open, and its indent.
  ASSERT_TRUE(run("line_insert... \"tag\" yes 4"));
  node& f = cursor_node();
  ASSERT_TRUE(f.is(node_kind::fold));
  EXPECT_EQ(f.fold_record()->tag(), "tag");
  EXPECT_EQ(f.fold_record()->indent, 4);
  EXPECT_EQ(f.fold_record()->open, 1);
  EXPECT_EQ(f.fold_record()->node_count, 1);
  EXPECT_EQ(cur().cursor_column, 4 + 4 + 3) << "after the tag, past indent and mark";
  EXPECT_EQ(buf->top_fold->line_count, 4) << "an empty fold takes two lines";

  ASSERT_TRUE(run("line_insert::: \"$HOME/x y.txt\" no 2"));
  node& v = cursor_node();
  ASSERT_TRUE(v.is(node_kind::virtual_fold));
  EXPECT_EQ(v.virtual_record()->file_name(), "$HOME/x y.txt") << "stored as typed";
  EXPECT_EQ(v.virtual_record()->indent, 2);
  EXPECT_EQ(v.virtual_record()->open, 0);
  // Each insertion goes before the cursor line and leaves the cursor on the new line, so the later
  // virtual fold stands above the fold.
  EXPECT_EQ(lines(), (lines_t{":::$HOME/x y.txt", "{{{tag", "a", "^"}));
  expect_line_in_step();
}

// line_delete on each kind of line.
struct delete_case {
  uint16_t index;
  lines_t after;
  uint16_t line_count_after, stack_count, modified;
};

TEST_F(line_commands, delete_takes_the_whole_line_onto_the_stack) {
  // The buffer starts with 7 lines counting the end marker. Deleting a plain line or the virtual
  // fold leaves 6, and deleting the fold takes 3 at once and leaves 4. On the end marker the
  // command succeeds but changes nothing.
  const delete_case cases[] = {
      {0, {"{{{f", ":::v", "b", "^"}, 6, 1, 1},
      {1, {"a", ":::v", "b", "^"}, 4, 1, 1}, // the fold with its two lines
      {2, {"a", "{{{f", "b", "^"}, 6, 1, 1},
      {4, {"a", "{{{f", ":::v", "b", "^"}, 7, 0, 0}, // the end marker stays
  };
  for (const delete_case& c : cases) {
    // Every case expects at most one entry on the undelete stack, so nothing may be carried over
    // from the case before.
    restart();
    load({"a", "{{{f", "x", "}}}", ":::v", "b"});
    // Starting at column 1 lets the check for column 0 below show that the deletion moved the
    // cursor. The end marker has no text, so it gets column 0.
    place(c.index, c.index == 4 ? 0 : 1);
    uint16_t line = buf->line;
    ASSERT_TRUE(run("line_delete"));
    EXPECT_EQ(lines(), c.after) << "index " << c.index;
    EXPECT_EQ(cur().cursor_index, c.index);
    EXPECT_EQ(buf->line, line) << "the next line takes the deleted line's place";
    EXPECT_EQ(buf->top_fold->line_count, c.line_count_after);
    EXPECT_EQ(undelete_entries().count, c.stack_count);
    EXPECT_EQ(buf->modified, c.modified);
    if (c.stack_count) {
      EXPECT_EQ(cur().cursor_column, 0);
      EXPECT_EQ(undelete_entries().entries[0].kind, undelete_kind::line);
    }
    expect_line_in_step();
  }
}

TEST_F(line_commands, delete_of_a_large_fold_lowers_the_count_by_its_lines) {
  lang->comment_start = "/*...";
  load({"a", "b"});
  place(1, 0);
  ASSERT_TRUE(run("line_insert... \"big\" no 0"));
  fold& big = *cursor_node().fold_record();
  for (int k = 0; k < 100; ++k) insert_node(big, make_text_node("x"));
  // A fold's own count holds its 100 lines and its end marker, but not its heading.
  ASSERT_EQ(big.line_count, 101);
  // Read only after the fold is filled, since inserting into an inner fold raises the counts of
  // the folds around it too.
  uint16_t before = buf->top_fold->line_count;
  ASSERT_TRUE(run("line_delete"));
  // The heading line goes as well as the 101 lines counted inside, which makes 102.
  EXPECT_EQ(buf->top_fold->line_count, before - 102);
  ASSERT_EQ(undelete_entries().count, 1);
  EXPECT_EQ(nested_line_count(*undelete_entries().entries[0].lines), 101);
  EXPECT_EQ(lines(), (lines_t{"a", "b", "^"}));
}

TEST_F(line_commands, deleted_line_keeps_its_flags) {
  load({"a", "b"});
  cursor_node().set_tagged(true);
  ASSERT_TRUE(run("line_delete"));
  ASSERT_EQ(undelete_entries().count, 1);
  EXPECT_TRUE(undelete_entries().entries[0].lines->tagged());
}

TEST_F(line_commands, yank_pushes_an_untagged_copy_and_changes_nothing) {
  load({"a", "{{{f", "x", "y", "}}}"});
  place(1, 0);
  cursor_node().set_tagged(true);
  // The address is kept to show that the line in the buffer is still the same node, not one
  // swapped for the copy.
  node* original = &cursor_node();
  ASSERT_TRUE(run("line_yank"));
  EXPECT_EQ(&cursor_node(), original);
  EXPECT_EQ(lines(), (lines_t{"a", "{{{f", "^"}));
  EXPECT_EQ(buf->modified, 0);
  ASSERT_EQ(undelete_entries().count, 1);
  const node& copy = *undelete_entries().entries[0].lines;
  EXPECT_NE(&copy, original);
  EXPECT_FALSE(copy.tagged());
  // The copy is deep: it brings the lines inside the fold along, not just the heading.
  EXPECT_EQ(lines_of(*copy.fold_record()), (lines_t{"x", "y", "^"}));
  expect_line_in_step();
}

TEST_F(line_commands, yank_on_the_end_marker_does_nothing) {
  load({"a"});
  place(1, 0);
  // Both commands report success on the end marker, yet neither pushes an entry nor marks the
  // buffer as modified.
  ASSERT_TRUE(run("line_yank line_delete"));
  EXPECT_EQ(undelete_entries().count, 0);
  EXPECT_EQ(buf->modified, 0);
}

// Vertical moves step over whole folds and keep the wanted column.
TEST_F(line_commands, up_and_down_step_over_folds) {
  load({"abc", "{{{f", "x", "y", "}}}", "defgh"});
  struct step {
    const char* command;
    uint16_t index, line;
  };
  const step steps[] = {
      {"line_up", 0, 0},   {"line_down", 1, 1}, {"line_down", 2, 5}, {"line_down", 3, 6},
      {"line_down", 3, 6}, {"line_up", 2, 5},   {"line_up", 1, 1},   {"line_up", 0, 0},
  };
  for (const step& s : steps) {
    ASSERT_TRUE(run(s.command));
    EXPECT_EQ(cur().cursor_index, s.index) << s.command;
    EXPECT_EQ(buf->line, s.line) << s.command;
    expect_line_in_step();
  }
}

struct goal_case {
  const char* name;
  const char* from;
  // A setup that ends with line_end makes the cursor want the line's end; any other setup makes it
  // want a fixed screen column.
  const char* setup; // action run on the first line
  const char* to;
  uint16_t column_after;
};

TEST_F(line_commands, vertical_moves_keep_the_wanted_column) {
  // The wanted column is a screen column, while cursor_column counts characters. Wanting column 3
  // on a line that starts with a tab lands inside the tab, which gives character 0; wanting the
  // end of the same line gives 2, after the x.
  const goal_case cases[] = {
      {"after line_end onto a longer line", "abc", "line_end", "abcdefgh", 8},
      {"after line_end onto a shorter line", "abcdefgh", "line_end", "ab", 2},
      {"column kept", "abcdef", "line_end character_left character_left", "0123456789", 4},
      {"inside a tab", "abcd", "line_end character_left", "\tx", 0},
      {"after a tab", "abcdefghi", "line_end", "\tx", 2},
      {"onto a fold line's mark", "abc", "line_start character_right", "{{{tag", 1},
  };
  for (const goal_case& c : cases) {
    restart();
    // A fold heading needs its closing line in the loaded text.
    if (std::string_view(c.to).starts_with("{{{"))
      load({c.from, c.to, "}}}"});
    else
      load({c.from, c.to});
    ASSERT_TRUE(run(c.setup));
    ASSERT_TRUE(run("line_down"));
    EXPECT_EQ(cur().cursor_column, c.column_after) << c.name;
    // A short line in between must not shorten the wanted column: from abcdefgh the cursor drops
    // to 2 on ab, then returns to 8.
    ASSERT_TRUE(run("line_up"));
    if (std::string_view(c.setup) == "line_end") {
      EXPECT_EQ(cur().cursor_column, std::string_view(c.from).size()) << c.name;
    }
  }
}

TEST_F(line_commands, line_end_and_line_start_on_a_fold_line) {
  load({"{{{tag", "}}}"});
  cursor_node().heading()->indent = 3;
  ASSERT_TRUE(run("line_end"));
  // Indent 3, the mark's 4 columns and the 3 letters of the tag give 10. line_start goes to column
  // 0, before the indent, not to the tag.
  EXPECT_EQ(cur().cursor_column, 3 + 4 + 3);
  ASSERT_TRUE(run("line_start"));
  EXPECT_EQ(cur().cursor_column, 0);
  EXPECT_EQ(cur().wanted_column, 0);
}

// line_goto counts lines from 1 in the numbering of the written file.
struct goto_case {
  uint16_t number;
  uint16_t line_after;
  lines_t fold_after; // the lines of the fold the cursor ends in
  uint16_t index_after;
};

TEST_F(line_commands, goto_goes_to_file_lines) {
  // The cases run one after another on the same buffer, so they also cover leaving the fold again
  // (5 to 6) and entering it from the outer end marker (999 to 3). Both 0 and a number past the
  // end go to the end marker.
  const goto_case cases[] = {
      {0, 6, {"a", "{{{f", ":::v", "^"}, 3},
      {1, 0, {"a", "{{{f", ":::v", "^"}, 0},
      {2, 1, {"a", "{{{f", ":::v", "^"}, 1},
      {3, 2, {"x", "y", "^"}, 0},
      {4, 3, {"x", "y", "^"}, 1},
      {5, 4, {"x", "y", "^"}, 2},
      {6, 5, {"a", "{{{f", ":::v", "^"}, 2},
      {7, 6, {"a", "{{{f", ":::v", "^"}, 3},
      {999, 6, {"a", "{{{f", ":::v", "^"}, 3},
      {3, 2, {"x", "y", "^"}, 0},
  };
  load({"a", "{{{f", "x", "y", "}}}", ":::v"});
  for (const goto_case& c : cases) {
    ASSERT_TRUE(run("line_goto " + std::to_string(c.number))) << screen->row_text(2);
    EXPECT_EQ(buf->line, c.line_after) << "line " << c.number;
    EXPECT_EQ(lines(), c.fold_after) << "line " << c.number;
    EXPECT_EQ(cur().cursor_index, c.index_after) << "line " << c.number;
    EXPECT_EQ(cur().cursor_column, 0);
    EXPECT_EQ(screen->row_text(2), "") << "the message is cleared";
    expect_line_in_step();
  }
}

// Past the old 16-bit border: line 70000 is line 70000, and a number past any
// line count goes to the end marker, as any number past the last line does.
TEST_F(line_commands, goto_past_65535) {
  load({"first"});
  go_to_fold_end(cur());
  // Stepping past each new line keeps the cursor on the end marker, so the next insertion goes
  // below it and the lines stay in order.
  for (int k = 2; k <= 80000; ++k) {
    insert_node(cur(), make_text_node("line " + std::to_string(k)));
    step_forward(cur());
  }
  rewind_fold(cur());
  const struct {
    // Kept as text because the longest number does not fit in 64 bits.
    const char* number;
    uint64_t line_after;
  } cases[] = {{"70000", 69999}, {"65536", 65535}, {"80000", 79999}, {"80001", 80000},
               {"99999999999999999999999", 80000}, {"1", 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(run(std::string("line_goto ") + c.number)) << screen->row_text(2);
    EXPECT_EQ(buf->line, c.line_after) << c.number;
    // From 80000 on the cursor is on the end marker, which has no text to compare. Otherwise the
    // line at number n, counted from 0, reads n + 1, and the first line has its own text.
    if (c.line_after < 80000) {
      EXPECT_EQ(cursor_node().text(),
                c.line_after ? "line " + std::to_string(c.line_after + 1) : "first");
    }
    expect_line_in_step();
  }
}

// line_split: head stays, tail goes to a new line, with autoindent on text lines.
struct split_case {
  const char* name;
  std::vector<std::string> before;
  uint8_t autoindent;
  // Columns on a fold or virtual fold line include the 4 columns of the mark, so column 7 in
  // {{{tagxyz splits after tag. A column inside the mark splits nothing.
  uint16_t index, column;
  lines_t after;
  uint16_t index_after, column_after, line_after, modified;
  // Pasted text brings its own blanks, so nothing is copied even when autoindent is on. Otherwise
  // the blanks before the split are added to the tail: "    ab cd" split at 6 leaves " cd" with 4
  // more blanks, and the cursor stands after those 4.
  uint16_t pasted = 0; // the Enter came inside pasted text
};

// clang-format off
const split_case split_cases[] = {
    {"middle", {"hello"}, 0, 0, 2, {"he", "llo", "^"}, 1, 0, 1, 1},
    {"at the end", {"hello"}, 0, 0, 5, {"hello", "", "^"}, 1, 0, 1, 1},
    {"at column 0", {"hello"}, 0, 0, 0, {"", "hello", "^"}, 1, 0, 1, 1},
    {"at column 0 with autoindent", {"  hello"}, 1, 0, 0, {"", "  hello", "^"}, 1, 0, 1, 1},
    {"autoindent copies the blanks", {"    ab cd"}, 1, 0, 6, {"    ab", "     cd", "^"}, 1, 4, 1, 1},
    {"autoindent copies a tab", {"\tabc"}, 1, 0, 2, {"\ta", "\tbc", "^"}, 1, 1, 1, 1},
    {"without autoindent no blanks", {"    ab cd"}, 0, 0, 6, {"    ab", " cd", "^"}, 1, 0, 1, 1},
    {"pasted text keeps its own indentation", {"    ab cd"}, 1, 0, 6, {"    ab", " cd", "^"}, 1, 0, 1, 1, 1},
    {"blank head", {"    x"}, 1, 0, 2, {"  ", "    x", "^"}, 1, 2, 1, 1},
    {"fold line keeps the head as its tag",
     {"{{{tagxyz", "in", "}}}"},
     1,
     0,
     7,
     {"{{{tag", "xyz", "^"},
     1,
     0,
     3,
     1},
    {"virtual fold line", {":::a.txtmore"}, 1, 0, 9, {":::a.txt", "more", "^"}, 1, 0, 1, 1},
    {"fold mark does nothing", {"{{{tag", "}}}"}, 1, 0, 2, {"{{{tag", "^"}, 0, 2, 0, 0},
    {"end marker adds a line above it", {"a"}, 0, 1, 0, {"a", "", "^"}, 2, 0, 2, 1},
};
// clang-format on

class split : public editing_test, public ::testing::WithParamInterface<split_case> {};

TEST_P(split, leaves_the_head_and_moves_the_tail_down) {
  const split_case& c = GetParam();
  lang->autoindent = c.autoindent;
  ed().terminal.paste_in_progress = c.pasted;
  // These views point into the case's own strings, which outlive the call to load.
  std::vector<std::string_view> v(c.before.begin(), c.before.end());
  // load is called with a braced list, whose length is fixed in the code, so each number of lines
  // has its own branch. A case with more than three lines needs a new one, or nothing is loaded.
  switch (v.size()) {
  case 1: load({v[0]}); break;
  case 2: load({v[0], v[1]}); break;
  case 3: load({v[0], v[1], v[2]}); break;
  }
  place(c.index, c.column);
  cur().window_row = 10;
  ASSERT_TRUE(run("line_split"));
  EXPECT_EQ(lines(), c.after);
  EXPECT_EQ(cur().cursor_index, c.index_after);
  EXPECT_EQ(cur().cursor_column, c.column_after);
  EXPECT_EQ(buf->line, c.line_after);
  EXPECT_EQ(buf->modified, c.modified);
  // The window row follows the cursor down only when a line was really split, which the modified
  // flag tells.
  EXPECT_EQ(cur().window_row, c.modified ? 11 : 10);
  expect_line_in_step();
}

// Test names may hold only letters, digits and underscores, so other characters are replaced. Case
// names must still differ after that.
INSTANTIATE_TEST_SUITE_P(cases, split, ::testing::ValuesIn(split_cases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!isalnum(uint8_t(ch))) ch = '_';
  return name;
});

TEST_F(line_commands, split_on_the_end_marker_each_time_adds_a_line) {
  load({});
  // The cursor stays on the end marker after each split, so every new empty line goes in below the
  // one before.
  ASSERT_TRUE(run("line_split line_split line_split"));
  EXPECT_EQ(lines(), (lines_t{"", "", "", "^"}));
  EXPECT_EQ(buf->line, 3);
  expect_line_in_step();
}

TEST_F(line_commands, split_keeps_the_fold_contents_with_the_fold) {
  load({"{{{tagtail", "x", "}}}"});
  place(0, 7);
  ASSERT_TRUE(run("line_split"));
  EXPECT_EQ(lines(), (lines_t{"{{{tag", "tail", "^"}));
  // Only the tag is cut: the fold keeps its node and its contents, and the tail becomes a plain
  // line after it.
  EXPECT_EQ(lines_of(*buf->top_fold->first->fold_record()), (lines_t{"x", "^"}));
  EXPECT_TRUE(buf->top_fold->first->changed());
}

TEST_F(line_commands, go_to_index_moves_by_the_wanted_column) {
  load({"abcdef", "{{{f", "x", "}}}", "0123456789"});
  place(0, 4);
  go_to_index(2);
  EXPECT_EQ(cur().cursor_index, 2);
  EXPECT_EQ(cur().cursor_column, 4);
  EXPECT_EQ(buf->line, 4);
  // An unset mark is accepted as an index and leaves the cursor where it is.
  go_to_index(mark_unset);
  EXPECT_EQ(cur().cursor_index, 2);
  go_to_index(1);
  EXPECT_EQ(cur().cursor_column, 4) << "on the tag's first character";
  go_to_index(0);
  EXPECT_EQ(buf->line, 0);
  expect_line_in_step();
}

TEST_F(line_commands, window_row_nudges_stop_at_their_bounds) {
  load({"a"});
  struct nudge {
    void (*move)();
    uint16_t from, to;
  };
  // Moving up stops at row 4, and a row already above that is left alone rather than pushed down
  // to it. Moving down stops at row 23.
  const nudge nudges[] = {{window_row_up, 10, 9},    {window_row_up, 4, 4},
                          {window_row_up, 3, 3},     {window_row_down, 10, 11},
                          {window_row_down, 23, 23}, {window_row_down, 22, 23}};
  for (const nudge& n : nudges) {
    cur().window_row = n.from;
    n.move();
    EXPECT_EQ(cur().window_row, n.to) << "from " << n.from;
  }
}

// Past 65,535 lines nothing is refused: the 65,536th line and more go in.
TEST_F(line_commands, lines_go_in_past_65535) {
  load({"{{{big", "}}}", "hello"});
  fold& big = *buf->top_fold->first->fold_record();
  while (buf->top_fold->line_count < 65535) insert_node(big, make_text_node(""));
  // Splitting hello at column 2 brings the count from 65535 to 65536 and leaves the cursor on llo,
  // so the insertion that follows goes between the two halves.
  place(1, 2);
  ASSERT_TRUE(run("line_split")) << screen->row_text(2);
  EXPECT_EQ(buf->top_fold->line_count, 65536u);
  ASSERT_TRUE(run("line_insert \"x\""));
  EXPECT_EQ(buf->top_fold->line_count, 65537u);
  EXPECT_EQ(lines(), (lines_t{"{{{big", "he", "x", "llo", "^"}));
  expect_line_in_step();
}

} // namespace

namespace {

// A fold of more than 500 lines is announced on the message line while it is
// copied; the announcement is cleared afterwards.
TEST_F(line_commands, yank_of_a_large_fold_is_announced) {
  struct size_case {
    uint16_t line_count;
    bool announced;
  };
  // The count includes the fold's end marker, so 500 means 499 lines of text. The two sizes stand
  // on either side of the border.
  for (const size_case& c : {size_case{500, false}, size_case{501, true}}) {
    restart();
    load({"{{{big", "}}}"});
    fold& big = *cursor_node().fold_record();
    while (big.line_count < c.line_count) insert_node(big, make_text_node("x"));
    // Everything is drawn before the counts are reset, so a touch of row 2 can only come from the
    // yank. The row ends up empty either way, so its text alone would not show the announcement.
    full_redraw();
    screen->reset_counts();
    ASSERT_TRUE(run("line_yank"));
    EXPECT_EQ(bool(screen->rows_touched[2]), c.announced) << c.line_count << " lines";
    EXPECT_EQ(screen->row_text(2), "");
    EXPECT_EQ(undelete_entries().count, 1);
  }
}

} // namespace
