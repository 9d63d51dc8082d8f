#include "base/editor_error.h"
#include "interpreter/recovery_point.h"

#include <gtest/gtest.h>

#include "entry/editor_state.h"
#include "support/fresh_editor.h"
#include "support/memory_screen.h"
#include "text/node.h"

namespace {

class editor_errors : public fresh_editor {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    screen = &use_memory_screen(25);
    ed().terminal.screen_rows = 25;
  }
  std::string message_line() const { return screen->row_text(2); }
  memory_screen* screen = nullptr;
};

TEST_F(editor_errors, every_code_raises_its_own_message) {
  const struct {
    uint16_t code;
    const char* message;
  } cases[] = {
      {1, "out of memory"},
      {2, "aborted"},
      {15, "bad filename"},
      {17, "can't type on fold indentation"},
      {34, "failed to rename existing file to backup file"},
      {38, "no block"},
  };
  for (const auto& c : cases) {
    try {
      editor_error(c.code);
      ADD_FAILURE() << "editor_error returned for " << c.code;
    } catch (const editor_exception& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.message(), c.message);
    }
  }
  for (uint16_t code = 1; code <= error_count; ++code) EXPECT_STRNE(error_table[code], "") << code;
}

TEST_F(editor_errors, a_message_outside_the_table_has_code_zero) {
  try {
    editor_error_message("unmatched (");
    ADD_FAILURE() << "editor_error_message returned";
  } catch (const editor_exception& e) {
    EXPECT_EQ(e.code(), 0);
    EXPECT_EQ(e.message(), "unmatched (");
  }
}

TEST_F(editor_errors, recovery_point_shows_the_message_and_skips_the_rest) {
  int steps = 0;
  EXPECT_TRUE(run_at_recovery_point([&] { ++steps; }));
  EXPECT_EQ(message_line(), "");
  EXPECT_FALSE(run_at_recovery_point([&] {
    ++steps;
    editor_error(29);
    ++steps;
  }));
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(message_line(), "not found");
  EXPECT_FALSE(run_at_recovery_point([] { editor_error_message("regex: bad"); }));
  EXPECT_EQ(message_line(), "regex: bad");
  EXPECT_FALSE(run_at_recovery_point([] { throw std::bad_alloc(); }));
  EXPECT_EQ(message_line(), "out of memory");
}

TEST_F(editor_errors, passing_the_line_limit_is_out_of_memory_and_keeps_the_tree) {
  fold_ptr top = make_fold("", 0, 0);
  node_ptr big = make_fold_node("big", 0, 0);
  fold& inner = *big->fold_record();
  for (int i = 0; i < 65532; ++i) {
    insert_node(inner, make_text_node("x"));
    step_forward(inner);
  }
  insert_node(*top, std::move(big));
  ASSERT_EQ(top->line_count, 65535);
  EXPECT_FALSE(run_at_recovery_point([&] { insert_node(*top, make_text_node("one more")); }));
  EXPECT_EQ(message_line(), "out of memory");
  EXPECT_EQ(top->line_count, 65535);
  EXPECT_EQ(top->node_count, 2);
  EXPECT_EQ(top->first->next, top->end_marker);
}

} // namespace
