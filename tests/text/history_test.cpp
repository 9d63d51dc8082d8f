// What the node operations record: changes to a buffer's tree, never those to
// nodes outside every tree; a node taken out of a tree stays with the history.
#include "text/history.h"

#include <gtest/gtest.h>

#include "entry/editor_state.h"
#include "support/fresh_editor.h"
#include "text/buffer.h"
#include "text/node.h"

namespace {

class history_recording : public fresh_editor {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    lang = make_language("test", "", "", "", "", 0, 0);
    buf = make_buffer("", -1, lang);
    ed().text.current_buffer = buf;
    for (const char* text : {"one", "two", "three"}) {
      insert_node(top(), make_text_node(text));
      step_forward(top());
    }
    rewind_fold(top());
    clear_history(*buf);
  }
  fold& top() { return *buf->top_fold; }
  std::size_t recorded() const { return buf->changes.changes.size(); }

  language* lang = nullptr;
  buffer* buf = nullptr;
};

TEST_F(history_recording, nodes_outside_every_tree_are_not_recorded) {
  node_ptr holding = make_fold_node("", 0, 0);
  fold& detached = *holding->fold_record();
  insert_node(detached, make_text_node("built"));
  set_node_text(*detached.current, line_text("changed"));
  set_fold_marks(detached, 0, 1);
  remove_node(detached);
  node_ptr alone = make_text_node("alone");
  set_node_tagged(*alone, true);
  EXPECT_EQ(recorded(), 0u);
}

TEST_F(history_recording, every_kind_of_change_to_the_tree_is_recorded_once_per_field) {
  node& third = *top().first->next->next; // away from the cursor: found through its end marker
  set_node_text(third, line_text("3"));
  set_node_text(third, line_text("33")); // the same field again in the same step
  set_node_tagged(third, true);
  set_fold_marks(top(), 0, 2);
  insert_node(top(), make_fold_node("new", 0, 0));
  set_node_indent(*top().current, 4);
  set_node_open(*top().current, 1);
  end_key_changes();
  ASSERT_EQ(buf->changes.steps.size(), 1u);
  EXPECT_EQ(recorded(), 6u);

  undo_step();
  EXPECT_EQ(top().node_count, 4);
  EXPECT_EQ(third.text(), "three");
  EXPECT_FALSE(third.tagged());
  EXPECT_EQ(top().mark_1, mark_unset);
  redo_step();
  EXPECT_EQ(third.text(), "33");
  EXPECT_EQ(top().first->heading()->indent, 4);
  EXPECT_EQ(top().mark_2, 3) << "the mark moved down with the fold inserted above it";
}

TEST_F(history_recording, a_node_taken_out_stays_with_the_history_and_the_caller_gets_a_copy) {
  node* original = top().current;
  original->set_tagged(true);
  node_ptr taken = remove_node(top());
  ASSERT_NE(taken.get(), original);
  EXPECT_EQ(taken->text(), "one");
  EXPECT_TRUE(taken->tagged());
  taken.reset(); // the caller frees its copy; the history's node lives on
  end_key_changes();
  undo_step();
  EXPECT_EQ(top().first, original);
  EXPECT_EQ(original->text(), "one");
}

} // namespace
