// Running actions: command names, missing arguments, "?" questions and how an
// error ends the rest of the action.
#include <gtest/gtest.h>

#include <string>

#include "interpreter/arguments.h"
#include "interpreter/command_table.h"
#include "interpreter/key_names.h"
#include "command_fixture.h"

namespace {

using action_test = command_test;

TEST_F(action_test, empty_and_blank_actions_run_nothing_and_succeed) {
  for (const char* text : {"", " \t\r\n\v\f"}) {
    EXPECT_TRUE(run_action(text));
    EXPECT_EQ(message(), "");
  }
}

TEST_F(action_test, an_error_stops_the_action_after_the_commands_before_it) {
  struct row {
    const char* action;
    const char* message;
  };
  const row rows[] = {
      {R"(key_prefix "^A" bogus key_prefix "^B")", "command not found"},
      {R"(key_prefix "^A" KEY_PREFIX "^B")", "command not found"},
      {R"(key_prefix "^A" key_prefix "nokey" key_prefix "^B")", "bad key name"},
      {R"(key_prefix "^A" key_prefix)", "insufficient arguments"},
      {R"(key_prefix "^A" key_bind "F1" x key_prefix "^B")", "bad string"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.action);
    restart();
    EXPECT_FALSE(run_action(r.action));
    EXPECT_EQ(message(), r.message);
    EXPECT_TRUE(is_prefix("^A"));
    EXPECT_FALSE(is_prefix("^B"));
  }
}

TEST_F(action_test, commands_and_arguments_need_no_blanks_between_them) {
  EXPECT_FALSE(run_action(R"(key_prefix"^A"key_prefix "^B")")); // the name runs to a blank
  EXPECT_EQ(message(), "command not found");
  EXPECT_TRUE(run_action("key_bind \"F1\"\"key_prefix \\\"^C\\\"\"   "));
  EXPECT_EQ(ed().command.bindings.at(0).action, "key_prefix \"^C\"");
}

TEST_F(action_test, the_action_runs_from_its_own_copy) {
  // The action of ^A rebinds ^A; the rest of the running copy still runs.
  run_action(R"(key_bind "^A" "key_bind \"^A\" \"\" key_prefix \"^B\"")");
  std::string action = ed().command.bindings.at(0).action;
  EXPECT_TRUE(run_action(action));
  EXPECT_EQ(ed().command.bindings.at(0).action, "");
  EXPECT_TRUE(is_prefix("^B"));
}

TEST_F(action_test, two_question_marks_ask_for_both_arguments_in_turn) {
  type_text(*screen, "F1\r");
  type_text(*screen, "key_prefix \"^X\"\r");
  EXPECT_TRUE(run_action("key_bind ??"));
  ASSERT_GE(screen->messages_at_keys.size(), 4u); // a row per key read
  EXPECT_EQ(screen->messages_at_keys[0], "key(s) to bind to:");
  EXPECT_EQ(screen->messages_at_keys[3], "action:");
  ASSERT_EQ(ed().command.bindings.size(), 1u);
  EXPECT_EQ(ed().command.bindings[0].key, key_code_of("F1"));
  EXPECT_EQ(ed().command.bindings[0].action, "key_prefix \"^X\"");
}

TEST_F(action_test, esc_at_any_question_of_search_for_aborts_before_searching) {
  const char* prompts[] = {"case sensitive:",
                           "regular expression:",
                           "when to enter folds:",
                           "when to enter virtual folds:",
                           "forwards:",
                           "times (0 for infinite):",
                           "confirm:"};
  for (int cancelled = 0; cancelled < 7; ++cancelled) {
    SCOPED_TRACE(cancelled);
    screen->messages_at_keys.clear();
    for (int answered = 0; answered < cancelled; ++answered)
      push_keys(*screen, {"Enter"}); // the first item of a list, an empty number
    push_keys(*screen, {"Esc"});
    EXPECT_FALSE(run_action(R"(search_for "x" ????????)"));
    EXPECT_EQ(message(), "aborted");
    ASSERT_EQ(screen->messages_at_keys.size(), std::size_t(cancelled + 1));
    for (int asked = 0; asked <= cancelled; ++asked)
      EXPECT_EQ(screen->messages_at_keys[asked].substr(0, std::string(prompts[asked]).size()),
                prompts[asked]);
  }
}

TEST_F(action_test, answered_questions_fill_the_slots_in_table_order) {
  // yes, no (n), always (a), if_open (i), forwards yes, 70000, confirm no.
  push_keys(*screen, {"Enter"});
  type_text(*screen, "n\r");
  type_text(*screen, "a\r");
  type_text(*screen, "i\r");
  push_keys(*screen, {"Enter"});
  type_text(*screen, "70000\r");
  type_text(*screen, "n\r");
  run_action(R"(search_for "x" ???????)");
  EXPECT_FALSE(screen->keys_left());
  EXPECT_EQ(argument(0).text(), "x");
  const uint64_t expected[] = {0, 1, 0, 2, 1, 1, 70000, 0};
  for (int j = 1; j < 8; ++j) EXPECT_EQ(argument(j).number, expected[j]) << j;
}

// Each argument is converted before the next is read: the first is asked for
// before the bad second one is reported, and nothing is bound.
TEST_F(action_test, a_bad_argument_is_reported_after_the_questions_before_it) {
  type_text(*screen, "F1\r");
  EXPECT_FALSE(run_action("key_bind ? x"));
  EXPECT_EQ(message(), "bad string");
  ASSERT_FALSE(screen->messages_at_keys.empty());
  EXPECT_EQ(screen->messages_at_keys[0], "key(s) to bind to:");
  EXPECT_FALSE(screen->keys_left());
  EXPECT_TRUE(ed().command.bindings.empty());
}

TEST_F(action_test, cancelling_a_question_skips_the_rest_of_the_action) {
  push_keys(*screen, {"Esc"});
  EXPECT_FALSE(run_action(R"(key_prefix ? key_prefix "^B")"));
  EXPECT_EQ(message(), "aborted");
  EXPECT_FALSE(is_prefix("^B"));
}

TEST_F(action_test, buffer_and_language_questions_list_the_tables_with_the_current_selected) {
  language* c = make_language("c", "/*", "*/", "", "", 0, 0);
  buffer* second = make_buffer("b.c", -1, c);
  ed().text.current_buffer = second;
  push_keys(*screen, {"Enter", "Up", "Enter"});
  ed().command.action_text = "??";
  ed().command.scan_position = 0;
  read_argument(0, {argument_type::buffer, "select: "});
  read_argument(1, {argument_type::language, "select: "});
  EXPECT_EQ(screen->messages_at_keys[0], "select: (no name) b.c"); // the buffer without a file
  EXPECT_EQ(argument(0).buffer, second);
  EXPECT_EQ(screen->messages_at_keys[1], "select: top c");
  EXPECT_EQ(argument(1).language, top);
}

} // namespace
