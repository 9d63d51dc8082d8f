// The messages naming a file and the question whether to write a modified
// buffer: what each shows on the message line and what each answer gives.
#include "commands/file_questions.h"

#include <gtest/gtest.h>

#include <string>

#include "entry/editor_state.h"
#include "support/editor_errors.h"
#include "support/keys.h"
#include "support/message_screen.h"
#include "support/scratch_directory.h"
#include "text/buffer.h"
#include "text/node.h"
#include "text/tree_checks.h"

namespace {

// Each test starts with a new buffer named main.c; tests that need a file on disk or a name of
// another length replace the name.
class file_questions_test : public message_screen_fixture {
protected:
  void SetUp() override {
    message_screen_fixture::SetUp();
    b.file_name = "main.c";
  }

  buffer b;
};

TEST_F(file_questions_test, the_file_message_shows_the_prefix_and_what_fits_of_the_name) {
  // A hundred characters cannot fit in the row, so the name must be cut. The short name afterwards
  // must appear whole, with nothing left over from the longer message.
  const std::string long_name = std::string(100, 'n');
  show_file_message("reading ", long_name);
  const std::string shown = screen->row_text(message_screen::message_row);
  EXPECT_TRUE(shown.starts_with("reading nnnn")) << shown;
  EXPECT_LE(shown.size(), 80u);
  show_file_message("appending to ", "short.c");
  EXPECT_EQ(screen->row_text(message_screen::message_row), "appending to short.c");
}

TEST_F(file_questions_test, a_save_says_writing_and_the_file_name) {
  const scratch_directory scratch;
  b.file_name = scratch.path("main.c");
  // current_fold is a plain pointer into the fold that top_fold owns, so top_fold has to be set
  // first.
  b.top_fold = make_fold("", 0, 0);
  b.current_fold = b.top_fold.get();
  append_node(*b.top_fold, make_text_node("new text"));
  save_buffer_shown(b);
  EXPECT_EQ(scratch.file_bytes("main.c"), "new text\n");
  EXPECT_EQ(screen->row_text(message_screen::message_row), "writing " + b.file_name);
}

TEST_F(file_questions_test, offer_write_without_a_question) {
  struct offer_case {
    uint16_t modified;
    bool without_asking;
    const char* file_name;
    int offered;
  };
  // An unmodified buffer gives 0 even when asking is turned off. A modified one gives 1 without
  // asking, even with no name, but gives 0 when it has no name and asking is on. No case here may
  // read a key.
  const offer_case cases[] = {
      {0, false, "a.c", 0}, {0, true, "a.c", 0}, {1, true, "a.c", 1},
      {1, true, "", 1},     {1, false, "", 0},
  };
  for (const auto& c : cases) {
    b.modified = c.modified;
    b.file_name = c.file_name;
    EXPECT_EQ(offer_write(b, c.without_asking), c.offered)
        << c.modified << c.without_asking << c.file_name;
  }
  EXPECT_TRUE(screen->messages_at_keys.empty());
}

TEST_F(file_questions_test, offer_write_asks_with_the_name_cut_to_fit) {
  b.modified = true;
  b.file_name = std::string(70, 'f');
  // Enter alone accepts the question, so the answer it starts with is yes.
  push_keys(*screen, {"Enter"});
  EXPECT_EQ(offer_write(b, false), 1);
  ASSERT_FALSE(screen->messages_at_keys.empty());
  // Of the 70 characters of the name 53 are kept, followed by the 21 characters of the fixed text,
  // 74 in all.
  EXPECT_EQ(screen->messages_at_keys.front().substr(0, 53 + 21),
            std::string(53, 'f') + " not written, write: ");
}

TEST_F(file_questions_test, offer_write_answers) {
  b.modified = true;
  type_text(*screen, "n");
  push_keys(*screen, {"Enter"});
  EXPECT_EQ(offer_write(b, false), 0);
  // Esc is not a no: it raises error 2 instead of returning 0.
  push_keys(*screen, {"Esc"});
  EXPECT_EQ(error_of([&] { offer_write(b, false); }), 2);
}

} // namespace
