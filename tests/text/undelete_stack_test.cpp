/*
 * Pushes lines, blocks, single characters and texts onto the undelete stack and checks what it
 * keeps. Entries lie oldest first, so entries[0] is the next to be dropped when a push finds the
 * stack full; newest_undelete looks at the other end and take_newest_undelete removes from it.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/editing_fixture.h"

namespace {

using undelete_stack_test = editing_test;

TEST_F(undelete_stack_test, keeps_the_hundred_newest_entries) {
  // Pushes 0 to 100, one more than fits, so "0" is dropped; taking then gives "100" down to "1".
  for (int k = 0; k <= undelete_capacity; ++k) push_line(make_text_node(std::to_string(k)));
  undelete_stack& stack = undelete_entries();
  ASSERT_EQ(stack.count, undelete_capacity);
  EXPECT_EQ(stack.entries[0].lines->text(), "1") << "the first push was dropped";
  EXPECT_EQ(newest_undelete()->lines->text(), "100");
  for (int k = undelete_capacity; k >= 1; --k)
    EXPECT_EQ(take_newest_undelete().lines->text(), std::to_string(k));
  EXPECT_EQ(newest_undelete(), nullptr);
}

TEST_F(undelete_stack_test, entries_of_every_kind_keep_their_values) {
  node_ptr holding = make_fold_node("", 0, 0);
  insert_node(*holding->fold_record(), make_text_node("b"));
  push_block(std::move(holding));
  push_left_character('l');
  push_right_character('r');
  std::string text = "tail";
  push_text(text);
  text[0] = 'X'; // the stack has its own copy
  undelete_stack& stack = undelete_entries();
  ASSERT_EQ(stack.count, 4);
  EXPECT_EQ(stack.entries[0].kind, undelete_kind::block);
  // The line "b" and the fold's end marker make two nodes.
  EXPECT_EQ(stack.entries[0].lines->fold_record()->node_count, 2);
  EXPECT_EQ(stack.entries[1].kind, undelete_kind::left_character);
  EXPECT_EQ(stack.entries[1].character, 'l');
  EXPECT_EQ(stack.entries[2].kind, undelete_kind::right_character);
  EXPECT_EQ(stack.entries[2].character, 'r');
  EXPECT_EQ(stack.entries[3].kind, undelete_kind::text);
  EXPECT_EQ(stack.entries[3].text.view(), "tail");
}

TEST_F(undelete_stack_test, a_full_stack_drops_texts_and_folds_alike) {
  push_text("oldest");
  node_ptr f = make_fold_node("f", 0, 0);
  insert_node(*f->fold_record(), make_text_node("inside"));
  push_line(std::move(f));
  // These 99 characters bring the pushes to 101, which drops the text and leaves the fold oldest;
  // 'y' then drops the fold, contents included.
  for (int k = 0; k < undelete_capacity - 1; ++k) push_left_character('x');
  EXPECT_EQ(undelete_entries().entries[0].kind, undelete_kind::line);
  push_right_character('y');
  EXPECT_EQ(undelete_entries().entries[0].kind, undelete_kind::left_character);
  EXPECT_EQ(undelete_entries().count, undelete_capacity);
}

TEST_F(undelete_stack_test, clear_empties_it) {
  push_text("a");
  push_line(make_text_node("b"));
  clear_undelete_stack();
  EXPECT_EQ(undelete_entries().count, 0);
  EXPECT_EQ(newest_undelete(), nullptr);
  // The stack has to stay usable after clearing, counting from 1 again.
  push_left_character('c');
  EXPECT_EQ(undelete_entries().count, 1);
}

} // namespace
