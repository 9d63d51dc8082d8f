// The other_ commands: display settings, insert mode, and leaving the editor
// with and without writing.
#include "interpreter/handlers.h"

#include <fstream>
#include <sstream>
#include <string>

#include "interpreter/action.h"
#include "interpreter/command_state.h"
#include "display/window.h"
#include "entry/entry_fixture.h"
#include "text/buffer.h"
#include "text/node.h"

namespace {

// Gives each test one unmodified, nameless buffer as the current one. The helpers add more
// buffers, whose files lie in the test's own directory, and look at what reached the disk or the
// screen.
class other_commands_test : public entry_test {
protected:
  void SetUp() override {
    entry_test::SetUp();
    lang = make_language("plain", "", "", "", "_", 0, 0);
    ASSERT_NE(lang, nullptr);
    first = add_buffer("");
    ed().text.current_buffer = first;
  }

  buffer* add_buffer(const std::string& file_name) {
    buffer* b = make_buffer(file_name, -1, lang);
    EXPECT_NE(b, nullptr);
    return b;
  }
  // A modified buffer holding one line, for a file in the scratch directory.
  buffer* changed_buffer(const std::string& relative, const std::string& line) {
    // The file itself is not made here, so if it exists later a command has written it.
    buffer* b = add_buffer((directory / relative).string());
    insert_node(*b->top_fold, make_text_node(line));
    b->modified = true;
    return b;
  }
  // A file that cannot be opened reads as empty text, so use file_exists to check that nothing was
  // written. Reading as binary keeps the line ends as they are on disk.
  std::string file_text(const std::string& relative) {
    std::ifstream in(directory / relative, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bool file_exists(const std::string& relative) {
    return std::filesystem::exists(directory / relative);
  }
  // The first text row showing exactly this text, 0 for none.
  uint16_t row_of(const std::string& text) {
    // Text starts at row 3, below the two status rows and the message row, so 0 is free to mean
    // not found.
    for (uint16_t r = 3; r < 25; ++r)
      if (screen->row_text(r) == text) return r;
    return 0;
  }
  bool status_shows(const std::string& text) {
    return screen->row_text(0).find(text) != std::string::npos ||
           screen->row_text(1).find(text) != std::string::npos;
  }

  language* lang = nullptr;
  buffer* first = nullptr;
};

TEST_F(other_commands_test, insert_toggles_the_mode_and_the_next_redraw_shows_it) {
  full_redraw();
  EXPECT_TRUE(status_shows(" insert "));
  int insert_shape = screen->cursor_shape;
  ASSERT_TRUE(run_action("other_insert"));
  // The mode changes at once, but the status line and the cursor shape follow only with the next
  // redraw.
  EXPECT_EQ(base().insert_mode, 0);
  redraw();
  EXPECT_TRUE(status_shows("overtype"));
  EXPECT_EQ(insert_shape, 0);
  EXPECT_EQ(screen->cursor_shape, 1);
  ASSERT_TRUE(run_action("other_insert"));
  EXPECT_EQ(base().insert_mode, 1);
}

TEST_F(other_commands_test, visible_twice_leaves_the_display_as_it_was) {
  insert_node(*first->top_fold, make_text_node("a b"));
  full_redraw();
  // The row is looked up before the mode changes, because the drawn dot would keep row_of from
  // finding the text.
  uint16_t row = row_of("a b");
  ASSERT_NE(row, 0);
  ASSERT_TRUE(run_action("other_visible"));
  EXPECT_EQ(ed().display.visible_mode, 1);
  // Column 1 holds the space of "a b". No redraw is called here, so the command itself has to draw
  // the new mode.
  EXPECT_EQ(screen->cell(row, 1).character, 0xFA); // the space is drawn as a dot
  ASSERT_TRUE(run_action("other_visible"));
  EXPECT_EQ(ed().display.visible_mode, 0);
  EXPECT_EQ(screen->row_text(row), "a b");
}

TEST_F(other_commands_test, colours_are_stored_in_order_and_drawn) {
  insert_node(*first->top_fold, make_text_node("text"));
  // The last value is larger than a byte: 262 is 256 + 6, so 6 is stored.
  ASSERT_TRUE(run_action("other_colours 1 2 3 4 5 262"));
  const display_state& d = ed().display;
  EXPECT_EQ(d.text_colour, 1);
  EXPECT_EQ(d.fold_colour, 2);
  EXPECT_EQ(d.status_colour, 3);
  EXPECT_EQ(d.marked_text_colour, 4);
  EXPECT_EQ(d.marked_fold_colour, 5);
  EXPECT_EQ(d.marked_status_colour, 6); // only the low 8 bits are an attribute
  uint16_t row = row_of("text");
  ASSERT_NE(row, 0);
  EXPECT_EQ(screen->attribute_at(row, 0), 1);
  // The message row is drawn in the status colour.
  EXPECT_EQ(screen->attribute_at(2, 0), 3);

  ASSERT_TRUE(run_action("other_colours 7 14 78 23 30 112"));
  // The colours just set are the ones a new display_state starts with, so the test fails if either
  // those defaults or the order of the arguments changes.
  display_state fresh;
  EXPECT_EQ(d.text_colour, fresh.text_colour);
  EXPECT_EQ(d.fold_colour, fresh.fold_colour);
  EXPECT_EQ(d.status_colour, fresh.status_colour);
  EXPECT_EQ(d.marked_text_colour, fresh.marked_text_colour);
  EXPECT_EQ(d.marked_fold_colour, fresh.marked_fold_colour);
  EXPECT_EQ(d.marked_status_colour, fresh.marked_status_colour);
  EXPECT_EQ(screen->attribute_at(row, 0), 7);
}

TEST_F(other_commands_test, abort_and_exit_answered_no_do_nothing) {
  changed_buffer("kept.txt", "x");
  // The answer is given as an argument, so no key is needed. Declining is not an error and the
  // action still succeeds.
  for (const char* action : {"other_abort no", "other_exit no"}) {
    ASSERT_TRUE(run_action(action));
    EXPECT_EQ(ed().command.exit_requested, 0) << action;
  }
  EXPECT_FALSE(file_exists("kept.txt"));
}

TEST_F(other_commands_test, abort_leaves_with_status_one_writing_nothing) {
  changed_buffer("kept.txt", "x");
  // The command after other_abort neither makes the action fail nor takes back the request to
  // leave.
  ASSERT_TRUE(run_action("other_abort yes character_left"));
  EXPECT_EQ(ed().command.exit_requested, 1);
  EXPECT_EQ(ed().command.exit_code, 1);
  EXPECT_FALSE(file_exists("kept.txt"));
  EXPECT_FALSE(screen->keys_left());
}

TEST_F(other_commands_test, exit_asks_about_each_changed_buffer_in_table_order) {
  buffer* one = changed_buffer("one.txt", "first");
  buffer* two = changed_buffer("two.txt", "second");
  // Modified but without a name: it is passed over with no question, its text is not saved, and
  // the exit still goes ahead.
  buffer* nameless = add_buffer("");
  insert_node(*nameless->top_fold, make_text_node("lost"));
  nameless->modified = true;
  add_buffer((directory / "clean.txt").string()); // unmodified: never asked about
  // Set to something other than 0 to show that a normal exit sets the code itself.
  ed().command.exit_code = 5;

  screen->push_keys({'n', 13, 'y', 13});
  ASSERT_TRUE(run_action("other_exit yes"));
  // One message is recorded for each key read. Each question takes two keys, a letter and Enter,
  // so the second question first shows at index 2.
  ASSERT_EQ(screen->messages_at_keys.size(), 4u);
  EXPECT_NE(screen->messages_at_keys[0].find("one.txt not written, write: "), std::string::npos);
  EXPECT_NE(screen->messages_at_keys[2].find("two.txt not written, write: "), std::string::npos);
  EXPECT_FALSE(screen->keys_left());
  EXPECT_FALSE(file_exists("one.txt"));
  EXPECT_EQ(file_text("two.txt"), "second\n");
  // Answering no leaves the buffer marked as modified, yet does not hold up the exit.
  EXPECT_EQ(one->modified, 1);
  EXPECT_EQ(two->modified, 0);
  EXPECT_FALSE(file_exists("clean.txt"));
  EXPECT_EQ(ed().command.exit_requested, 1);
  EXPECT_EQ(ed().command.exit_code, 0);
  EXPECT_EQ(message(), "");
}

TEST_F(other_commands_test, escape_at_a_question_abandons_the_exit) {
  buffer* one = changed_buffer("one.txt", "first");
  buffer* two = changed_buffer("two.txt", "second");
  // y and Enter save the first buffer, then Esc (27) comes at the question about the second. The
  // whole action fails, and no exit is requested.
  screen->push_keys({'y', 13, 27});
  EXPECT_FALSE(run_action("other_exit yes"));
  EXPECT_EQ(message(), "aborted");
  EXPECT_EQ(ed().command.exit_requested, 0);
  EXPECT_EQ(file_text("one.txt"), "first\n");
  EXPECT_EQ(one->modified, 0); // saved before the question stays saved
  EXPECT_EQ(two->modified, 1);
  EXPECT_FALSE(file_exists("two.txt"));
}

TEST_F(other_commands_test, a_failed_write_abandons_the_exit) {
  // The directory in the path does not exist, so making the new file fails after the yes.
  buffer* b = changed_buffer("no_such_directory/file.txt", "x");
  screen->push_keys({'y', 13});
  EXPECT_FALSE(run_action("other_exit yes"));
  EXPECT_EQ(message(), "can't write file (making the new file: no such file or directory)");
  EXPECT_EQ(ed().command.exit_requested, 0);
  // The buffer stays modified after the failed write, so its text is still known to be unsaved and
  // the editor keeps running.
  EXPECT_EQ(b->modified, 1);
}

} // namespace
