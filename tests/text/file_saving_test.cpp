// Saving a buffer with a backup of the old file, the offer to write a
// modified buffer, and the message that names the file being worked on.
#include "text/folded_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <vector>

#include "interpreter/editor_error.h"
#include "entry/editor_state.h"
#include "support/keys.h"
#include "support/editor_errors.h"
#include "support/message_screen.h"
#include "text/folded_file_fixture.h"
#include "text/tree_checks.h"

namespace {

class file_saving_test : public folded_file_test {
protected:
  void SetUp() override {
    folded_file_test::SetUp();
    auto installed = std::make_unique<message_screen>();
    screen = installed.get();
    ed().terminal.platform = std::move(installed);
    ed().terminal.screen_rows = 25;
    b.file_name = path("main.c");
    append_node(*b.top_fold, make_text_node("new text"));
  }

  int mode_of(const std::string& name) const {
    struct stat status {};
    return stat(path(name).c_str(), &status) == 0 ? int(status.st_mode & 07777) : -1;
  }

  message_screen* screen = nullptr;
};

TEST_F(file_saving_test, save_keeps_the_old_file_as_backup_and_gives_its_mode) {
  put_file("main.c", "old text\n");
  ASSERT_EQ(chmod(path("main.c").c_str(), 0604), 0);
  put_file("main.bak", "older backup\n");
  save_buffer(b);
  EXPECT_EQ(file_bytes("main.c"), "new text\n");
  EXPECT_EQ(file_bytes("main.bak"), "old text\n");
  EXPECT_EQ(mode_of("main.c"), 0604);
  EXPECT_EQ(screen->row_text(message_screen::message_row), "writing " + path("main.c"));
}

TEST_F(file_saving_test, backup_names_follow_the_extension) {
  const std::pair<std::string, std::string> cases[] = {
      {"makefile", "makefile.bak"},
      {"notes.txt", "notes.bak"},
  };
  for (const auto& [name, backup] : cases) {
    put_file(name, "old\n");
    b.file_name = path(name);
    save_buffer(b);
    EXPECT_EQ(file_bytes(backup), "old\n") << name;
    EXPECT_EQ(file_bytes(name), "new text\n") << name;
  }
}

TEST_F(file_saving_test, a_backup_file_gets_no_backup_of_its_own) {
  put_file("old.bak", "old\n");
  ASSERT_EQ(chmod(path("old.bak").c_str(), 0640), 0);
  b.file_name = path("old.bak");
  EXPECT_EQ(make_backup(b.file_name), std::nullopt);
  save_buffer(b);
  EXPECT_EQ(file_bytes("old.bak"), "new text\n");
  EXPECT_EQ(mode_of("old.bak"), 0640);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(file_saving_test, a_new_file_is_made_without_backup) {
  EXPECT_EQ(make_backup(b.file_name), std::nullopt);
  save_buffer(b);
  EXPECT_EQ(file_bytes("main.c"), "new text\n");
  EXPECT_FALSE(std::filesystem::exists(path("main.bak")));
}

TEST_F(file_saving_test, a_failed_rename_raises_34_and_writes_nothing) {
  put_file("main.c", "old text\n");
  std::filesystem::create_directories(path("main.bak/full")); // a directory is never replaced
  EXPECT_EQ(error_of([&] { save_buffer(b); }), 34);
  EXPECT_EQ(file_bytes("main.c"), "old text\n");
  EXPECT_TRUE(std::filesystem::is_directory(path("main.bak/full")));
}

TEST_F(file_saving_test, a_pipe_is_neither_backed_up_nor_replaced) {
  ASSERT_EQ(mkfifo(path("main.c").c_str(), 0600), 0);
  EXPECT_EQ(make_backup(b.file_name), std::nullopt);
  EXPECT_EQ(error_of([&] { save_buffer(b); }), 19);
  struct stat status {};
  ASSERT_EQ(stat(path("main.c").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_FALSE(std::filesystem::exists(path("main.bak")));
}

// A file that read only up to a fault is never written back over itself: the
// part in memory would cut it short. A whole read, or another name, allows it.
TEST_F(file_saving_test, a_partly_read_file_is_not_written_over_itself) {
  const std::string corrupt = "kept\n/*...e*/\nlost after the stray end line\n";
  put_file("main.c", corrupt);
  ASSERT_FALSE(read_buffer_file(b, b.file_name));
  std::string message;
  try {
    save_buffer(b);
  } catch (const editor_exception& error) {
    message = error.message();
  }
  EXPECT_EQ(message, "file was not read whole, write it under another name");
  EXPECT_EQ(file_bytes("main.c"), corrupt);
  EXPECT_FALSE(std::filesystem::exists(path("main.bak")));

  put_file("main.c", "whole\n");
  ASSERT_TRUE(read_buffer_file(b, b.file_name));
  save_buffer(b);
  EXPECT_EQ(file_bytes("main.c"), "whole\n");
}

// Saving through a symbolic link writes where it leads and keeps the link.
TEST_F(file_saving_test, a_link_stays_a_link_and_its_target_is_saved) {
  std::filesystem::create_directories(path("real"));
  put_file("real/main.c", "old text\n");
  std::filesystem::create_symlink(path("real/main.c"), path("main.c"));
  save_buffer(b);
  EXPECT_TRUE(std::filesystem::is_symlink(path("main.c")));
  EXPECT_EQ(file_bytes("real/main.c"), "new text\n");
  EXPECT_EQ(file_bytes("real/main.bak"), "old text\n");
  EXPECT_FALSE(std::filesystem::exists(path("main.bak")));
}

TEST_F(file_saving_test, a_file_that_cannot_be_written_raises_19) {
  b.file_name = path("no/such/directory/main.c");
  EXPECT_EQ(error_of([&] { save_buffer(b); }), 19);
}

TEST_F(file_saving_test, the_file_message_shows_the_prefix_and_what_fits_of_the_name) {
  const std::string long_name = std::string(100, 'n');
  show_file_message("reading ", long_name);
  const std::string shown = screen->row_text(message_screen::message_row);
  EXPECT_TRUE(shown.starts_with("reading nnnn")) << shown;
  EXPECT_LE(shown.size(), 80u);
  show_file_message("appending to ", "short.c");
  EXPECT_EQ(screen->row_text(message_screen::message_row), "appending to short.c");
}

TEST_F(file_saving_test, offer_write_without_a_question) {
  struct offer_case {
    uint16_t modified;
    bool without_asking;
    const char* file_name;
    int offered;
  };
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

TEST_F(file_saving_test, offer_write_asks_with_the_name_cut_to_fit) {
  b.modified = 1;
  b.file_name = std::string(70, 'f');
  push_keys(*screen, {"Enter"});
  EXPECT_EQ(offer_write(b, false), 1);
  ASSERT_FALSE(screen->messages_at_keys.empty());
  EXPECT_EQ(screen->messages_at_keys.front().substr(0, 53 + 21),
            std::string(53, 'f') + " not written, write: ");
}

TEST_F(file_saving_test, offer_write_answers) {
  b.modified = 1;
  type_text(*screen, "n");
  push_keys(*screen, {"Enter"});
  EXPECT_EQ(offer_write(b, false), 0);
  push_keys(*screen, {"Esc"});
  EXPECT_EQ(error_of([&] { offer_write(b, false); }), 2);
}

} // namespace
