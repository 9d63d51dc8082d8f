// Undo and redo as a user meets them: keys through the main loop, one step
// per key, typed runs grouped, the cursor put back where the change was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "display/window.h"
#include "editing_fixture.h"
#include "support/keys.h"
#include "support/scratch_directory.h"
#include "support/tree_text.h"
#include "support/utf8_sample.h"
#include "base/base_state.h"
#include "terminal/terminal.h"
#include "interpreter/handlers.h"
#include "text/history.h"

namespace {

class undo_keys : public editing_test {
protected:
  void SetUp() override {
    editing_test::SetUp();
    bind_keys({
        {"Left", "character_left"}, {"Right", "character_right"},
        {"Up", "line_up"},          {"Down", "line_down"},
        {"End", "line_end"},        {"^H", "character_delete_left"},
        {"^M", "line_split"},       {"^Y", "line_delete"},
        {"F6", "fold_open no"},     {"^S", "buffer_write . no"},
        {"^Z", "other_undo"},       {"αZ", "other_redo"},
        {"^L", "line_delete line_delete"},
    });
    full_redraw();
  }
  uint16_t column() { return cur().cursor_column; }
};

TEST_F(undo_keys, a_typed_run_is_one_step_and_undo_puts_the_cursor_where_it_began) {
  load({"abc", "second"});
  place(0, 1);
  type("xyz");
  keys({"Right"}); // the cursor leaves the run: what is typed next is a step of its own
  type("Q");
  EXPECT_EQ(lines(), (std::vector<std::string>{"axyzbQc", "second", "^"}));

  keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"axyzbc", "second", "^"}));
  EXPECT_EQ(column(), 5);
  keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"abc", "second", "^"}));
  EXPECT_EQ(column(), 1);
  EXPECT_EQ(buf->modified, 0);
  keys({"^Z"});
  EXPECT_EQ(message(), "nothing to undo");

  keys({"αZ"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"axyzbc", "second", "^"}));
  EXPECT_EQ(column(), 4);
  EXPECT_EQ(buf->modified, 1);
  keys({"αZ", "αZ"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"axyzbQc", "second", "^"}));
  EXPECT_EQ(message(), "nothing to redo");
  expect_line_in_step();
}

TEST_F(undo_keys, enter_ends_a_typed_run) {
  load({});
  type("one");
  keys({"Enter"});
  type("two");
  keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"one", "", "^"}));
  keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"one", "^"}));
  EXPECT_EQ(column(), 3);
  keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"^"}));
}

// One Backspace at the start of the line under a closed fold moves the line
// into the fold's title; undo gives both back as they were.
TEST_F(undo_keys, a_paste_is_one_step_across_its_lines) {
  load({"before"});
  type("x");
  screen->paste_active = true;
  type("ab");
  keys({"Enter"});
  type("cd");
  screen->paste_active = false;
  EXPECT_EQ(lines(), (std::vector<std::string>{"xab", "cdbefore", "^"}));
  keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"xbefore", "^"}));
  EXPECT_EQ(column(), 1);
}

TEST_F(undo_keys, backspace_under_a_fold_is_undone) {
  load({"before", "{{{title", "inside", "}}}", "after the fold", "last"});
  place(2, 0);
  keys({"^H"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"before", "{{{titleafter the fold", "last", "^"}));

  keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"before", "{{{title", "after the fold", "last", "^"}));
  EXPECT_EQ(cur().cursor_index, 2);
  EXPECT_EQ(column(), 0);
  EXPECT_EQ(buf->line, 4);
  EXPECT_EQ(buf->modified, 0);
  EXPECT_EQ(cur().first->next->fold_record()->line_count, 2);
  EXPECT_EQ(screen->row_text(screen->cursor_row), "after the fold");
  EXPECT_EQ(screen->row_text(uint16_t(screen->cursor_row - 1)), "... title");
  expect_line_in_step();
}

