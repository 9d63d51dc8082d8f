// The main loop driven by scripted keys: typing, unknown and unbound keys,
// prefix keys and their messages.
#include <gtest/gtest.h>

#include <string>

#include "interpreter/key_names.h"
#include "interpreter/main_loop.h"
#include "command_fixture.h"

namespace {

using main_loop_test = command_test;

// Returns a view rather than a copy, so the tests compare it at once and fetch it again after
// further keys.
std::string_view line_text_at_cursor() {
  return current_fold().current->text();
}

TEST_F(main_loop_test, without_bindings_keys_are_unbound_and_letters_type_themselves) {
  push_keys(*screen, {"F1"});
  run_keys(*screen);
  EXPECT_EQ(message(), "key not bound");
  type_text(*screen, "ab");
  run_keys(*screen);
  EXPECT_EQ(message(), ""); // the next key cleared the message
  EXPECT_EQ(line_text_at_cursor(), "ab");
}

TEST_F(main_loop_test, keys_without_a_name_are_not_recognised) {
  // A failing code is printed in decimal, since key is a uint16_t: 0x0100 shows as 256 and 0x3A00
  // as 14848.
  for (uint16_t key : {0x0100, 0xFF00, 0x3A00}) {
    screen->push_key(key);
    run_keys(*screen);
    EXPECT_EQ(message(), "key not recognised") << key;
  }
}

TEST_F(main_loop_test, a_bound_key_runs_its_action) {
  // The escaped quotes belong to the inner text, so the action stored for the key is key_prefix
  // "^Q". Running it marks ^Q as a prefix, which is how the test sees that the key did its work.
  run_action(R"(key_bind "αF1" "key_prefix \"^Q\"")");
  // The key is written with α in the action and with the byte 0xE0 here; both must name the same
  // key. The literal is split because a hex escape takes in all hex digits that follow, and F and
  // 1 are such digits.
  push_keys(*screen, {"\xE0"
                      "F1"});
  run_keys(*screen);
  EXPECT_TRUE(is_prefix("^Q"));
}

TEST_F(main_loop_test, a_prefix_key_shows_its_name_and_waits_for_the_second_key) {
  // One action holds two commands: the first makes ^X a prefix, the second binds the two-key
  // sequence ^X ^F.
  run_action(R"(key_prefix "^X" key_bind "^X ^F" "key_prefix \"^Q\"")");
  struct row {
    const char* second;
    const char* message;
  };
  const row rows[] = {
      {"Esc", "aborted"},
      {"^G", "key not bound"},
      {"F1", "key not bound"},
  };
  for (const row& r : rows) {
    // The screen notes the message showing at each key it reads, and the notes pile up over runs.
    // Clearing them makes entry 0 belong to ^X and entry 1 to the second key of this row.
    screen->messages_at_keys.clear();
    push_keys(*screen, {"^X", r.second});
    run_keys(*screen);
    ASSERT_EQ(screen->messages_at_keys.size(), 2u);
    EXPECT_EQ(screen->messages_at_keys[1], "^X ...") << r.second;
    EXPECT_EQ(message(), r.message) << r.second;
  }
  // A plain letter after the prefix is reported as not recognised, unlike the named but unbound F1
  // above, and it must not fall through to typing.
  push_keys(*screen, {"^X"});
  type_text(*screen, "a");
  run_keys(*screen);
  EXPECT_EQ(message(), "key not recognised");
  EXPECT_EQ(line_text_at_cursor(), ""); // the letter was not typed

  push_keys(*screen, {"^X", "^F"});
  run_keys(*screen);
  EXPECT_EQ(message(), ""); // the prefix message is cleared before the action
  EXPECT_TRUE(is_prefix("^Q"));
}

TEST_F(main_loop_test, an_error_message_stays_until_the_next_key) {
  // Binding does not report the unknown command; the error comes when F2 runs it. It is therefore
  // the message showing while F3 is read, and F3 then replaces it with its own.
  run_action(R"(key_bind "F2" "no_such_command")");
  push_keys(*screen, {"F2", "F3"});
  run_keys(*screen);
  ASSERT_EQ(screen->messages_at_keys.size(), 2u);
  EXPECT_EQ(screen->messages_at_keys[1], "command not found");
  EXPECT_EQ(message(), "key not bound");
}

TEST_F(main_loop_test, typing_goes_on_past_240_characters_and_after_an_error) {
  // The line is filled to exactly 240 characters first, so that y becomes character 241 and z,
  // typed after the failed F1, character 242.
  type_text(*screen, std::string(240, 'x'));
  run_keys(*screen);
  ASSERT_EQ(line_text_at_cursor().size(), 240u);
  type_text(*screen, "y");
  run_keys(*screen);
  EXPECT_EQ(message(), "");
  EXPECT_EQ(line_text_at_cursor(), std::string(240, 'x') + "y");
  push_keys(*screen, {"F1"});
  run_keys(*screen);
  EXPECT_EQ(message(), "key not bound");
  type_text(*screen, "z");
  run_keys(*screen);
  EXPECT_EQ(line_text_at_cursor(), std::string(240, 'x') + "yz");
}

TEST_F(main_loop_test, overtype_mode_replaces_the_character_under_the_cursor) {
  type_text(*screen, "abc");
  run_keys(*screen);
  // Typing left the cursor behind the c. From column 0 in overtype mode X takes the place of a;
  // inserting would give "Xabc".
  current_fold().cursor_column = 0;
  base().insert_mode = false;
  type_text(*screen, "X");
  run_keys(*screen);
  EXPECT_EQ(line_text_at_cursor(), "Xbc");
}

// The loop runs key after key until a bound exit or abort ends it; the keys
// after that one stay unread.
TEST_F(main_loop_test, main_loop_runs_until_a_bound_exit_or_abort) {
  struct ending_case {
    const char* action;
    int16_t exit_code;
  };
  for (const ending_case& c :
       {ending_case{"other_abort yes", 1}, ending_case{"other_exit yes", 0}}) {
    // The round before left the request set, and main_loop would then return without reading a
    // key.
    ed().command.exit_requested = false;
    // Builds, for the first case, key_bind "^Q" "other_abort yes". The second round binds ^Q anew,
    // and its exit code 0 shows that the later binding counts.
    ASSERT_TRUE(run_action(std::string(R"(key_bind "^Q" ")") + c.action + "\""));
    type_text(*screen, "ab");
    push_keys(*screen, {"^Q", "F1"});
    main_loop();
    EXPECT_EQ(ed().command.exit_code, c.exit_code) << c.action;
    EXPECT_TRUE(screen->keys_left()) << c.action; // F1, read first by the next loop
  }
  // The F1 left over from the first round is unbound and types nothing, so the two rounds add just
  // "ab" each.
  EXPECT_EQ(line_text_at_cursor(), "abab");
}

TEST_F(main_loop_test, main_loop_returns_at_once_when_the_editor_is_to_end) {
  ed().command.exit_requested = true;
  push_keys(*screen, {"F1"});
  main_loop();
  EXPECT_TRUE(screen->keys_left());
}

// The command after a granted exit or abort in the same action does not run;
// after a refused one it does. other_insert shows it through the typing mode.
TEST_F(main_loop_test, the_commands_after_a_granted_exit_in_the_same_action_are_skipped) {
  struct row {
    const char* action;
    uint16_t exit_requested;
    int16_t exit_code;
    uint16_t insert_mode;
  };
  // Typing starts in insert mode and other_insert switches it off, so a final 1 means the command
  // was skipped and 0 that it ran. An exit code of -1 means that none was set.
  const row rows[] = {
      {"other_exit yes other_insert", 1, 0, 1},
      {"other_abort yes other_insert", 1, 1, 1},
      {"other_exit no other_insert", 0, -1, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.action);
    ed().command.exit_requested = false;
    base().insert_mode = true;
    ed().command.exit_code = -1;
    EXPECT_TRUE(run_action(r.action));
    EXPECT_EQ(ed().command.exit_requested, r.exit_requested);
    EXPECT_EQ(ed().command.exit_code, r.exit_code);
    EXPECT_EQ(base().insert_mode, r.insert_mode);
  }
}

TEST_F(main_loop_test, an_action_stops_at_its_next_command_once_the_editor_is_to_end) {
  run_action(R"(key_bind "F1" "key_prefix \"^A\" key_prefix \"^B\"")");
  ed().command.exit_requested = true;
  // Runs the stored action directly, without the loop; F1 is expected in the first binding slot.
  // With the request already set not even the first key_prefix runs, yet the action still counts
  // as successful.
  EXPECT_TRUE(run_action(ed().command.bindings[0].action));
  EXPECT_FALSE(is_prefix("^A"));
}

} // namespace
