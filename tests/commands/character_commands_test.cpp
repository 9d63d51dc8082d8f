/*
 * Runs the commands that type, delete, join, tab and move by characters or words on small buffers,
 * then checks text, cursor, marks, undelete entries and line number. A test usually builds the
 * tree with load, puts the cursor with place, executes action text with run and reads the result
 * back through lines or node_text; a few call handlers directly to see an error number or a return
 * value. Case tables feed either parameterized suites, where each case gets a fresh fixture, or
 * loops. Columns on a fold line count the indentation, then four for the mark, then the tag.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/character_edit.h"
#include "commands/cursor_moves.h"
#include "editing_fixture.h"
#include "interpreter/handlers.h"

namespace {

using character_commands = editing_test;

// Typing one character, in either mode, at the kinds of position a cursor has.
struct typing_case {
  const char* name;
  std::vector<std::string> before;
  // The index counts nodes of the current fold, so a closed fold is one step whatever it holds,
  // and the end marker has the index after the last line: with {"a"} loaded, index 1 is the
  // marker.
  uint16_t index, column;
  uint16_t insert_mode;
  uint8_t character;
  // What lines() returns for the current fold. A closed fold shows as its heading alone, so the
  // "}}}" of before has no counterpart here, and the end marker closes the list as "^".
  std::vector<std::string> after;
  uint16_t column_after;
  uint16_t indent_after; // of the cursor line when it is a fold line
};

// With indent 0 the fold mark covers columns 0 to 3 and the tag starts at 4. Column 5 in {{{tag is
// therefore between t and a, and inserting x there gives txag with the cursor at 6. A blank on the
// mark goes to the indentation instead: inserting it makes indent 1, overtyping it just steps the
// cursor from 2 to 3.
const typing_case typing_cases[] = {
    {"insert inside", {"hello"}, 0, 3, 1, 'x', {"helxlo", "^"}, 4, 0},
    {"overtype inside", {"hello"}, 0, 3, 0, 'x', {"helxo", "^"}, 4, 0},
    {"insert at start", {"hello"}, 0, 0, 1, 'x', {"xhello", "^"}, 1, 0},
    {"insert at end", {"hello"}, 0, 5, 1, 'x', {"hellox", "^"}, 6, 0},
    {"overtype at end appends", {"hello"}, 0, 5, 0, 'x', {"hellox", "^"}, 6, 0},
    {"insert on end marker", {"a"}, 1, 0, 1, 'x', {"a", "x", "^"}, 1, 0},
    {"overtype on end marker", {"a"}, 1, 0, 0, 'x', {"a", "x", "^"}, 1, 0},
    {"insert on empty fold", {}, 0, 0, 1, 'x', {"x", "^"}, 1, 0},
    {"blank on fold mark shifts the line", {"{{{tag", "}}}"}, 0, 2, 1, ' ', {"{{{tag", "^"}, 3, 1},
    {"blank overtyped on fold mark", {"{{{tag", "}}}"}, 0, 2, 0, ' ', {"{{{tag", "^"}, 3, 0},
    {"insert into a tag", {"{{{tag", "}}}"}, 0, 5, 1, 'x', {"{{{txag", "^"}, 6, 0},
    {"overtype on a virtual fold's name", {":::name"}, 0, 4, 0, 'l', {":::lame", "^"}, 5, 0},
};

class typing : public editing_test, public ::testing::WithParamInterface<typing_case> {};

TEST_P(typing, puts_the_character_and_moves_past_it) {
  const typing_case& c = GetParam();
  std::vector<std::string_view> views(c.before.begin(), c.before.end());
  // A case may describe at most two lines: there is no default branch, so a longer one would run
  // on the buffer as SetUp left it.
  switch (c.before.size()) { // initializer lists cannot be built at run time
  case 0: load({}); break;
  case 1: load({views[0]}); break;
  case 2: load({views[0], views[1]}); break;
  }
  place(c.index, c.column);
  base().insert_mode = c.insert_mode;
  // The uint8_t is promoted to int, so to_string writes the character's number: 'x' becomes
  // "character_type 120".
  ASSERT_TRUE(run("character_type " + std::to_string(c.character)));
  EXPECT_EQ(lines(), c.after);
  EXPECT_EQ(cur().cursor_column, c.column_after);
  // A text line has no heading, so the indent_after of 0 in its table row is not compared.
  if (const fold_heading* heading = cursor_node().heading()) {
    EXPECT_EQ(heading->indent, c.indent_after);
  }
  // load sets modified back to 0 after building the tree, so the 1 comes from the typed character,
  // even where a blank overtyped on the mark leaves tag and indent as they were.
  EXPECT_EQ(buf->modified, 1);
  EXPECT_TRUE(cursor_node().changed());
  expect_line_in_step();
}

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores, so
// other characters become '_': "insert inside" runs as insert_inside. Two case names that differ
// just in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(cases, typing, ::testing::ValuesIn(typing_cases), [](const auto& info) {
  std::string name = info.param.name;
  // The cast to uint8_t matters where char is signed: isalnum is undefined for negative values
  // other than EOF.
  for (char& ch : name)
    if (!isalnum(uint8_t(ch))) ch = '_';
  return name;
});

TEST_F(character_commands, letter_on_fold_indentation_is_refused) {
  load({"{{{tag", "}}}"});
  cur().current->heading()->indent = 2;
  // With indent 2 the mark covers columns 2 to 5 and the tag begins at 6. So 0 and 1 lie in the
  // indentation, and 5 is the mark's last column, directly before the tag.
  for (uint16_t column : {0, 1, 5}) {
    place(0, column);
    // Calling the handler directly bypasses the action text, so its argument has to be put in
    // place by hand.
    argument(0).character = 'a';
    EXPECT_EQ(error_of(character_insert), 17) << "column " << column;
    EXPECT_EQ(error_of(character_overtype), 17) << "column " << column;
  }
  EXPECT_EQ(node_text(cursor_node()), "tag");
  EXPECT_EQ(cursor_node().heading()->indent, 2);
  EXPECT_EQ(buf->modified, 0);
}

// 256 is 0 in its low byte, so the second command counts as character zero too. The commands end
// without an error and leave modified at 0.
TEST_F(character_commands, character_zero_does_nothing) {
  load({"abc"});
  place(0, 1);
  ASSERT_TRUE(run("character_insert 0 character_overtype 256 character_type 0"));
  EXPECT_EQ(lines(), (std::vector<std::string>{"abc", "^"}));
  EXPECT_EQ(buf->modified, 0);
}

// Lines and tags of any length grow: nothing is refused past the 240 bytes
// that once were the limit.
struct growth_case {
  const char* name;
  // Written in the form load and lines() share: a leading "{{{" makes a fold, and that prefix
  // takes three bytes here but four cursor columns.
  std::string before;
  uint16_t column;
  const char* action;
  std::string after;
  uint16_t column_after;
};

TEST_F(character_commands, long_lines_and_tags_take_every_character) {
  const std::string a240(240, 'a');
  // Each case ends past 240 bytes, the string with 239 + 3 = 242, and 70000 is also more than 16
  // bits can count (65535). In the tag case column 6 is offset 2, so the x lands after "tt" and
  // 238 of the 240 letters follow.
  const growth_case cases[] = {
      {"insert into a full line", a240, 10, "character_insert 120",
       a240.substr(0, 10) + "x" + a240.substr(10), 11},
      {"overtype at the end", a240, 240, "character_overtype 120", a240 + "x", 241},
      {"string over the border", std::string(239, 'a'), 5, "string_insert \"xyz\"",
       std::string(5, 'a') + "xyz" + std::string(234, 'a'), 8},
      {"a tag past 240", "{{{" + std::string(240, 't'), 6, "character_insert 120",
       "{{{tt" + std::string("x") + std::string(238, 't'), 7},
      {"a line of 70000 bytes", std::string(70000, 'b'), 0, "character_insert 120",
       "x" + std::string(70000, 'b'), 1},
  };
  for (const auto& c : cases) {
    // load inserts into the top fold without emptying it, so each case needs a fresh editor. SetUp
    // has to follow the reset because it assigns lang and buf, which load and place go through.
    editor_reset();
    SetUp();
    if (c.before.starts_with("{{{"))
      load({c.before, "}}}"});
    else
      load({c.before});
    place(0, c.column);
    ASSERT_TRUE(run(c.action)) << c.name;
    EXPECT_EQ(lines().front(), c.after) << c.name;
    EXPECT_EQ(cur().cursor_column, c.column_after) << c.name;
  }
}

// insert_mode is not touched between the first two commands, so they do not depend on it.
// Overtyping "abcdef" at column 3 of hXYello replaces the four characters "ello" and appends "ef",
// which puts the cursor at 3 + 6 = 9.
TEST_F(character_commands, strings_insert_and_overtype) {
  load({"hello"});
  place(0, 1);
  ASSERT_TRUE(run("string_insert \"XY\""));
  EXPECT_EQ(node_text(cursor_node()), "hXYello");
  EXPECT_EQ(cur().cursor_column, 3);
  ASSERT_TRUE(run("string_overtype \"abcdef\""));
  EXPECT_EQ(node_text(cursor_node()), "hXYabcdef");
  EXPECT_EQ(cur().cursor_column, 9);
  // string_type does follow insert_mode. With it off, "12" replaces "hX" and leaves the cursor at
  // 2; with it on, "!" goes in at 2 and pushes the Y to the right.
  base().insert_mode = false;
  place(0, 0);
  ASSERT_TRUE(run("string_type \"12\""));
  EXPECT_EQ(node_text(cursor_node()), "12Yabcdef");
  base().insert_mode = true;
  ASSERT_TRUE(run("string_type \"!\""));
  EXPECT_EQ(node_text(cursor_node()), "12!Yabcdef");
}

// The second argument 0 keeps the cursor where it is, so overtyping "xy" at column 2 hits the "AB"
// just inserted there.
TEST_F(character_commands, string_without_advance_leaves_the_cursor) {
  load({"hello"});
  place(0, 2);
  insert_string("AB", 0);
  EXPECT_EQ(node_text(cursor_node()), "heABllo");
  EXPECT_EQ(cur().cursor_column, 2);
  overtype_string("xy", 0);
  EXPECT_EQ(node_text(cursor_node()), "hexyllo");
  EXPECT_EQ(cur().cursor_column, 2);
}

// The new line takes index 1 and the marker moves on to 2, so buf->line stays at 1 while the
// cursor changes from the marker to a text line.
TEST_F(character_commands, string_on_end_marker_makes_a_line) {
  load({"a"});
  place(1, 0);
  ASSERT_TRUE(run("string_insert \"new\""));
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "new", "^"}));
  EXPECT_EQ(buf->line, 1);
  expect_line_in_step();
}

// Deleting single characters, and the joins at a line's ends.
struct deletion_case {
  const char* name;
  const char* command;
  // Nodes of deletion_buffer: abc 0, de 1, the closed fold with its x 2, fg 3, the virtual fold 4,
  // h 5, the end marker 6. A join leaves the cursor where the two texts meet: 7 on the fold line
  // is 4 for the mark plus 3 for "tag", and 6 on the virtual fold is 4 + 2.
  uint16_t index, column;
  std::vector<std::string> after;
  uint16_t index_after, column_after;
  // 0 stands for the cases where the command leaves the buffer alone: at the start of the first
  // line or of a fold line, and at a line's end before a fold line or the end marker.
  uint16_t modified;
};

// The buffer of every deletion case.
const std::initializer_list<std::string_view> deletion_buffer = {"abc", "de", "{{{tag", "x",
                                                                 "}}}", "fg", ":::vf",  "h"};

// clang-format off
const deletion_case deletion_cases[] = {
    {"left inside", "character_delete_left", 0, 2, {"ac", "de", "{{{tag", "fg", ":::vf", "h", "^"}, 0, 1, 1},
    {"right inside", "character_delete_right", 0, 1, {"ac", "de", "{{{tag", "fg", ":::vf", "h", "^"}, 0, 1, 1},
    {"left joins to the line above", "character_delete_left", 1, 0, {"abcde", "{{{tag", "fg", ":::vf", "h", "^"}, 0, 3, 1},
    {"right joins the line below", "character_delete_right", 0, 3, {"abcde", "{{{tag", "fg", ":::vf", "h", "^"}, 0, 3, 1},
    {"left joins to a fold's tag", "character_delete_left", 3, 0, {"abc", "de", "{{{tagfg", ":::vf", "h", "^"}, 2, 7, 1},
    {"left joins to a virtual fold's name", "character_delete_left", 5, 0, {"abc", "de", "{{{tag", "fg", ":::vfh", "^"}, 4, 6, 1},
    {"right joins a line to a fold's tag", "character_delete_right", 2, 7, {"abc", "de", "{{{tagfg", ":::vf", "h", "^"}, 2, 7, 1},
    {"left at the first line's start", "character_delete_left", 0, 0, {"abc", "de", "{{{tag", "fg", ":::vf", "h", "^"}, 0, 0, 0},
    {"left at a fold line's start", "character_delete_left", 2, 0, {"abc", "de", "{{{tag", "fg", ":::vf", "h", "^"}, 2, 0, 0},
    {"right before a fold line", "character_delete_right", 1, 2, {"abc", "de", "{{{tag", "fg", ":::vf", "h", "^"}, 1, 2, 0},
    {"right before a virtual fold line", "character_delete_right", 3, 2, {"abc", "de", "{{{tag", "fg", ":::vf", "h", "^"}, 3, 2, 0},
    {"right before the end marker", "character_delete_right", 5, 1, {"abc", "de", "{{{tag", "fg", ":::vf", "h", "^"}, 5, 1, 0},
    {"left in a tag", "character_delete_left", 2, 6, {"abc", "de", "{{{tg", "fg", ":::vf", "h", "^"}, 2, 5, 1},
    {"right in a tag", "character_delete_right", 2, 4, {"abc", "de", "{{{ag", "fg", ":::vf", "h", "^"}, 2, 4, 1},
};
// clang-format on

class deletion : public editing_test, public ::testing::WithParamInterface<deletion_case> {};

TEST_P(deletion, changes_the_lines_and_keeps_the_line_number) {
  const deletion_case& c = GetParam();
  load(deletion_buffer);
  place(c.index, c.column);
  // This holds for the cases with modified 0 as well: a join that cannot happen does nothing, and
  // it does not stop the action with an error.
  ASSERT_TRUE(run(c.command));
  EXPECT_EQ(lines(), c.after);
  EXPECT_EQ(cur().cursor_index, c.index_after);
  EXPECT_EQ(cur().cursor_column, c.column_after);
  EXPECT_EQ(buf->modified, c.modified);
  expect_line_in_step();
}

INSTANTIATE_TEST_SUITE_P(cases, deletion, ::testing::ValuesIn(deletion_cases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!isalnum(uint8_t(ch))) ch = '_';
                           return name;
                         });

TEST_F(character_commands, join_keeps_the_folds_contents_and_line_numbers) {
  load({"{{{tag", "x", "y", "}}}", "tail"});
  place(1, 0);
  EXPECT_EQ(buf->line, 4);
  ASSERT_TRUE(run("character_delete_left"));
  EXPECT_EQ(buf->line, 0);
  // x, y and the fold's own end marker: the join touches the heading and leaves the contents
  // alone.
  EXPECT_EQ(cursor_node().fold_record()->node_count, 3);
  // Four lines of the fold plus the top fold's end marker. Before the join "tail" made it six.
  EXPECT_EQ(buf->top_fold->line_count, 5);
  expect_line_in_step();
}

// 200 + 41 = 241 bytes, one more than 240. Both directions meet at column 200, where the cursor
// has to end.
TEST_F(character_commands, joins_past_240_bytes_keep_the_whole_text) {
  const struct {
    const char* join;
    uint16_t index, column;
  } cases[] = {{"character_delete_left", 1, 0}, {"character_delete_right", 0, 200}};
  for (const auto& [join, index, column] : cases) {
    editor_reset();
    SetUp();
    load({std::string(200, 'a'), std::string(41, 'b')});
    place(index, column);
    ASSERT_TRUE(run(join)) << join;
    EXPECT_EQ(lines(),
              (std::vector<std::string>{std::string(200, 'a') + std::string(41, 'b'), "^"}))
        << join;
    EXPECT_EQ(cur().cursor_column, 200) << join;
  }
}

// Joins move mark 1 onto the joined line; mark 2 keeps its index.
struct join_mark_case {
  const char* command;
  uint16_t index, column;
  // Marks are node indexes: mark_1 is the block's first line and mark_2 is one past its last, so
  // 1,2 is b alone. When the join removes node 1, a mark_1 of 1 or 2 drops by one, and so does a
  // mark_2 of 2 or 3. A mark_2 of 1 stays, because 0 would leave the block 0,1 empty instead of
  // covering the joined line.
  uint64_t mark_1, mark_2;
  uint64_t mark_1_after, mark_2_after;
};

// An unset mark_1 has to stay unset rather than be lowered like an index, while mark_2 still
// follows the end of its block from 3 to 2.
TEST_F(character_commands, joins_follow_the_mark_rules) {
  const join_mark_case cases[] = {
      {"character_delete_left", 1, 0, 1, 2, 0, 1},  // the block was b: now ab
      {"character_delete_left", 1, 0, 0, 1, 0, 1},  // the block was a: now ab
      {"character_delete_left", 1, 0, 2, 3, 1, 2},  // c stays the block
      {"character_delete_right", 0, 1, 1, 2, 0, 1}, // the block was b: now ab
      {"character_delete_right", 0, 1, 0, 1, 0, 1}, // the block was a: now ab
      {"character_delete_right", 0, 1, mark_unset, 3, mark_unset, 2},
  };
  for (const join_mark_case& c : cases) {
    editor_reset();
    SetUp();
    load({"a", "b", "c"});
    cur().mark_1 = c.mark_1;
    cur().mark_2 = c.mark_2;
    place(c.index, c.column);
    ASSERT_TRUE(run(c.command));
    EXPECT_EQ(lines(), (std::vector<std::string>{"ab", "c", "^"}));
    EXPECT_EQ(cur().mark_1, c.mark_1_after)
        << c.command << " marks " << c.mark_1 << "," << c.mark_2;
    EXPECT_EQ(cur().mark_2, c.mark_2_after)
        << c.command << " marks " << c.mark_1 << "," << c.mark_2;
  }
}

// Blanks and deletions on a fold line's indentation and mark move the line.
struct indentation_case {
  const char* command;
  uint16_t indent, column;
  uint16_t indent_after, column_after;
};

TEST_F(character_commands, deletions_on_the_fold_mark_shift_the_fold_line) {
  // With indent 2 the mark covers columns 2 to 5. Deleting left takes one from both indent and
  // column. Deleting right takes one from the indent and keeps the column, so column 5, on the
  // mark before, is the tag's first character afterwards (1 + 4).
  const indentation_case cases[] = {
      {"character_delete_left", 2, 3, 1, 2},  // on the mark
      {"character_delete_left", 2, 6, 1, 5},  // on the tag's first character
      {"character_delete_left", 0, 2, 0, 2},  // indent 0: nothing moves
      {"character_delete_right", 2, 1, 1, 1}, // on the indentation
      {"character_delete_right", 2, 5, 1, 5}, // on the mark
      {"character_delete_right", 0, 3, 0, 3},
  };
  for (const indentation_case& c : cases) {
    editor_reset();
    SetUp();
    load({"{{{tag", "}}}"});
    cursor_node().heading()->indent = c.indent;
    place(0, c.column);
    ASSERT_TRUE(run(c.command));
    EXPECT_EQ(node_text(cursor_node()), "tag") << c.command << " at " << c.column;
    EXPECT_EQ(cursor_node().heading()->indent, c.indent_after) << c.command << " at " << c.column;
    EXPECT_EQ(cur().cursor_column, c.column_after) << c.command << " at " << c.column;
    // Also true for the two cases with indent 0, where neither indent nor column changes.
    EXPECT_EQ(buf->modified, 1);
    EXPECT_EQ(undelete_entries().count, 0) << "indentation is not a character";
  }
}

TEST_F(character_commands, deletions_on_the_end_marker_are_refused) {
  load({"a"});
  place(1, 0);
  // Here the handlers do raise an error, number 5, unlike a join blocked by a fold line, which
  // ends quietly.
  EXPECT_EQ(error_of(character_delete_left), 5);
  EXPECT_EQ(error_of(character_delete_right), 5);
  EXPECT_EQ(error_of(character_delete_eol), 5);
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "^"}));
}

TEST_F(character_commands, deleted_characters_go_on_the_undelete_stack) {
  load({"hello"});
  place(0, 2);
  // From column 2 of "hello" the left deletion takes the e and moves to column 1, the right one
  // takes the first l, and the last takes the remaining "lo", which leaves "h".
  ASSERT_TRUE(run("character_delete_left character_delete_right character_delete_eol"));
  EXPECT_EQ(node_text(cursor_node()), "h");
  undelete_stack& stack = undelete_entries();
  // An ASSERT, since the entries are indexed below; entries[0] is the oldest.
  ASSERT_EQ(stack.count, 3);
  EXPECT_EQ(stack.entries[0].kind, undelete_kind::left_character);
  EXPECT_EQ(stack.entries[0].character, 'e');
  EXPECT_EQ(stack.entries[1].kind, undelete_kind::right_character);
  EXPECT_EQ(stack.entries[1].character, 'l');
  EXPECT_EQ(stack.entries[2].kind, undelete_kind::text);
  EXPECT_EQ(stack.entries[2].text.view(), "lo");
}

TEST_F(character_commands, delete_eol_at_the_end_pushes_an_empty_text) {
  load({"hello"});
  place(0, 5);
  ASSERT_TRUE(run("character_delete_eol"));
  EXPECT_EQ(node_text(cursor_node()), "hello");
  ASSERT_EQ(undelete_entries().count, 1);
  EXPECT_EQ(undelete_entries().entries[0].kind, undelete_kind::text);
  EXPECT_TRUE(undelete_entries().entries[0].text.empty());
  // Set although the text is the same as before.
  EXPECT_EQ(buf->modified, 1);
}

// Column 5 is offset 1 in the tag, so "t" stays and "ag" is pushed. It lands in entries[0] because
// the first call, on the mark, pushed nothing.
TEST_F(character_commands, delete_eol_on_a_fold_line) {
  load({"{{{tag", "}}}"});
  place(0, 2);
  ASSERT_TRUE(run("character_delete_eol"));
  EXPECT_EQ(node_text(cursor_node()), "tag") << "the mark holds no text";
  EXPECT_EQ(undelete_entries().count, 0);
  place(0, 5);
  ASSERT_TRUE(run("character_delete_eol"));
  EXPECT_EQ(node_text(cursor_node()), "t");
  EXPECT_EQ(undelete_entries().entries[0].text.view(), "ag");
}

// character_tab by the language's tab size, in both modes.
struct tab_case {
  const char* name;
  uint8_t tab_size;
  uint16_t insert_mode;
  const char* before;
  uint16_t indent; // > 0 or fold: a fold line with that indent
  bool fold_line;
  uint16_t column;
  const char* after;
  uint16_t column_after, indent_after;
};

// Stops are multiples of the tab size in display columns. From 5 with size 4 the next is 8, so
// three blanks go in; after a leading tab the cursor is at display column 8, so four blanks reach
// 12. Overtyping replaces one character and inserts the rest: the f gives way to three blanks. On
// a fold's mark the blanks go to the indent, 1 to 4 adding 3, and size 0 uses stops of eight
// there: 3 to 8 turns indent 2 into 7. Overtyping on the mark steps one column.
const tab_case tab_cases[] = {
    {"size 4 at column 5", 4, 1, "abcdefgh", 0, false, 5, "abcde   fgh", 8, 0},
    {"size 4 at a stop", 4, 1, "abcdefgh", 0, false, 4, "abcd    efgh", 8, 0},
    {"size 4 after a tab", 4, 1, "\tab", 0, false, 1, "\t    ab", 5, 0},
    {"size 0 inserts a tab", 0, 1, "abcdefgh", 0, false, 5, "abcde\tfgh", 6, 0},
    {"size 4 overtype inside", 4, 0, "abcdefgh", 0, false, 5, "abcde   gh", 8, 0},
    {"size 0 overtype inside", 0, 0, "abcdefgh", 0, false, 5, "abcde\tgh", 6, 0},
    {"size 4 overtype at end", 4, 0, "abcde", 0, false, 5, "abcde   ", 8, 0},
    {"size 4 on a fold's mark", 4, 1, "tag", 0, true, 1, "tag", 4, 3},
    {"size 0 on a fold's mark", 0, 1, "tag", 2, true, 3, "tag", 8, 7},
    {"overtype on a fold's mark", 4, 0, "tag", 0, true, 1, "tag", 2, 0},
    {"size 4 in a tag", 4, 1, "tag", 0, true, 5, "t   ag", 8, 0},
};

class tabs : public editing_test, public ::testing::WithParamInterface<tab_case> {};

TEST_P(tabs, fill_to_the_next_stop) {
  const tab_case& c = GetParam();
  lang->tab_size = c.tab_size;
  base().insert_mode = c.insert_mode;
  if (c.fold_line) {
    load({std::string("{{{") + c.before, "}}}"});
    cursor_node().heading()->indent = c.indent;
  } else {
    load({c.before});
  }
  place(0, c.column);
  ASSERT_TRUE(run("character_tab"));
  EXPECT_EQ(node_text(cursor_node()), c.after);
  EXPECT_EQ(cur().cursor_column, c.column_after);
  if (c.fold_line) {
    EXPECT_EQ(cursor_node().heading()->indent, c.indent_after);
  }
  // Includes overtyping on the mark, which changes neither tag nor indent.
  EXPECT_EQ(buf->modified, 1);
}

INSTANTIATE_TEST_SUITE_P(cases, tabs, ::testing::ValuesIn(tab_cases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!isalnum(uint8_t(ch))) ch = '_';
  return name;
});

TEST_F(character_commands, tabs_go_past_240_characters) {
  lang->tab_size = 4;
  load({std::string(238, 'a')});
  place(0, 238); // display column 238: two blanks to the stop at 240
  ASSERT_TRUE(run("character_tab"));
  EXPECT_EQ(node_text(cursor_node()).size(), 240u);
  base().insert_mode = false;
  place(0, 4);
  ASSERT_TRUE(run("character_tab")) << "one character replaced by four";
  // Column 4 is itself a stop, so a full four blanks reach 8: 240 - 1 + 4 = 243. With size 0,
  // further down, a single tab character is added.
  EXPECT_EQ(node_text(cursor_node()).size(), 243u);
  lang->tab_size = 0;
  base().insert_mode = true;
  ASSERT_TRUE(run("character_tab"));
  EXPECT_EQ(node_text(cursor_node()).size(), 244u);
}

TEST_F(character_commands, tab_on_the_end_marker_makes_a_line) {
  lang->tab_size = 0;
  load({});
  ASSERT_TRUE(run("character_tab"));
  EXPECT_EQ(lines(), (std::vector<std::string>{"\t", "^"}));
  // cursor_column counts characters, so one tab is 1, while wanted_column holds a display column.
  EXPECT_EQ(cur().cursor_column, 1);
  EXPECT_EQ(cur().wanted_column, 8) << "a tab is drawn to column 8";
}

// Moving by characters along the fold's list.
TEST_F(character_commands, character_moves_cross_lines_and_step_over_folds) {
  load({"ab", "{{{f", "x", "y", "}}}", "c"});
  struct step {
    const char* command;
    uint16_t index, column, line, window_row;
  };
  // Starts inside the window, so the row can go down to 8 and back without reaching a bound.
  cur().window_row = 5;
  const step steps[] = {
      {"character_right", 0, 1, 0, 5}, {"character_right", 0, 2, 0, 5},
      {"character_right", 1, 0, 1, 6}, {"character_right", 1, 1, 1, 6},
      {"line_end", 1, 5, 1, 6},        {"character_right", 2, 0, 5, 7},
      {"character_right", 2, 1, 5, 7}, {"character_right", 3, 0, 6, 8},
      {"character_right", 3, 0, 6, 8}, // on the end marker: no move
      {"character_left", 2, 1, 5, 7},  {"character_left", 2, 0, 5, 7},
      {"character_left", 1, 5, 1, 6},  {"line_start", 1, 0, 1, 6},
      {"character_left", 0, 2, 0, 5},  {"line_start", 0, 0, 0, 5},
      {"character_left", 0, 0, 0, 5}, // at the fold's start: no move
  };
  // There is no reset between steps: each starts from the cursor the former one left, so the order
  // of the table matters. A move with nowhere to go still makes run return true.
  for (const step& s : steps) {
    ASSERT_TRUE(run(s.command));
    EXPECT_EQ(cur().cursor_index, s.index) << s.command;
    EXPECT_EQ(cur().cursor_column, s.column) << s.command;
    EXPECT_EQ(buf->line, s.line) << s.command;
    EXPECT_EQ(cur().window_row, s.window_row) << s.command;
    expect_line_in_step();
  }
}

// The return values tell what run does not: false at the fold's start and on the end marker, true
// for a step within a line or onto another one.
TEST_F(character_commands, cursor_moves_report_whether_they_moved) {
  load({"a"});
  EXPECT_FALSE(cursor_left());
  EXPECT_TRUE(cursor_right());
  EXPECT_TRUE(cursor_left());
  place(1, 0);
  EXPECT_FALSE(cursor_right());
  EXPECT_EQ(cur().cursor_index, 1);
  EXPECT_TRUE(cursor_left());
  EXPECT_EQ(cur().cursor_index, 0);
}

// 4 is the window's first text row and 23 its last. Crossing to another line at either bound
// changes the cursor's node while the row stays.
TEST_F(character_commands, window_row_stays_within_its_bounds) {
  load({"a", "b", "c"});
  cur().window_row = 4;
  place(1, 0);
  ASSERT_TRUE(run("character_left"));
  EXPECT_EQ(cur().window_row, 4);
  cur().window_row = 23; // screen rows - 2
  ASSERT_TRUE(run("line_end character_right"));
  EXPECT_EQ(cur().window_row, 23);
}

TEST_F(character_commands, left_after_a_line_start_wants_the_line_end) {
  load({"abc", "defgh"});
  place(1, 0);
  ASSERT_TRUE(run("character_left"));
  EXPECT_EQ(cur().cursor_column, 3);
  // A value standing for the line's end, not the column 3, so that later moves up or down can go
  // to the end of lines of other lengths.
  EXPECT_EQ(cur().wanted_column, wanted_column_end);
}

// Word movement with the language's word separators.
struct word_case {
  const char* name;
  // Characters that bound a word in addition to white space.
  const char* separators;
  std::vector<std::string> lines;
  const char* command;
  uint16_t index, column;
  uint16_t index_after, column_after;
};

// word_right stops just after a word and word_left on its first character. From column 1 of "a_b_"
// with "_" as separator, the move skips the "_", passes b and stops at 3; without separators the
// whole text is one word ending at 4. With no word left, the move ends on the end marker. In
// "caf\x82x" the escape ends at x because x is no hex digit; a letter from a to f there would
// become part of it.
const word_case word_cases[] = {
    {"right from inside a word", "", {"foo bar"}, "word_right", 0, 1, 0, 3},
    {"right from a blank", "", {"foo bar"}, "word_right", 0, 3, 0, 7},
    {"left from the end", "", {"foo bar"}, "word_left", 0, 7, 0, 4},
    {"left from inside a word", "", {"foo bar"}, "word_left", 0, 5, 0, 4},
    {"left to the first word", "", {"foo bar"}, "word_left", 0, 4, 0, 0},
    {"left at the fold's start", "", {"foo bar"}, "word_left", 0, 0, 0, 0},
    {"separators split words", "_", {"a_b_"}, "word_right", 0, 0, 0, 1},
    {"separators split words again", "_", {"a_b_"}, "word_right", 0, 1, 0, 3},
    {"without separators one word", "", {"a_b_"}, "word_right", 0, 0, 0, 4},
    {"right across a line end", "", {"foo", "  bar"}, "word_right", 0, 3, 1, 5},
    {"left across a line start", "", {"foo", "  bar"}, "word_left", 1, 2, 0, 0},
    {"right onto the end marker", "", {"foo  "}, "word_right", 0, 3, 1, 0},
    {"tabs are white space", "", {"a\tb"}, "word_right", 0, 1, 0, 3},
    {"code page letters are word characters", "", {"caf\x82 x"}, "word_right", 0, 0, 0, 4},
    {"code page separators", "\x82", {"caf\x82x"}, "word_right", 0, 0, 0, 3},
};

class words : public editing_test, public ::testing::WithParamInterface<word_case> {};

TEST_P(words, move_to_the_word_boundary) {
  const word_case& c = GetParam();
  lang->word_separators = c.separators;
  // A case needs one or two lines: the else branch reads lines[1] and would ignore a third.
  if (c.lines.size() == 1)
    load({c.lines[0]});
  else
    load({c.lines[0], c.lines[1]});
  place(c.index, c.column);
  ASSERT_TRUE(run(c.command));
  EXPECT_EQ(cur().cursor_index, c.index_after);
  EXPECT_EQ(cur().cursor_column, c.column_after);
  expect_line_in_step();
}

INSTANTIATE_TEST_SUITE_P(cases, words, ::testing::ValuesIn(word_cases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!isalnum(uint8_t(ch))) ch = '_';
  return name;
});

// The move crosses from the end of "x" to the fold line, skips the four columns of the mark and
// stops after the tag at 4 + 3 = 7, without entering the closed fold.
TEST_F(character_commands, word_moves_treat_a_fold_mark_as_blank) {
  load({"x", "{{{tag", "}}}", "y"});
  place(0, 1);
  ASSERT_TRUE(run("word_right"));
  EXPECT_EQ(cur().cursor_index, 1);
  EXPECT_EQ(cur().cursor_column, 7) << "after the tag, past the mark";
  ASSERT_TRUE(run("word_left"));
  EXPECT_EQ(cur().cursor_column, 4) << "on the tag's first character";
  EXPECT_EQ(buf->line, 1);
  expect_line_in_step();
}

} // namespace
