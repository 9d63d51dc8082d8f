// Undelete, put and squeeze on the one undelete stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/cursor_moves.h"
#include "commands/editing_fixture.h"
#include "display/window.h"

namespace {

using texts = std::vector<std::string>;

// Runs deletions, yanks, undelete, put and squeeze against the one stack they share. Lines, blocks
// and pieces of text all become entries on it. Undelete takes the newest entry off and puts it in
// at the cursor, while put inserts a copy and leaves the entry. The tests therefore check the
// stack's count beside the text, and some push entries directly to avoid going through a command.
class undelete_commands : public editing_test {
protected:
  uint16_t stack_count() const { return undelete_entries().count; }
  // A detached holding fold with these lines, as a block deletion leaves it.
  static node_ptr holding_fold(std::initializer_list<std::string_view> lines) {
    node_ptr holding = make_fold_node("", 0, 0);
    fold& f = *holding->fold_record();
    for (std::string_view line : lines) {
      insert_node(f, make_text_node(line));
      // Stepping past each inserted line keeps the given order; without it, every line would go in
      // above the one before.
      step_forward(f);
    }
    return holding;
  }
};

TEST_F(undelete_commands, three_deletions_come_back_in_their_old_order) {
  load({"a", "b", "c", "d"});
  ASSERT_TRUE(run("line_delete line_delete line_delete"));
  EXPECT_EQ(lines(), (texts{"d", "^"}));
  ASSERT_TRUE(run("other_undelete other_undelete other_undelete"));
  EXPECT_EQ(lines(), (texts{"a", "b", "c", "d", "^"}));
  EXPECT_EQ(cur().cursor_index, 0) << "each line goes in above the one restored before it";
  EXPECT_EQ(stack_count(), 0);
  // The text is as it was before the deletions, but the buffer still counts as modified.
  EXPECT_EQ(buf->modified, 1);
  expect_line_in_step();
}

TEST_F(undelete_commands, put_copies_and_keeps_the_entry_until_undelete_takes_it) {
  load({"a", "b"});
  ASSERT_TRUE(run("line_yank other_put other_put"));
  EXPECT_EQ(lines(), (texts{"a", "a", "a", "b", "^"}));
  EXPECT_EQ(stack_count(), 1);
  // Taken before the undelete, which moves the node out of the entry and into the fold. The same
  // address afterwards proves that nothing was copied.
  node* kept = undelete_entries().entries[0].lines.get();
  ASSERT_TRUE(run("other_undelete"));
  EXPECT_EQ(cur().current, kept) << "undelete inserts the yanked copy itself";
  EXPECT_EQ(lines(), (texts{"a", "a", "a", "a", "b", "^"}));
  EXPECT_EQ(stack_count(), 0);
  EXPECT_FALSE(run("other_put"));
  EXPECT_EQ(message(), "undeleted stack empty");
  expect_line_in_step();
}

TEST_F(undelete_commands, of_101_deletions_the_first_is_lost) {
  std::vector<std::string> numbers;
  // Counts up to and including the capacity, one line more than the stack can hold.
  for (int k = 0; k <= undelete_capacity; ++k) numbers.push_back(std::to_string(k));
  for (const std::string& number : numbers) {
    insert_node(cur(), make_text_node(number));
    step_forward(cur());
  }
  rewind_fold(cur());
  for (int k = 0; k <= undelete_capacity; ++k) ASSERT_TRUE(run("line_delete"));
  for (int k = 0; k < undelete_capacity; ++k) {
    ASSERT_TRUE(run("other_undelete"));
    // With k = 0 this is the last number, and with k = undelete_capacity - 1 it is "1". "0" was
    // pushed out by the final deletion.
    EXPECT_EQ(cursor_node().text(), numbers[undelete_capacity - k]) << "newest first";
  }
  EXPECT_FALSE(run("other_undelete"));
  EXPECT_EQ(message(), "undeleted stack empty");
  // The restored lines plus the end marker.
  EXPECT_EQ(cur().node_count, undelete_capacity + 1) << "line 0 is gone for good";
  EXPECT_EQ(cur().first->text(), "1");
}

TEST_F(undelete_commands, a_block_undeleted_in_another_fold_becomes_its_block) {
  load({"x", "{{{inner", "p", "q", "}}}"});
  push_block(holding_fold({"b1", "b2"}));
  // Goes to the inner fold, enters it and stops on q, so the block goes in between p and q.
  ASSERT_TRUE(run("line_down fold_in line_down"));
  ASSERT_TRUE(run("other_undelete"));
  EXPECT_EQ(lines(), (texts{"p", "b1", "b2", "q", "^"}));
  EXPECT_EQ(cur().cursor_index, 1);
  EXPECT_EQ(cur().mark_1, 1);
  // mark_2 is one past the block: b1 is at 1, b2 at 2 and q at 3.
  EXPECT_EQ(cur().mark_2, 3);
  EXPECT_EQ(stack_count(), 0);
  // Lines inside folds count here: x, inner, p, b1, b2, q, the end of inner and the end marker of
  // the top fold.
  EXPECT_EQ(buf->top_fold->line_count, 8);
  expect_line_in_step();
}

TEST_F(undelete_commands, a_block_put_twice_marks_the_second_copy) {
  load({"x"});
  push_block(holding_fold({"b1", "b2"}));
  ASSERT_TRUE(run("other_put other_put"));
  EXPECT_EQ(lines(), (texts{"b1", "b2", "b1", "b2", "x", "^"}));
  // The second copy goes in above the first, and the marks 0 to 2 cover it, not the older copy now
  // at 2 and 3.
  EXPECT_EQ(cur().mark_1, 0);
  EXPECT_EQ(cur().mark_2, 2);
  EXPECT_EQ(stack_count(), 1);
  // b1, b2 and the holding fold's own end marker.
  EXPECT_EQ(undelete_entries().entries[0].lines->fold_record()->node_count, 3)
      << "the entry keeps its lines";
}

TEST_F(undelete_commands, undelete_keeps_a_tag_and_put_drops_it) {
  load({"a", "b"});
  cursor_node().set_tagged(true);
  // Undelete gives back the deleted node itself, tag included. Put makes a new line without the
  // tag, and the original stays tagged just below it.
  ASSERT_TRUE(run("line_delete other_undelete"));
  EXPECT_TRUE(cursor_node().tagged());
  ASSERT_TRUE(run("line_yank other_put"));
  EXPECT_FALSE(cursor_node().tagged());
  EXPECT_EQ(cur().current->next->text(), "a");
  EXPECT_TRUE(cur().current->next->tagged());
}

// Characters go back where they were deleted: one deleted to the left puts
// the cursor after it, the others leave the cursor in place.
TEST_F(undelete_commands, characters_and_texts_go_back_at_the_cursor) {
  struct character_case {
    const char* deletion;
    uint16_t column;
    const char* after_undelete;
    uint16_t cursor;
  };
  // Deleting left from column 2 removes b and leaves the cursor at 1; the undelete takes it back
  // to 2. Deleting right or to the end from column 1 leaves it at 1, before and after.
  const character_case cases[] = {
      {"character_delete_left", 2, "abcd", 2},
      {"character_delete_right", 1, "abcd", 1},
      {"character_delete_eol", 1, "abcd", 1},
  };
  for (const character_case& c : cases) {
    restart();
    load({"abcd"});
    place(0, c.column);
    ASSERT_TRUE(run(c.deletion)) << c.deletion;
    ASSERT_TRUE(run("other_undelete")) << c.deletion;
    EXPECT_EQ(cursor_node().text(), c.after_undelete) << c.deletion;
    EXPECT_EQ(cur().cursor_column, c.cursor) << c.deletion;
    EXPECT_EQ(stack_count(), 0) << c.deletion;
  }
}

TEST_F(undelete_commands, an_empty_text_undeleted_inserts_nothing_but_modifies) {
  load({"ab"});
  place(0, 2);
  // At the end of the line there is nothing to delete, yet an empty text still goes on the stack.
  ASSERT_TRUE(run("character_delete_eol"));
  // Cleared by hand so that the flag checked below can come from the undelete alone.
  buf->modified = false;
  ASSERT_TRUE(run("other_undelete"));
  EXPECT_EQ(cursor_node().text(), "ab");
  EXPECT_EQ(buf->modified, 1);
}

// An undelete that cannot be done refuses before taking the entry: the
// deleted text is still there for a better place. Length is never a reason:
// a line of 240 bytes and more takes it.
TEST_F(undelete_commands, an_entry_that_does_not_fit_stays_on_the_stack) {
  for (const char* deletion : {"character_delete_left", "character_delete_eol"}) {
    restart();
    const std::string full(240, 'x');
    load({"abc", full, "{{{tag", "}}}"});
    // Column 2 of "abc" lies between b and c, so deleting left takes b and deleting to the end
    // takes c.
    place(0, 2);
    ASSERT_TRUE(run(deletion));
    // Making one side a std::string compares the characters; two plain pointers would compare
    // addresses.
    const std::string deleted = deletion == std::string("character_delete_left") ? "b" : "c";
    ASSERT_TRUE(run("line_down line_down line_start"));
    EXPECT_FALSE(run("other_undelete")) << "a letter on a fold mark";
    EXPECT_EQ(message(), "can't type on fold indentation");
    EXPECT_EQ(stack_count(), 1);
    // The same entry now goes at the end of the 240-character line, which grows to 241.
    ASSERT_TRUE(run("line_up line_end other_undelete"));
    EXPECT_EQ(stack_count(), 0);
    EXPECT_EQ(cursor_node().text(), full + deleted) << deletion;
  }
}

TEST_F(undelete_commands, blanks_undeleted_on_a_fold_mark_indent_the_fold) {
  load({"a  ", "{{{tag", "}}}"});
  place(0, 1);
  // Removes the two blanks after a and brings them back on the fold mark, where a letter would be
  // refused. They become an indent of 2, not part of the tag.
  ASSERT_TRUE(run("character_delete_eol line_down line_start other_undelete"));
  EXPECT_EQ(cursor_node().heading()->indent, 2);
  EXPECT_EQ(stack_count(), 0);
}

TEST_F(undelete_commands, squeeze_frees_the_stack_and_says_so) {
  load({"a", "{{{f", "inside", "}}}"});
  ASSERT_TRUE(run("other_squeeze"));
  EXPECT_EQ(message(), "memory squeezed, deleted lines lost") << "also when empty";
  // Two entries: the line a, and the closed fold with everything in it. push_text adds a third of
  // another kind, and squeeze must drop them all.
  ASSERT_TRUE(run("line_delete line_delete"));
  push_text("t");
  ASSERT_EQ(stack_count(), 3);
  ASSERT_TRUE(run("other_squeeze"));
  EXPECT_EQ(stack_count(), 0);
  EXPECT_EQ(message(), "memory squeezed, deleted lines lost");
  EXPECT_FALSE(run("other_undelete"));
  EXPECT_EQ(message(), "undeleted stack empty");
}

TEST_F(undelete_commands, put_of_a_large_fold_is_announced) {
  load({"{{{big", "}}}"});
  // A reference to the fold in the buffer, filled in place until it holds more than
  // large_copy_lines lines, so that copying it counts as large.
  fold& big = *cursor_node().fold_record();
  while (big.line_count <= large_copy_lines) insert_node(big, make_text_node("x"));
  ASSERT_TRUE(run("line_yank"));
  full_redraw();
  // Clears what the yank and the redraw touched, so that the rows seen below come from the put.
  screen->reset_counts();
  ASSERT_TRUE(run("other_put"));
  EXPECT_TRUE(screen->rows_touched[2]);
  // The message is empty again when the command returns, so the touched row above is what remains
  // to check.
  EXPECT_EQ(message(), "");
  // Two folds and the end marker: node_count leaves out the lines inside the folds, unlike
  // line_count.
  EXPECT_EQ(cur().node_count, 3);
}

} // namespace