// The flag, and the mark after the file name on the first status line that
// shows it, follow the written state: set by a change, cleared by a save and
// by undo or redo back to what the file holds.
TEST_F(undo_keys, the_modified_flag_and_its_mark_follow_the_written_state) {
  scratch_directory files;
  buf->file_name = files.put_file("notes.txt", "");
  load({"text"});
  place(0, 4);
  struct step {
    const char* what;
    std::function<void()> act;
    uint16_t modified;
  };
  const step steps[] = {
      {"nothing done yet", [] {}, 0},
      {"typed", [&] { type("a"); }, 1},
      {"saved", [&] { keys({"^S"}); }, 0},
      {"typed after the save",
       [&] {
         keys({"Left"});
         type("b");
       },
       1},
      {"undone back to what was saved", [&] { keys({"^Z"}); }, 0},
      {"undone past the save", [&] { keys({"^Z"}); }, 1},
      {"redone up to the save", [&] { keys({"αZ"}); }, 0},
      {"redone past it", [&] { keys({"αZ"}); }, 1},
  };
  for (const step& s : steps) {
    s.act();
    EXPECT_EQ(buf->modified, s.modified) << s.what;
    EXPECT_EQ(screen->row_text(0).substr(58, 1), s.modified ? "*" : " ") << s.what;
    EXPECT_EQ(screen->row_text(0).substr(59, 4), "test") << s.what; // the language keeps its place
  }
  keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"texta", "^"}));
}

TEST_F(undo_keys, a_new_change_after_undo_drops_what_could_be_redone) {
  load({"one", "two"});
  keys({"^Y"});
  keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two", "^"}));
  keys({"End"});
  type("!");
  keys({"αZ"});
  EXPECT_EQ(message(), "nothing to redo");
  EXPECT_EQ(lines(), (std::vector<std::string>{"one!", "two", "^"}));
}

TEST_F(undo_keys, undo_and_redo_leave_the_undelete_stack_alone) {
  load({"one", "two"});
  keys({"^Y"});
  ASSERT_EQ(undelete_entries().count, 1);
  keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two", "^"}));
  EXPECT_EQ(undelete_entries().count, 1);
  EXPECT_EQ(undelete_entries().entries[0].lines->text(), "one");
  keys({"αZ"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"two", "^"}));
  EXPECT_EQ(undelete_entries().count, 1);
}

TEST_F(undo_keys, a_fold_closed_is_opened_again_and_the_change_is_a_change_of_the_file) {
  load({"{{{f", "x", "}}}"});
  cur().first->fold_record()->open = true;
  keys({"F6"});
  EXPECT_EQ(cur().first->fold_record()->open, 0);
  keys({"^Z"});
  EXPECT_EQ(cur().first->fold_record()->open, 1);
  EXPECT_EQ(buf->modified, 0);
  keys({"αZ"});
  EXPECT_EQ(buf->modified, 1);
}

// Deleting a fold the cursor is not in, then undoing from inside another.
TEST_F(undo_keys, undo_leaves_a_fold_that_an_undone_change_takes_away) {
  lang->comment_start = "/*...";
  load({"top line"});
  ASSERT_TRUE(run("line_insert... \"new fold\" no 0 fold_in line_insert \"inside\""));
  close_step(*buf);
  ASSERT_NE(buf->current_fold, buf->top_fold.get());
  keys({"^Z"});
  EXPECT_EQ(buf->current_fold, buf->top_fold.get());
  EXPECT_EQ(lines(), (std::vector<std::string>{"top line", "^"}));
  EXPECT_EQ(buf->line, 0);
  keys({"αZ"});
  EXPECT_EQ(lines_of(*buf->top_fold), (std::vector<std::string>{"{{{new fold", "top line", "^"}));
  EXPECT_EQ(buf->current_fold->tag(), "new fold") << "redo goes back to where the step ended";
  EXPECT_EQ(lines(), (std::vector<std::string>{"inside", "^"}));
  expect_line_in_step();
}

// Edits within a line are kept as the bytes they changed: undoing every step
// gives the line back byte for byte with the cursor where the edits began,
// redoing gives the edited line. Several edits of one key's action merge
// into one record where they touch.
struct line_edit_case {
  const char* name;
  std::string_view line;
  uint64_t column;
  // "k:" a key, "t:" typed text, "a:" an action run as one key
  std::vector<std::string_view> input;
  std::string_view after;
  bool overtype = false;
};

constexpr std::string_view four_backspaces_and_qr =
    "a:character_delete_left character_delete_left character_delete_left "
    "character_delete_left string_insert \"qr\"";
