// The command menu: groups, items, the built action, "COMMAND" and the memory
// of the last choice on both levels.
#include <gtest/gtest.h>

#include <string>

#include "interpreter/key_names.h"
#include "command_fixture.h"

namespace {

using command_menu_test = command_test;

TEST_F(command_menu_test, esc_twice_aborts_and_changes_nothing) {
  push_keys(*screen, {"Esc", "Esc"});
  run_keys(*screen);
  EXPECT_EQ(message(), "aborted");
  EXPECT_EQ(screen->messages_at_keys[1].substr(0, 16), "menu: character ");
  EXPECT_EQ(ed().command.menu_group_chosen, 0);
  EXPECT_TRUE(ed().command.action_text.empty());
}

TEST_F(command_menu_test, the_first_level_lists_the_groups_and_command) {
  // "other" and "COMMAND" lie beyond the row until the selection moves there.
  push_keys(*screen, {"Esc", "Down", "Esc"});
  run_keys(*screen);
  EXPECT_EQ(screen->messages_at_keys[1],
            "menu: character string word line page search tag fold block buffer language key");
  EXPECT_TRUE(screen->messages_at_keys[2].ends_with(" other COMMAND")) << screen->messages_at_keys[2];
}

TEST_F(command_menu_test, each_group_lists_its_commands_with_their_argument_counts) {
  struct row {
    const char* key; // selects the group by its first letter
    const char* items;
  };
  const row rows[] = {
      {"w", "word: left right"},
      {"k", "key: prefix bind"},
      {"l", "line: insert insert... insert::: delete yank up down start end goto split"},
  };
  for (const row& r : rows) {
    screen->messages_at_keys.clear();
    push_keys(*screen, {"Esc"});
    type_text(*screen, r.key);
    push_keys(*screen, {"Enter", "Esc"});
    run_keys(*screen);
    ASSERT_EQ(screen->messages_at_keys.size(), 4u);
    EXPECT_EQ(screen->messages_at_keys[3], r.items);
  }
}

TEST_F(command_menu_test, a_chosen_command_asks_for_every_argument) {
  const char* prompts[] = {"search for:", "case sensitive:", "regular expression:"};
  push_keys(*screen, {"Esc"});
  type_text(*screen, "s");                // string
  type_text(*screen, "s");                // search
  push_keys(*screen, {"Enter", "Enter"}); // for
  type_text(*screen, "x\r");
  push_keys(*screen, {"Enter", "Esc"});
  run_keys(*screen);
  EXPECT_EQ(ed().command.action_text, "search_for ? ? ? ? ? ? ? ?");
  EXPECT_EQ(message(), "aborted");
  ASSERT_EQ(screen->messages_at_keys.size(), 9u);
  EXPECT_EQ(screen->messages_at_keys[5], prompts[0]);
  EXPECT_EQ(screen->messages_at_keys[7].substr(0, 15), prompts[1]);
  EXPECT_EQ(screen->messages_at_keys[8].substr(0, 19), prompts[2]);
}

TEST_F(command_menu_test, a_command_without_arguments_runs_at_once) {
  push_keys(*screen, {"Esc"});
  type_text(*screen, "o");
  push_keys(*screen, {"Enter"});
  type_text(*screen, "r"); // redraw
  push_keys(*screen, {"Enter"});
  run_keys(*screen);
  EXPECT_EQ(ed().command.action_text, "other_redraw");
}

TEST_F(command_menu_test, both_levels_remember_the_last_choice) {
  push_keys(*screen, {"Esc"});
  type_text(*screen, "ss"); // string, then search
  push_keys(*screen, {"Enter"});
  type_text(*screen, "r");              // replace
  push_keys(*screen, {"Enter", "Esc"}); // Esc at "search for: "
  run_keys(*screen);
  EXPECT_EQ(ed().command.action_text, "search_replace ? ? ? ? ? ? ? ? ?");
  EXPECT_EQ(message(), "aborted");

  // Enter twice: the remembered group and item, asking for the pattern again.
  screen->messages_at_keys.clear();
  push_keys(*screen, {"Esc", "Enter", "Enter", "Esc"});
  run_keys(*screen);
  ASSERT_EQ(screen->messages_at_keys.size(), 4u);
  EXPECT_EQ(screen->messages_at_keys[3], "search for:");

  // Cancelling the item list keeps the group chosen but not a new item.
  push_keys(*screen, {"Esc", "Enter", "Right", "Esc"});
  run_keys(*screen);
  EXPECT_EQ(ed().command.menu_item_chosen[5], 1);
  EXPECT_EQ(ed().command.menu_group_chosen, 5);
}

TEST_F(command_menu_test, command_runs_a_typed_action_whole) {
  push_keys(*screen, {"Esc"});
  type_text(*screen, "C\r");
  type_text(*screen, R"(key_prefix "^X" key_prefix "^Y")");
  push_keys(*screen, {"Enter"});
  run_keys(*screen);
  EXPECT_TRUE(is_prefix("^X"));
  EXPECT_TRUE(is_prefix("^Y"));
  EXPECT_EQ(ed().command.menu_group_chosen, 13);

  push_keys(*screen, {"Esc", "Enter", "Esc"}); // COMMAND remembered; Esc at "command: "
  run_keys(*screen);
  EXPECT_EQ(message(), "aborted");
}

} // namespace
