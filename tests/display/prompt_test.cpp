// The message line and the questions, driven by scripted keys. The screen
// records row 2 and the cursor each time a key is read, so a test can see what
// the user saw while the question waited.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/key_codes.h"
#include "display/display_state.h"
#include "display/prompt.h"
#include "display/window.h"
#include "display_fixture.h"
#include "support/message_screen.h"
#include "support/utf8_sample.h"
#include "terminal/terminal.h"

namespace {

constexpr key_code key_f1 = key_f(1);

struct snapshot {
  std::string message_row;
  std::vector<uint8_t> attributes; // of row 2
  uint16_t cursor_row, cursor_column;
};

// Besides the message line's text, its colours and the cursor at every key wait.
class recording_screen : public message_screen {
public:
  using message_screen::message_screen;
  key_code read_key() override {
    snapshot s{row_text(message_row), {}, cursor_row, cursor_column};
    for (uint16_t c = 0; c < columns; ++c) s.attributes.push_back(attribute_at(message_row, c));
    seen.push_back(std::move(s));
    return message_screen::read_key();
  }
  std::vector<snapshot> seen;
};

class prompt_test : public display_test {
protected:
  void SetUp() override {
    display_test::SetUp();
    auto owned = std::make_unique<recording_screen>(25, 80);
    rec = owned.get();
    ed().terminal.platform = std::move(owned);
    screen = rec;
    append_lines(top(), 5);
    top().window_row = 6;
    full_redraw(); // the edit cursor rests on row 6
    screen->reset_counts();
  }
  void keys(std::initializer_list<key_code> codes) {
    for (key_code k : codes) rec->push_key(k);
  }
  // The state just before the k-th key (0-based) was read.
  const snapshot& before_key(std::size_t k) const { return rec->seen.at(k); }

