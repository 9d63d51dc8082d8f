// Editing UTF-8 text through the keys: characters of several bytes are typed,
// overtyped, deleted and stepped over whole; the 240-byte limit takes a
// character whole or not at all; pasted text is typed, and a paste an error
// stops is dropped with a message, never shortened in silence.
#include <gtest/gtest.h>

#include <string>

#include "display/prompt.h"
#include "display/window.h"
#include "editing_fixture.h"
#include "interpreter/main_loop.h"
#include "support/keys.h"
#include "support/utf8_sample.h"

namespace {

class utf8_editing : public editing_test {
protected:
  void SetUp() override {
    editing_test::SetUp();
    bind_character_keys();
    bind_keys({{"Ins", "other_insert"}});
    full_redraw();
    use_utf8_text();
  }

  // Typed as a UTF-8 terminal sends it: a character of several bytes as one key.
  void type(std::string_view text) {
    screen->push_typed(text);
    run_keys(*screen);
  }
  // Keys read one at a time with the paste flag as given, as a terminal with
  // bracketed paste delivers them.
  void paste(std::string_view text) {
    screen->paste_active = true;
    type(text);
    screen->paste_active = false;
  }
  std::string cursor_line() { return describe(cursor_node()); }
};

TEST_F(utf8_editing, typing_puts_every_byte_of_each_character) {
  load({"<>"});
  place(0, 1);
  type("\xC3\xA9\xE4\xB8\xAD\xE2\x86\x92\xF0\x9F\x98\x80");
  EXPECT_EQ(cursor_line(), "<\xC3\xA9\xE4\xB8\xAD\xE2\x86\x92\xF0\x9F\x98\x80>");
  EXPECT_EQ(cur().cursor_column, 13);
}

// The character argument, asked or written, may be of several bytes.
TEST_F(utf8_editing, character_commands_take_a_character_of_several_bytes) {
  load({"<>"});
  place(0, 1);
  screen->push_key_text("\xE4\xB8\xAD");
  ASSERT_TRUE(run("character_insert ?"));
  ASSERT_TRUE(run("character_insert '\xC3\xA9'"));
  EXPECT_EQ(cursor_line(), "<\xE4\xB8\xAD\xC3\xA9>");
  EXPECT_EQ(cur().cursor_column, 6);
  place(0, 1);
  screen->push_key_text("\xF0\x9F\x98\x80");
  ASSERT_TRUE(run("character_overtype ?"));
  EXPECT_EQ(cursor_line(), "<\xF0\x9F\x98\x80\xC3\xA9>");
  EXPECT_FALSE(run("character_insert '\xC3\xA9"));
  EXPECT_EQ(message(), "bad character");
}

TEST_F(utf8_editing, characters_of_several_bytes_typed_in_a_run_are_undone_as_one) {
  ASSERT_TRUE(run("key_bind \"^Z\" \"other_undo\""));
  load({"<>"});
  place(0, 1);
  type("x\xE6\x97\xA5\xE6\x9C\xAC"); // x日本
  ASSERT_EQ(cursor_line(), "<x\xE6\x97\xA5\xE6\x9C\xAC>");
  keys({"^Z"});
  EXPECT_EQ(cursor_line(), "<>");
}

TEST_F(utf8_editing, overtyping_replaces_a_whole_character_by_a_whole_character) {
  load({"a\xE4\xB8\xAD"
        "b"});
  keys({"Ins"}); // overtype mode
  type("\xC3\xA9");
  EXPECT_EQ(cursor_line(), "\xC3\xA9\xE4\xB8\xAD"
                           "b");
  type("x");
  EXPECT_EQ(cursor_line(), "\xC3\xA9xb");
  EXPECT_EQ(cur().cursor_column, 3);
}

TEST_F(utf8_editing, deleting_takes_one_whole_character_each_time) {
  const std::string sample(utf8_sample);
  load({sample});
  const std::size_t stops = std::size(utf8_sample_stops);
  place(0, uint16_t(sample.size()));
  for (std::size_t k = stops - 1; k-- > 0;) {
    keys({"^H"});
    EXPECT_EQ(cursor_line(), sample.substr(0, utf8_sample_stops[k].position)) << k;
  }
  load({sample});
  for (std::size_t k = 1; k < stops; ++k) {
    keys({"Del"});
    EXPECT_EQ(cursor_line(), sample.substr(utf8_sample_stops[k].position)) << k;
  }
}

// Delete takes the group under the cursor, Backspace the group before it: a
// character with its marks, or a family emoji with its joiners.
TEST_F(utf8_editing, deletes_take_a_character_with_its_marks) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";
  load({"xe\xCC\x81" + family + "y"});
  place(0, 1);
  keys({"Del"});
  EXPECT_EQ(cursor_line(), "x" + family + "y");
  keys({"Del"});
  EXPECT_EQ(cursor_line(), "xy");
  load({"xe\xCC\x81" + family + "y"});
  place(0, uint16_t(4 + family.size()));
  keys({"^H"});
  EXPECT_EQ(cursor_line(), "xe\xCC\x81y");
  keys({"^H"});
  EXPECT_EQ(cursor_line(), "xy");
  EXPECT_EQ(cur().cursor_column, 1);
}