constexpr std::string_view two_deletes_and_e_acute =
    "a:character_delete_right character_delete_right string_insert \"\xC3\xA9\" "
    "character_left";

class line_edits : public undo_keys, public ::testing::WithParamInterface<line_edit_case> {
protected:
  void SetUp() override {
    undo_keys::SetUp();
    bind_keys({{"Del", "character_delete_right"}, {"Home", "line_start"}});
    use_utf8_text();
  }
};

TEST_P(line_edits, undo_and_redo_give_the_bytes_back) {
  const line_edit_case& c = GetParam();
  load({c.line, "next"});
  place(0, c.column);
  base().insert_mode = !c.overtype;
  for (std::string_view input : c.input) {
    if (input.starts_with("k:")) {
      keys({input.substr(2)});
    } else if (input.starts_with("a:")) {
      begin_key_changes(key_kind::command);
      ASSERT_TRUE(run(input.substr(2))) << message();
      end_key_changes();
    } else {
      screen->push_typed(input.substr(2));
      run_keys(*screen);
    }
  }
  const uint64_t column_after = cur().cursor_column;
  ASSERT_EQ(cursor_node().text(), c.after);
  for (int k = 0; k < 20 && message() != "nothing to undo"; ++k) keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{std::string(c.line), "next", "^"}));
  EXPECT_EQ(cur().cursor_column, c.column);
  for (int k = 0; k < 20 && message() != "nothing to redo"; ++k) keys({"αZ"});
  EXPECT_EQ(cursor_node().text(), c.after);
  EXPECT_EQ(cur().cursor_column, column_after);
}

INSTANTIATE_TEST_SUITE_P(
    splices, line_edits,
    ::testing::Values(
        line_edit_case{"insert_in_the_middle", "abcdef", 3, {"t:XY"}, "abcXYdef"},
        line_edit_case{"insert_at_the_start", "abcdef", 0, {"t:>"}, ">abcdef"},
        line_edit_case{"insert_at_the_end", "abcdef", 6, {"t:<"}, "abcdef<"},
        line_edit_case{"insert_into_an_empty_line", "", 0, {"t:new"}, "new"},
        line_edit_case{"delete_at_both_ends", "abcdef", 6, {"k:^H", "k:Home", "k:Del"}, "bcde"},
        line_edit_case{"delete_the_whole_line", "ab", 2, {"k:^H", "k:^H"}, ""},
        line_edit_case{"backspaces_past_the_start_of_a_run", "abcdef", 3, {"t:XY", four_backspaces_and_qr},
                       "aqrdef"},
        line_edit_case{"deletes_past_the_end_of_a_run", "abcdef", 2, {two_deletes_and_e_acute, two_deletes_and_e_acute},
                       "ab\xC3\xA9" "f"},
        line_edit_case{"overtype_removes_and_inserts", "abcdef", 1, {"t:xyz"}, "axyzef", true},
        line_edit_case{"utf8_characters_whole", "a\xC3\xA9\xE2\x82\xAC" "b", 1,
                       {"k:Del", "t:\xE2\x86\x92", "k:Right", "k:^H"}, "a\xE2\x86\x92" "b"},
        line_edit_case{"utf8_overtyped_by_a_shorter_character", "\xE2\x82\xAC\xE2\x82\xAC", 0,
                       {"t:x"}, "x\xE2\x82\xAC", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Typing into a long line keeps the characters typed, not a copy of the line:
// two typed runs into a line of a megabyte stay within a 64 KB budget.
TEST_F(undo_keys, a_step_in_a_long_line_costs_the_bytes_it_changed) {
  std::string long_line(std::size_t(1) << 20, 'a');
  long_line[1000] = 'b';
  load({long_line});
  buf->changes.byte_limit = 64 * 1024;
  place(0, 500000);
  type("first");
  keys({"Right"});
  type("second");
  EXPECT_EQ(message(), "");
  EXPECT_LT(buf->changes.bytes, 4096u);
  keys({"^Z"});
  keys({"^Z"});
  EXPECT_EQ(message(), "");
  EXPECT_EQ(cursor_node().text(), long_line);
  EXPECT_EQ(cur().cursor_column, 500000u);
  keys({"^Z"});
  EXPECT_EQ(message(), "nothing to undo");
}

// A paste of one long line is typed character by character into the line:
// the text comes out exact, and one undo takes the whole paste back.
TEST_F(undo_keys, a_paste_of_twenty_thousand_characters_is_typed_whole) {
  load({"[]", "next"});
  place(0, 1);
  std::string pasted;
  for (int k = 0; pasted.size() < 20000; ++k) pasted += std::to_string(k) + (k % 7 ? "\t" : " ");
  pasted.resize(20000);
  screen->paste_active = true;
  type(pasted);
  screen->paste_active = false;
  EXPECT_EQ(cursor_node().text(), "[" + pasted + "]");
  EXPECT_EQ(cur().cursor_column, 20001u);
  keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"[]", "next", "^"}));
}

