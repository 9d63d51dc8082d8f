/*
 * Raises editor errors by code and by free text, and checks what a catcher and the user get to
 * see. An error travels as an editor_exception until run_at_recovery_point stops it, shows its
 * message and returns false. The fixture gives the editor a screen held in memory, from which
 * message_line reads the row where that message appears.
 */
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
  // Codes start at 1 and error_count is itself a valid code, so the loop includes it.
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
  // The first run adds one and the second adds one before its error; 3 would mean that the code
  // after the error still ran.
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(message_line(), "not found");
  EXPECT_FALSE(run_at_recovery_point([] { editor_error_message("regex: bad"); }));
  EXPECT_EQ(message_line(), "regex: bad");
  // This exception does not come from editor_error, yet it must end at the same place, with the
  // text of code 1.
  EXPECT_FALSE(run_at_recovery_point([] { throw std::bad_alloc(); }));
  EXPECT_EQ(message_line(), "out of memory");
}

} // namespace