  recording_screen* rec = nullptr;
};

TEST_F(prompt_test, show_message_and_clear) {
  show_message("reading notes.txt");
  EXPECT_EQ(row(2), "reading notes.txt");
  EXPECT_EQ(colour(2, 0), 78);
  EXPECT_EQ(ed().display.message_shown, 1);
  EXPECT_EQ(screen->cursor_row, 6);
  show_message("");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(colour(2, 79), 78);
  EXPECT_EQ(ed().display.message_shown, 0);
}

TEST_F(prompt_test, empty_message_when_none_is_shown_writes_nothing) {
  terminal_move(1, 30);
  show_message("");
  EXPECT_EQ(screen->strings_written, 0);
  EXPECT_FALSE(screen->rows_touched[2]);
  EXPECT_EQ(screen->cursor_row, 6);
  EXPECT_EQ(screen->cursor_column, 0);
}

TEST_F(prompt_test, long_message_is_cut_at_75_columns) {
  EXPECT_EQ(put_message(std::string(100, 'm')), 75);
  EXPECT_EQ(row(2), std::string(75, 'm'));
  EXPECT_EQ(screen->cursor_column, 75);
}

TEST_F(prompt_test, message_ignores_the_window_offset) {
  ed().display.horizontal_offset = 40;
  put_message("abc");
  EXPECT_EQ(row(2), "abc");
  EXPECT_EQ(ed().display.horizontal_offset, 40);
}

TEST_F(prompt_test, typed_answer_appears_after_the_prompt) {
  rec->push_text("abc");
  keys({key_enter});
  std::string answer;
  EXPECT_TRUE(prompt_string("search for: ", answer));
  EXPECT_EQ(answer, "abc");
  EXPECT_EQ(before_key(0).cursor_column, 12);
  EXPECT_EQ(before_key(3).message_row, "search for: abc");
  EXPECT_EQ(before_key(3).cursor_column, 15);
  EXPECT_EQ(before_key(3).attributes[14], 78);
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(ed().display.message_shown, 0);
  EXPECT_EQ(screen->cursor_row, 6);
}

TEST_F(prompt_test, tab_takes_its_columns_and_backspace_erases_them) {
  keys({key_tab, key_backspace, 'x', key_enter});
  std::string answer;
  ASSERT_TRUE(prompt_string("search for: ", answer));
  EXPECT_EQ(answer, "x");
  EXPECT_EQ(before_key(1).cursor_column, 16);
  EXPECT_EQ(before_key(2).cursor_column, 12);
  EXPECT_EQ(before_key(2).message_row, "search for:");
  EXPECT_EQ(before_key(3).message_row, "search for: x");
}

TEST_F(prompt_test, line_editor_keys) {
  struct editing_case {
    const char* name;
    std::vector<key_code> keys; // Enter follows
    const char* answer;
  };
  // clang-format off
  const editing_case cases[] = {
      {"typing", {'a', 'b', 'c'}, "abc"},
      {"back twice and forward twice", {'a', 'b', 'c', 8, 8, key_right, key_right}, "abc"},
      {"a third Right does nothing", {'a', 'b', 'c', 8, 8, key_right, key_right, key_right}, "abc"},
      {"Left works as backspace", {'a', 'b', key_left, 'z'}, "az"},
      {"DEL works as backspace", {'a', 'b', 127}, "a"},
      {"Right brings back what was overtyped", {'a', 'b', 'c', 8, 8, 'x', key_right}, "axc"},
      {"extended keys are ignored", {'a', key_f1, key_up, 'b'}, "ab"},
      {"backspace on nothing", {8, 8, 'q'}, "q"},
      {"control characters are typed", {'a', 1, 'b'}, "a\x01" "b"},
  };
  // clang-format on
  for (const editing_case& c : cases) {
    for (key_code k : c.keys) rec->push_key(k);
    rec->push_key(key_enter);
    std::string answer;
    EXPECT_TRUE(prompt_string("edit: ", answer)) << c.name;
    EXPECT_EQ(answer, c.answer) << c.name;
    EXPECT_FALSE(rec->keys_left()) << c.name;
  }
}

TEST_F(prompt_test, escape_cancels_with_an_empty_answer) {
  rec->push_text("abc");
  keys({key_escape});
  std::string answer = "old";
  EXPECT_FALSE(prompt_string("search for: ", answer));
  EXPECT_EQ(answer, "");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(screen->cursor_row, 6);
}

TEST_F(prompt_test, answer_slides_left_at_the_right_edge_and_back) {
  std::string typed;
  for (int k = 0; k < 68; ++k) typed.push_back(char('A' + k % 26));
  rec->push_text(typed);
  for (int k = 0; k < 8; ++k) keys({key_backspace});
  keys({key_enter});
  std::string answer;
  ASSERT_TRUE(prompt_string("search for: ", answer));
  EXPECT_EQ(answer, typed.substr(0, 60));
  // After 67 characters the end is at column 79: nothing slid yet.
  EXPECT_EQ(before_key(67).message_row, "search for: " + typed.substr(0, 67));
  EXPECT_EQ(before_key(67).cursor_column, 79);
  // The 68th would end at column 80: the view slides by one.
  EXPECT_EQ(before_key(68).message_row, "search for: " + typed.substr(1, 67));
  EXPECT_EQ(before_key(68).cursor_column, 79);
  // Deleting keeps the view while the end stays at column 72 or further right.
  EXPECT_EQ(before_key(75).message_row, "search for: " + typed.substr(1, 60));
  EXPECT_EQ(before_key(75).cursor_column, 72);
  // The end would fall left of column 72: the whole answer is shown again.
  EXPECT_EQ(before_key(76).message_row, "search for: " + typed.substr(0, 60));
  EXPECT_EQ(before_key(76).cursor_column, 72);
}

// A prompt ending right of column 72 leaves room for only a few characters:
// deleting back over characters that slid out of view must never erase the
// prompt or move the cursor into it.
TEST_F(prompt_test, backspace_after_a_long_prompt_keeps_the_prompt) {
  std::string prompt(74, 'p');
  rec->push_text("abcdefghij");
  for (int k = 0; k < 10; ++k) keys({key_backspace});
  rec->push_text("xy");
  keys({key_enter});
  std::string answer;
  ASSERT_TRUE(prompt_string(prompt, answer));
  EXPECT_EQ(answer, "xy");
  for (std::size_t k = 0; k < rec->seen.size(); ++k) {
    const snapshot& s = rec->seen[k];
    EXPECT_EQ(s.message_row.substr(0, 74), prompt) << "before key " << k;
    EXPECT_GE(s.cursor_column, 74) << "before key " << k;
    EXPECT_LT(s.cursor_column, 80) << "before key " << k;
  }
  EXPECT_EQ(before_key(10).message_row, prompt + "fghij");
  EXPECT_EQ(before_key(22).message_row, prompt + "xy");
  EXPECT_EQ(before_key(22).cursor_column, 76);
}

// A long answer is kept whole; the row scrolls sideways and shows its end.
TEST_F(prompt_test, an_answer_of_any_length_scrolls_the_row) {
  rec->push_text(std::string(600, 'w'));
  keys({key_backspace, 'e', 'f', key_enter});
  std::string answer;
  ASSERT_TRUE(prompt_string("long: ", answer));
  EXPECT_EQ(answer, std::string(599, 'w') + "ef");
  for (const snapshot& s : rec->seen) {
    EXPECT_EQ(s.cursor_row, 2);
    EXPECT_LT(s.cursor_column, 80);
  }
}

TEST_F(prompt_test, wide_characters_slide_the_view_without_leaving_the_row) {
  for (int k = 0; k < 20; ++k) keys({key_tab});
  keys({key_enter});
  std::string answer;
  ASSERT_TRUE(prompt_string("tabs: ", answer));
  EXPECT_EQ(answer, std::string(20, '\t'));
  for (const snapshot& s : rec->seen) {
    EXPECT_EQ(s.cursor_row, 2);
    EXPECT_LT(s.cursor_column, 80);
  }
}

// In UTF-8 text a combining mark joins the character before it in one cell,
// as in the window, and the pair is erased and brought back whole.
TEST_F(prompt_test, marks_share_the_cell_of_their_character) {
  use_utf8_text();
  struct group_case {
    const char* name;
    std::vector<std::string> typed; // each a key; "\b" is Backspace, "\x1b[C" Right
    std::string row;                // the message row before Enter
    uint16_t cursor_column;
    std::string answer;
  };
  const std::string acute = "\xCC\x81";
  const std::string wide = "\xE4\xB8\xAD";
  // clang-format off
  const group_case cases[] = {
      {"a mark after a letter", {"e", acute, "x"}, "edit: e" + acute + "x", 8, "e" + acute + "x"},
      {"a mark after a wide character", {wide, acute, "x"}, "edit: " + wide + acute + "x", 9, wide + acute + "x"},
      {"Backspace takes the letter with its mark", {"a", "e", acute, "\b"}, "edit: a", 7, "a"},
      {"Backspace and Right bring the pair back", {"e", acute, "\b", "\x1b[C"}, "edit: e" + acute, 7, "e" + acute},
      {"a mark with nothing before it", {acute, "x"}, "edit: \xEF\xBF\xBDx", 8, acute + "x"},
  };
  // clang-format on
  for (const group_case& c : cases) {
    rec->seen.clear();
    for (const std::string& k : c.typed) {
      if (k == "\b")
        rec->push_key(key_backspace);
      else if (k == "\x1b[C")
        rec->push_key(key_right);
      else if (k.size() == 1)
        rec->push_key(key_code(k[0]));
      else
        rec->push_key_text(k);
    }
    rec->push_key(key_enter);
    std::string answer;
    EXPECT_TRUE(prompt_string("edit: ", answer)) << c.name;
    EXPECT_EQ(answer, c.answer) << c.name;
    const snapshot& last = rec->seen.at(c.typed.size());
    EXPECT_EQ(last.message_row, c.row) << c.name;
    EXPECT_EQ(last.cursor_column, c.cursor_column) << c.name;
  }
}

// Sliding the view steps over whole characters of several bytes: the row
// never starts inside one.
TEST_F(prompt_test, a_long_answer_of_accented_letters_slides_by_whole_letters) {
  use_utf8_text();
  const std::string letter = "\xC3\xA9";
  for (int k = 0; k < 100; ++k) rec->push_key_text(letter);
  keys({key_enter});
  std::string answer;
  ASSERT_TRUE(prompt_string("search for: ", answer));
  std::string shown;
  for (int k = 0; k < 67; ++k) shown += letter;
  EXPECT_EQ(before_key(100).message_row, "search for: " + shown);
  EXPECT_EQ(before_key(100).cursor_column, 79);
}

TEST_F(prompt_test, character_question_skips_extended_keys) {
  keys({key_f1, key_up, 'x'});
  std::string c;
  EXPECT_TRUE(prompt_character("character: ", c));
  EXPECT_EQ(c, "x");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(screen->cursor_row, 6);
  keys({key_down, key_escape});
  EXPECT_FALSE(prompt_character("character: ", c));
}

TEST_F(prompt_test, number_question) {
  struct number_case {
    const char* typed;
    uint64_t value;
  };
  const number_case cases[] = {{"123", 123}, {"", 0}, {"70000", 70000}, {"12abc", 12}, {"x9", 0}};
  for (const number_case& c : cases) {
    rec->push_text(c.typed);
    keys({key_enter});
    uint64_t value = 999;
    EXPECT_TRUE(prompt_number("line: ", value)) << c.typed;
    EXPECT_EQ(value, c.value) << c.typed;
  }
  keys({'5', key_escape});
  uint64_t value = 7;
  EXPECT_FALSE(prompt_number("line: ", value));
}

TEST_F(prompt_test, yes_no_question) {
  struct yes_no_case {
    std::vector<key_code> keys; // Enter follows
    bool yes;
  };
  const yes_no_case cases[] = {{{}, true},
                               {{'n'}, false},
                               {{'n', 'y'}, true},
                               {{key_right}, false},
                               {{key_down, key_left}, true}};
  for (const yes_no_case& c : cases) {
    rec->seen.clear();
    for (key_code k : c.keys) rec->push_key(k);
    rec->push_key(key_enter);
    bool yes = !c.yes; // the answer must be stored
    ASSERT_TRUE(prompt_yes_no("sure: ", yes));
    EXPECT_EQ(yes, c.yes);
    EXPECT_EQ(before_key(0).message_row, "sure: yes no");
    EXPECT_EQ(before_key(0).attributes[6], 112);
    EXPECT_EQ(before_key(0).attributes[9], 78);
    EXPECT_EQ(before_key(0).attributes[10], 78);
    EXPECT_EQ(before_key(0).cursor_row, 6); // the cursor waits in the text window
  }
  keys({key_escape});
  bool yes = false;
  EXPECT_FALSE(prompt_yes_no("sure: ", yes));
  EXPECT_EQ(row(2), "");
}

TEST_F(prompt_test, choice_list_keys) {
  struct choice_case {
    std::vector<key_code> keys; // Enter follows
    uint16_t chosen;
    int beeps;
  };
  const choice_case cases[] = {
      {{'a'}, 2, 0},
      {{'a', key_tab}, 2, 0},
      {{'a', key_up}, 0, 0},
      {{key_down}, 2, 0},
      {{key_f1}, 0, 1},
      {{key_left}, 0, 0},
      {{key_right, key_tab}, 2, 0},
      {{'i', 'i'}, 1, 0}, // the search ends with the selected item itself
      {{'z'}, 0, 0},      // no item starts with z
      {{'a', 'n'}, 0, 0}, // searching goes round to the first item
      {{'A'}, 0, 0},      // compared exactly
  };
  for (const choice_case& c : cases) {
    choice_item items[] = {{"never", 10}, {"if_open", 11}, {"always", 12}};
    for (key_code k : c.keys) rec->push_key(k);
    rec->push_key(key_enter);
    screen->reset_counts();
    const choice_item* chosen = nullptr;
    ASSERT_TRUE(prompt_choice("enter: ", chosen, items, 3, 0));
    EXPECT_EQ(chosen, &items[c.chosen]);
    EXPECT_EQ(chosen->value, 10 + c.chosen);
    EXPECT_EQ(screen->beeps, c.beeps);
  }
}

TEST_F(prompt_test, choice_list_lays_items_out_and_marks_the_selection) {
  choice_item items[] = {{"never", 0}, {"", 1}, {"always", 2}};
  keys({key_right, key_enter});
  const choice_item* chosen = nullptr;
  ASSERT_TRUE(prompt_choice("mode: ", chosen, items, 3, 2));
  EXPECT_EQ(items[1].text, " ");
  EXPECT_EQ(items[1].position, 6);
  EXPECT_EQ(items[2].position, 8);
  EXPECT_EQ(items[2].length, 6);
  const snapshot& s = before_key(0);
  EXPECT_EQ(s.message_row, "mode: never   always");
  EXPECT_EQ(s.attributes[14], 112);
  EXPECT_EQ(s.attributes[6], 78);
  EXPECT_EQ(chosen, &items[2]);
}

TEST_F(prompt_test, choice_list_scrolls_to_keep_the_selection_visible) {
  std::string prompt(60, 'p'); // leaves 20 columns for the list
  choice_item items[] = {{"alpha", 0}, {"bravo", 1}, {"charlie", 2}, {"delta", 3}, {"echo", 4}};
  keys({key_right, key_right, key_right, key_right, key_up, key_enter});
  const choice_item* chosen = nullptr;
  ASSERT_TRUE(prompt_choice(prompt, chosen, items, 5, 0));
  EXPECT_EQ(chosen, &items[0]);
  EXPECT_EQ(before_key(0).message_row, prompt + "alpha bravo charlie");
  EXPECT_EQ(before_key(2).message_row, prompt + "alpha bravo charlie");
  EXPECT_EQ(before_key(2).attributes[72], 112); // charlie fits exactly
  // delta (list columns 20 to 24) does not fit: the list shifts by 5.
  EXPECT_EQ(before_key(3).message_row, prompt + " bravo charlie delta");
  EXPECT_EQ(before_key(3).attributes[75], 112);
  EXPECT_EQ(before_key(3).attributes[74], 78);
  // echo: by 10, which cuts bravo on the left.
  EXPECT_EQ(before_key(4).message_row, prompt + "o charlie delta echo");
  // Up goes back to alpha, left of the view.
  EXPECT_EQ(before_key(5).message_row, prompt + "alpha bravo charlie");
  EXPECT_EQ(before_key(5).attributes[60], 112);
  EXPECT_EQ(row(2), "");
}

TEST_F(prompt_test, choice_list_starting_on_an_item_past_the_edge) {
  std::string prompt(70, 'p');
  choice_item items[] = {{"one", 0}, {"two", 1}, {"three", 2}, {"four", 3}};
  keys({key_enter});
  const choice_item* chosen = nullptr;
  ASSERT_TRUE(prompt_choice(prompt, chosen, items, 4, 3));
  // four is at list columns 14 to 17; 10 columns are shown, from column 8.
  EXPECT_EQ(before_key(0).message_row, prompt + "three four");
  EXPECT_EQ(chosen, &items[3]);
}

} // namespace