struct limit_case {
  const char* name;
  std::size_t step_limit, byte_limit;
};

class undo_limits : public undo_keys, public ::testing::WithParamInterface<limit_case> {};

TEST_P(undo_limits, the_oldest_steps_go_with_one_message) {
  load({"a", "b", "c", "d", "e", "f"});
  buf->changes.step_limit = GetParam().step_limit;
  buf->changes.byte_limit = GetParam().byte_limit;
  keys({"^Y", "^Y", "^Y"});
  EXPECT_EQ(message(), "");
  keys({"^Y"});
  EXPECT_EQ(message(), "oldest changes can no longer be undone");
  keys({"^Y"});
  EXPECT_EQ(message(), "") << "said once";
  EXPECT_EQ(lines(), (std::vector<std::string>{"f", "^"}));

  keys({"^Z", "^Z", "^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"c", "d", "e", "f", "^"}));
  keys({"^Z"});
  EXPECT_EQ(message(), "nothing to undo");
  EXPECT_EQ(buf->modified, 1) << "the written state can no longer be reached";
  keys({"αZ", "αZ", "αZ"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"f", "^"}));
}

// A deleted line held by the history costs its record, its node and its text.
constexpr std::size_t one_line_delete =
    sizeof(history_step) + sizeof(change) + sizeof(node) + 16;

INSTANTIATE_TEST_SUITE_P(limits, undo_limits,
                         ::testing::Values(limit_case{"steps", 3, history_byte_limit},
                                           limit_case{"bytes", 100, 3 * one_line_delete}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(undo_keys, undo_in_one_buffer_leaves_another_alone) {
  load({"first buffer"});
  buffer* other = make_buffer("", -1, lang);
  ed().text.current_buffer = other;
  insert_node(*other->top_fold, make_text_node("second buffer"));
  clear_history(*other);
  keys({"End"});
  type("!");
  ed().text.current_buffer = buf;
  keys({"End"});
  type("?");

  keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"first buffer", "^"}));
  EXPECT_EQ(other->top_fold->first->text(), "second buffer!");
  keys({"^Z"});
  EXPECT_EQ(message(), "nothing to undo");
  ed().text.current_buffer = other;
  keys({"^Z"});
  EXPECT_EQ(other->top_fold->first->text(), "second buffer");
}

// Reading the file again after typing asks first; the read is one step,
// which undo takes back, and the typing before it is a step of its own.
TEST_F(undo_keys, reading_the_file_again_is_one_step_of_the_history) {
  scratch_directory files;
  buf->file_name = files.put_file("notes.txt", "from the file\nsecond\n");
  load({"from the file", "second"});
  buf->modified = false;
  keys({"End"});
  type(" and more");
  screen->push_text("y");
  screen->push_keys({key_code_of("Enter")});
  ASSERT_TRUE(run("buffer_read ."));
  end_key_changes();
  EXPECT_EQ(lines(), (std::vector<std::string>{"from the file", "second", "^"}));
  EXPECT_EQ(buf->modified, 0);
  keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"from the file and more", "second", "^"}));
  EXPECT_EQ(buf->modified, 1);
  keys({"^Z"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"from the file", "second", "^"}));
  keys({"αZ"});
  keys({"αZ"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"from the file", "second", "^"}));
  EXPECT_EQ(buf->modified, 0);
}

