// key_prefix, key_bind and the binding table.
#include <gtest/gtest.h>

#include <string>

#include "interpreter/bindings.h"
#include "interpreter/key_names.h"
#include "command_fixture.h"
#include "display/prompt.h"

namespace {

using bindings_test = command_test;

// Looks a binding up by key names, or gives null when there is none. A second code of 0 marks a
// binding of one key. The result points into the table, so look it up again after the table
// changes.
const binding* bound(std::string_view key, std::string_view second = "") {
  int index = find_binding(key_code_of(key), second.empty() ? 0 : key_code_of(second));
  return index < 0 ? nullptr : &ed().command.bindings[index];
}

// The lookups have to lead back to the same row. If two rows shared a name or a code, the lookup
// could return just one of them and the other would fail here.
TEST(key_names, the_table_has_unique_names_and_codes_that_find_each_other) {
  for (int i = 0; i < key_name_count; ++i) {
    EXPECT_EQ(find_key_by_name(key_name_table[i].name), i) << i;
    EXPECT_EQ(find_key_by_code(key_name_table[i].code), i) << i;
  }
}

// Each row also fixes a place in the table, so a key added or dropped in the middle shows up as a
// wrong index further on. The literals are split after \xE0 because a hex escape runs on through
// hex digits and would take in the F of "F10".
TEST(key_names, names_and_codes_at_the_edges_of_each_run) {
  struct row {
    std::string_view name;
    uint16_t code;
    int index;
  };
  const row rows[] = {
      {"^A", 0x0001, 0},
      {"^Z", 0x001A, 25},
      {"^\\", 0x001C, 26},
      {"^_", 0x001F, 29},
      {"F1", 0x3B00, 30},
      {"F10", 0x4400, 39},
      {"~F10", 0x5D00, 49},
      {"^F1", 0x5E00, 50},
      {"\xE0"
       "F10",
       0x7100, 69},
      {"Left", 0x4B00, 70},
      {"End", 0x4F00, 77},
      {"^PgUp", 0x8400, 80},
      {"Del", 0x5300, 85},
      {"~Tab", 0x0F00, 86},
      {"\xE0"
       "A",
       0x1E00, 87},
      {"\xE0"
       "Z",
       0x2C00, 112},
      {"\xE0"
       "0",
       0x8100, 113},
      {"\xE0"
       "9",
       0x8000, 122},
      {"\xE0"
       "=",
       0x8300, 124},
      {"F12", 0x8600, 126},
      {"\xE0"
       "F12",
       0x8C00, 132},
      {"^Up", 0x8D00, 133},
      {"\xE0"
       "Tab",
       0xA500, 136},
  };
  for (const row& r : rows) {
    EXPECT_EQ(find_key_by_name(r.name), r.index) << r.name;
    EXPECT_EQ(key_name_table[r.index].code, r.code) << r.name;
  }
}

TEST(key_names, lookups_are_exact_but_take_the_utf8_alpha_too) {
  // The letter α is two bytes in UTF-8 but stands for the single byte 0xE0 used in the table.
  EXPECT_EQ(find_key_by_name("αF1"), find_key_by_name("\xE0"
                                                      "F1"));
  EXPECT_EQ(find_key_by_name("αTab"), 136);
  // Wrong case, a blank on either side, the α alone and the first of its two bytes all find
  // nothing.
  const char* unknown[] = {"", "^a", "f1", "F13", "Esc", "^M ", " ^M", "α", "\xCE", "A"};
  for (const char* name : unknown) EXPECT_EQ(find_key_by_name(name), -1) << name;
  // Plain characters such as 32 and 'a' have no row in the table.
  for (int code : {0, 27, 32, int('a'), 255, 0x0100, 0xFFFF})
    EXPECT_EQ(find_key_by_code(uint16_t(code)), -1) << code;
}

// The rows share one editor and their order matters: the fifth makes ^X a prefix, and from then on
// a key text starting with ^X must name a second key.
TEST_F(bindings_test, key_bind_reads_one_key_or_a_prefix_and_a_second_key) {
  struct row {
    const char* action;
    bool completed;
    const char* message;
  };
  const row rows[] = {
      {R"(key_bind "F1 F2" "a")", true, ""}, // F1 is no prefix: F2 is ignored
      {"key_bind \" \tF3\" \"b\"", true, ""},
      {R"(key_bind "" "c")", false, "bad key name"},
      {R"(key_bind "f4" "c")", false, "bad key name"},
      {R"(key_prefix "^X")", true, ""},
      {R"(key_bind "^X ^F" "d")", true, ""},
      {R"(key_bind "^X  αA" "e")", true, ""},
      {R"(key_bind "^X" "f")", false, "bad key name"}, // a prefix needs its second key
      {R"(key_bind "^X nokey" "f")", false, "bad key name"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.action);
    // Clears what a failed row left, since the rows that succeed expect an empty message.
    show_message("");
    EXPECT_EQ(run_action(r.action), r.completed);
    EXPECT_EQ(message(), r.message);
  }
  ASSERT_NE(bound("F1"), nullptr);
  EXPECT_EQ(bound("F1")->action, "a");
  EXPECT_EQ(bound("F2"), nullptr);
  EXPECT_EQ(bound("F3")->action, "b");
  EXPECT_EQ(bound("^X", "^F")->action, "d");
  EXPECT_EQ(bound("^X", "\xE0"
                        "A")
                ->action,
            "e");
  EXPECT_EQ(bound("^X")->action, ""); // the prefix key's own, never run
  // F1, F3, ^X itself and the two pairs after ^X; the rows that failed added nothing.
  EXPECT_EQ(ed().command.bindings.size(), 5u);
}

TEST_F(bindings_test, key_prefix_takes_leading_blanks_but_nothing_after_the_name) {
  EXPECT_TRUE(run_action(R"(key_prefix " ^X")"));
  EXPECT_TRUE(is_prefix("^X"));
  // The blank after the name is an error here, while key_bind above ignored a whole second name
  // after F1.
  EXPECT_FALSE(run_action(R"(key_prefix "^Y ")"));
  EXPECT_EQ(message(), "bad key name");
  EXPECT_FALSE(is_prefix("^Y"));
  // The one entry is that of ^X, which key_prefix adds with an empty action. The refused ^Y left
  // none.
  EXPECT_EQ(ed().command.bindings.size(), 1u);
}

TEST_F(bindings_test, making_a_bound_key_a_prefix_empties_its_action_in_place) {
  run_action(R"(key_bind "F5" "other_redraw" key_bind "F6" "x" key_prefix "F5")");
  // F5 was bound first and then made a prefix. Its entry is reused, so there are two and not
  // three, and it is still at index 0.
  ASSERT_EQ(ed().command.bindings.size(), 2u);
  EXPECT_EQ(ed().command.bindings[0].key, key_code_of("F5"));
  EXPECT_EQ(ed().command.bindings[0].action, "");
}

TEST_F(bindings_test, binding_again_replaces_the_action_and_keeps_its_place) {
  run_action(R"(key_bind "F1" "old" key_bind "F2" "x" key_bind "F1" "new")");
  // The second binding of F1 overwrites its entry, so F2 does not move.
  ASSERT_EQ(ed().command.bindings.size(), 2u);
  EXPECT_EQ(ed().command.bindings[0].action, "new");
}

// The table once stopped at 120 bindings with "too many bindings".
TEST_F(bindings_test, the_binding_table_grows_past_120) {
  // Each action is the index of its key as text, so a lookup that lands on the wrong entry is
  // noticed.
  for (int i = 0; i < key_name_count; ++i)
    set_binding(key_name_table[i].code, 0, std::to_string(i));
  // The loop has already bound ^X, so this empties its action and adds no entry. That is why the
  // total below is key_name_count + 100, with no one extra.
  EXPECT_TRUE(run_action(R"(key_prefix "^X")"));
  const uint16_t prefix = key_code_of("^X");
  // These reuse key codes bound alone above. A pair is told apart by both codes, so ^X followed by
  // a key does not replace that key's own binding.
  for (int i = 0; i < 100; ++i)
    set_binding(prefix, key_name_table[i].code, "x" + std::to_string(i));
  EXPECT_EQ(ed().command.bindings.size(), std::size_t(key_name_count + 100));

  for (int i = 0; i < key_name_count; ++i) {
    if (key_name_table[i].code == prefix) continue; // its action was emptied by key_prefix
    // The 0 asks for the key on its own, not for a pair that begins with it.
    int found = find_binding(key_name_table[i].code, 0);
    ASSERT_GE(found, 0) << i;
    EXPECT_EQ(ed().command.bindings[found].action, std::to_string(i));
  }
  for (int i = 0; i < 100; ++i) {
    int found = find_binding(prefix, key_name_table[i].code);
    ASSERT_GE(found, 0) << i;
    EXPECT_EQ(ed().command.bindings[found].action, "x" + std::to_string(i));
  }
  // Late ones bind and run like early ones.
  EXPECT_TRUE(run_action(R"(key_bind "^X ^Down" "late" key_prefix "^Down")"));
  // ^Down is now the second key of a pair and a prefix in its own right; neither use disturbs the
  // other.
  EXPECT_TRUE(is_prefix("^Down"));
  EXPECT_EQ(bound("^X", "^Down")->action, "late");
}

} // namespace
