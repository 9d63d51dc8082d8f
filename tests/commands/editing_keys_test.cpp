// Editing as a user does it: bound keys and typed characters run through the
// main loop on the in-memory screen.
#include <gtest/gtest.h>

#include <string>

#include "display/window.h"
#include "editing_fixture.h"
#include "support/keys.h"

namespace {

// keys and type hide the base versions, which are not virtual, so that the screen is drawn before
// the first key. Calling the base ones directly would skip that.
class editing_keys : public editing_test {
protected:
  void SetUp() override {
    editing_test::SetUp();
    // Bindings are made by running key_bind actions, so the editor set up by the base has to exist
    // first. Tests press Enter, Backspace and Tab, which are bound here as ^M, ^H and ^I.
    bind_character_keys();
    bind_keys({
        {"Up", "line_up"},
        {"Down", "line_down"},
        {"Home", "line_start"},
        {"End", "line_end"},
        {"^I", "character_tab"},
        {"^Y", "line_delete"},
        {"^K", "character_delete_eol"},
    });
  }

  // The screen is drawn once before the first key, as start-up does.
  void draw_once() {
    // Tests call load before their first key, so this one redraw already shows the loaded lines.
    if (drawn) return;
    full_redraw();
    drawn = true;
  }
  void keys(std::initializer_list<std::string_view> names) {
    draw_once();
    editing_test::keys(names);
  }
  void type(std::string_view text) {
    draw_once();
    editing_test::type(text);
  }
  bool drawn = false;
};

TEST_F(editing_keys, typing_lines_into_an_empty_buffer) {
  load({});
  type("first");
  keys({"Enter"});
  type("second");
  EXPECT_EQ(lines(), (std::vector<std::string>{"first", "second", "^"}));
  EXPECT_EQ(buf->line, 1);
  EXPECT_EQ(screen->row_text(4), "first");
  EXPECT_EQ(screen->row_text(5), "second");
  EXPECT_EQ(screen->cursor_row, 5);
  EXPECT_EQ(screen->cursor_column, 6);
  expect_line_in_step();
}

TEST_F(editing_keys, backspace_at_a_line_start_joins_and_moves_up) {
  load({"abc", "def"});
  keys({"Down"});
  EXPECT_EQ(buf->line, 1);
  keys({"Backspace"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"abcdef", "^"}));
  EXPECT_EQ(buf->line, 0);
  EXPECT_EQ(screen->row_text(4), "abcdef");
  EXPECT_EQ(screen->cursor_column, 3);
  // The cursor is at column 3, where the lines met, so the two deletions take d and e.
  keys({"Del", "Del"});
  EXPECT_EQ(screen->row_text(4), "abcf");
  expect_line_in_step();
}

TEST_F(editing_keys, arrows_walk_over_a_closed_fold) {
  load({"top", "{{{folded", "a", "b", "}}}", "last"});
  struct step {
    const char* key;
    uint16_t line, index, column;
  };
  const step steps[] = {
      {"End", 0, 0, 3},  {"Right", 1, 1, 0}, {"Down", 5, 2, 0}, {"Down", 6, 3, 0},
      {"Down", 6, 3, 0}, {"Left", 5, 2, 4},  {"Up", 1, 1, 10},  {"Up", 0, 0, 3},
  };
  for (const step& s : steps) {
    keys({s.key});
    EXPECT_EQ(buf->line, s.line) << s.key;
    EXPECT_EQ(cur().cursor_index, s.index) << s.key;
    EXPECT_EQ(cur().cursor_column, s.column) << s.key;
    expect_line_in_step();
  }
  EXPECT_EQ(screen->row_text(5), "... folded");
}

TEST_F(editing_keys, typing_on_the_fold_mark) {
  load({"{{{tag", "x", "}}}"});
  keys({"Right"});
  type(" ");
  EXPECT_EQ(cursor_node().heading()->indent, 1);
  EXPECT_EQ(screen->row_text(4), " ... tag");
  type("a");
  EXPECT_EQ(screen->row_text(2), "can't type on fold indentation");
  // The first Backspace takes back the indent of 1; the second finds indent 0 and changes nothing,
  // the tag included.
  keys({"Backspace", "Backspace"});
  EXPECT_EQ(cursor_node().heading()->indent, 0);
  EXPECT_EQ(screen->row_text(4), "... tag");
}

TEST_F(editing_keys, overtype_mode_replaces) {
  load({"hello"});
  base().insert_mode = false;
  keys({"Right", "Right"});
  // Three characters replace "llo", and the last "!" is appended at the line's end.
  type("LL!!");
  EXPECT_EQ(screen->row_text(4), "heLL!!");
}

TEST_F(editing_keys, tab_and_words) {
  lang->tab_size = 4;
  load({"ab cd", "ef"});
  // The word move stops at column 2, and the tab adds two blanks up to 4 before the one already
  // there.
  keys({"^Right", "Tab"});
  EXPECT_EQ(node_text(cursor_node()), "ab   cd");
  keys({"^Right", "^Right"});
  EXPECT_EQ(buf->line, 1);
  EXPECT_EQ(cur().cursor_column, 2);
  keys({"^Left", "^Left"});
  EXPECT_EQ(buf->line, 0);
  EXPECT_EQ(cur().cursor_column, 5);
  expect_line_in_step();
}

TEST_F(editing_keys, delete_and_cut_keys) {
  load({"one", "two", "three"});
  keys({"^Y"});
  EXPECT_EQ(screen->row_text(4), "two");
  keys({"Right", "^K"});
  EXPECT_EQ(screen->row_text(4), "t");
  // One entry for the deleted line and one for the text cut by ^K.
  EXPECT_EQ(undelete_entries().count, 2);
  keys({"Down", "Down", "^Y"}); // on the end marker: nothing to delete
  EXPECT_EQ(lines(), (std::vector<std::string>{"t", "three", "^"}));
  EXPECT_EQ(buf->line, 2);
}

} // namespace