// The tree changed behind the history's back (a node taken out unrecorded):
// an undo that no longer fits refuses and changes nothing.
TEST_F(undo_keys, an_undo_that_cannot_apply_changes_nothing) {
  load({"a", "b", "c"});
  ASSERT_TRUE(run("line_insert \"X\" line_down line_down line_insert \"Y\""));
  end_key_changes();
  node_ptr taken; // kept, so that "Z" cannot take the freed node's address
  {
    history_pause unrecorded(*buf);
    place(0, 0);
    taken = remove_node(cur());
    insert_node(cur(), make_text_node("Z"));
  }
  keys({"^Z"});
  EXPECT_EQ(message(), "can't undo this change");
  EXPECT_EQ(lines(), (std::vector<std::string>{"Z", "a", "Y", "b", "c", "^"}));
  expect_line_in_step();
}

// Undoing the deletion of two lines in a buffer that has passed 65,535 lines
// in the meantime puts them back: there is no line limit to refuse it.
TEST_F(undo_keys, an_undo_past_65535_lines_puts_the_lines_back) {
  load({"one", "two", "three"});
  keys({"^L"});
  ASSERT_EQ(lines(), (std::vector<std::string>{"three", "^"}));
  {
    history_pause unrecorded(*buf);
    fold& top = cur();
    while (top.line_count < 65535) insert_node(top, make_text_node("filler"));
  }
  buf->line = line_from_tree();
  const uint64_t lines_before = cur().line_count;
  keys({"^Z"});
  EXPECT_EQ(message(), "");
  EXPECT_EQ(cur().line_count, lines_before + 2);
  expect_line_in_step();
}

// Every command that changes the tree, run as one key's action: undo gives
// back the tree as it was, marks and tags included, redo the tree it made.
struct command_case {
  const char* name;
  const char* action;
  uint16_t cursor_index;
};

class undo_commands : public undo_keys, public ::testing::WithParamInterface<command_case> {
protected:
  void SetUp() override {
    undo_keys::SetUp();
    lang->comment_start = "/*...";
    lang->comment_end = "*/";
    ASSERT_TRUE(terminal_init(terminal_mode_keep_rows));
    here = std::make_unique<scoped_current_directory>(files.root());
    files.put_file("more.txt", "read one\n/*...Sread fold:2:*/\nread two\n/*...e*/\n");
  }
  void TearDown() override {
    here.reset();
    undo_keys::TearDown();
  }
  scratch_directory files;
  std::unique_ptr<scoped_current_directory> here;
};

TEST_P(undo_commands, undo_gives_back_the_tree_and_redo_the_change) {
  const command_case& c = GetParam();
  load({"pear", "{{{inner", "zeta", "}}}", "apple", "kept", "last"});
  cur().first->next->fold_record()->open = true;
  cur().mark_1 = 0;
  cur().mark_2 = 3;
  place(c.cursor_index, 0);
  const std::string before = tree_text(*buf);
  begin_key_changes(key_kind::command);
  ASSERT_TRUE(run(c.action)) << message();
  end_key_changes();
  const std::string after = tree_text(*buf);
  ASSERT_NE(after, before) << "the action changed nothing";
  ASSERT_EQ(buf->changes.steps.size(), 1u) << "one key, one step";

  other_undo();
  EXPECT_EQ(tree_text(*buf), before);
  EXPECT_EQ(buf->modified, 0);
  expect_line_in_step();
  other_redo();
  EXPECT_EQ(tree_text(*buf), after);
  expect_line_in_step();
}

INSTANTIATE_TEST_SUITE_P(
    commands, undo_commands,
    ::testing::Values(
        command_case{"block_fold", "block_fold \"title\" no 2", 4},
        command_case{"block_unfold", "block_unfold", 1},
        command_case{"block_entab", "block_entab", 0},
        command_case{"block_delete", "block_delete", 5},
        command_case{"block_read", "block_read \"more.txt\"", 5},
        command_case{"block_filter", "block_filter \"LC_ALL=C sort\"", 1},
        command_case{"block_marks", "block_mark_1 line_down block_mark_2", 4},
        command_case{"replace_all", "search_replace \"e\" \"E\" no no always never yes 0 no", 0},
        command_case{"tag_line", "tag_line line_down line_down tag_line", 0},
        command_case{"undelete", "line_delete line_down other_undelete", 0},
        command_case{"put", "line_yank line_down other_put other_put", 4},
        command_case{"fold_line_edits", "character_insert ' ' line_end string_insert \"!\"", 1},
        command_case{"join", "line_down character_delete_left", 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