// In a long line, typed into so that its text has a gap at the cursor, the
// same holds for a group whose marks run on for thousands of bytes.
TEST_F(utf8_editing, deletes_and_moves_in_a_long_line_take_a_long_group_whole) {
  std::string marks;
  for (int k = 0; k < 3000; ++k) marks += "\xCC\x81";
  const std::string before(9000, 'a'), after(9000, 'b');
  load({before + "e" + marks + after});
  place(0, 9000);
  type("x");
  keys({"Del"});
  EXPECT_EQ(cursor_line(), before + "x" + after);
  load({before + "e" + marks + after});
  place(0, 9000); // the long group is stepped over, then typed after
  keys({"Right"});
  EXPECT_EQ(cur().cursor_column, 9001u + marks.size());
  type("y");
  keys({"Left", "Left"});
  EXPECT_EQ(cur().cursor_column, 9000u);
  keys({"Right", "Right", "^H", "^H"});
  EXPECT_EQ(cursor_line(), before + after);
  EXPECT_EQ(cur().cursor_column, 9000u);
}

TEST_F(utf8_editing, a_deleted_character_comes_back_whole) {
  load({"a\xE4\xB8\xAD" "b"});
  place(0, 4);
  keys({"^H"}); // the wide character, deleted to the left
  place(0, 0);
  keys({"Del"}); // "a", deleted at the cursor
  ASSERT_EQ(cursor_line(), "b");
  ASSERT_TRUE(run("other_undelete"));
  EXPECT_EQ(cursor_line(), "ab");
  EXPECT_EQ(cur().cursor_column, 0);
  place(0, 1);
  ASSERT_TRUE(run("other_undelete"));
  EXPECT_EQ(cursor_line(), "a\xE4\xB8\xAD" "b");
  EXPECT_EQ(cur().cursor_column, 4); // stepped over, as it was deleted to the left
}

TEST_F(utf8_editing, characters_of_several_bytes_go_in_whole_past_240_bytes) {
  std::string full;
  for (int k = 0; k < 80; ++k) full += "\xE4\xB8\xAD"; // 240 bytes
  load({full});
  place(0, 240);
  type("\xE4\xB8\xAD\xC3\xA9");
  EXPECT_EQ(message(), "");
  EXPECT_EQ(cursor_line(), full + "\xE4\xB8\xAD\xC3\xA9");
  EXPECT_EQ(cur().cursor_column, 245);
}

TEST_F(utf8_editing, words_of_any_script_end_at_blanks_and_separators) {
  lang->word_separators = "\xE2\x86\x92,"; // an arrow and a comma
  // αβγ→中文 x,y
  load({"\xCE\xB1\xCE\xB2\xCE\xB3\xE2\x86\x92\xE4\xB8\xAD\xE6\x96\x87 x,y"});
  const uint16_t expected_right[] = {6, 15, 17, 19};
  for (uint16_t stop : expected_right) {
    keys({"^Right"});
    EXPECT_EQ(cur().cursor_column, stop);
  }
  const uint16_t expected_left[] = {18, 16, 9, 0};
  for (uint16_t stop : expected_left) {
    keys({"^Left"});
    EXPECT_EQ(cur().cursor_column, stop);
  }
}

TEST_F(utf8_editing, a_separator_byte_inside_another_character_separates_nothing) {
  lang->word_separators = "\xC3\xA9"; // é
  load({"a\xC3\xA8"
        "b \xC3\xA9x"}); // è shares é's first byte
  keys({"^Right"});
  EXPECT_EQ(cur().cursor_column, 4); // è belongs to the word
}

TEST_F(utf8_editing, a_join_that_makes_two_stray_bytes_one_character_keeps_the_cursor_out_of_it) {
  load({"ab\xC3", "\xA9"
                  "cd"}); // a lead byte ends the first line, its continuation starts the second
  place(1, 0);
  keys({"^H"});
  EXPECT_EQ(cursor_line(), "ab\xC3\xA9"
                           "cd");
  EXPECT_EQ(cur().cursor_column, 2); // before the character the join made, not inside it
}

TEST_F(utf8_editing, pasted_text_is_typed_and_its_line_ends_split_lines) {
  load({""});
  paste("\xE4\xB8\xAD\xE6\x96\x87 \xE2\x86\x92 caf\xC3\xA9\r\nline two\ttab");
  EXPECT_EQ(lines(), (std::vector<std::string>{"\xE4\xB8\xAD\xE6\x96\x87 \xE2\x86\x92 caf\xC3\xA9",
                                               "line two\ttab", "^"}));
}

TEST_F(utf8_editing, a_paste_past_240_bytes_goes_in_whole) {
  load({std::string(235, 'a')});
  place(0, 235);
  paste("xyz\xE4\xB8\xAD"
        "bc\rmore");
  EXPECT_EQ(lines(), (std::vector<std::string>{std::string(235, 'a') + "xyz\xE4\xB8\xAD"
                                                                       "bc",
                                               "more", "^"}));
  EXPECT_EQ(message(), "");
}

TEST_F(utf8_editing, a_pasted_character_code_page_437_lacks_stops_the_paste) {
  ed().base.utf8_mode = false;
  load({""});
  screen->paste_active = true;
  screen->push_text("ab");
  screen->push_key(key_not_storable);
  screen->push_text("cd");
  run_keys(*screen);
  screen->paste_active = false;
  EXPECT_EQ(cursor_line(), "ab");
  EXPECT_EQ(message(), "character not in code page 437, rest of paste dropped");
}

TEST_F(utf8_editing, prompts_take_and_erase_whole_characters) {
  load({""});
  screen->push_typed("\xC3\xA9\xE4\xB8\xAD");
  push_keys(*screen, {"Backspace"});
  screen->push_typed("x");
  push_keys(*screen, {"Enter"});
  std::string answer;
  ASSERT_TRUE(prompt_string("name: ", answer));
  EXPECT_EQ(answer, "\xC3\xA9x");
}

} // namespace
