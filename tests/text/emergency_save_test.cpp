// The save of every modified buffer when the session ends under the editor:
// new files only, owner-only, beside the file or as zu.save.
#include "text/emergency_save.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "entry/editor_state.h"
#include "support/fresh_editor.h"
#include "support/scoped_environment.h"
#include "support/small_disk.h"
#include "support/scratch_directory.h"
#include "text/buffer.h"
#include "text/node.h"
#include "text/tree_checks.h"

namespace {

class emergency_save_test : public fresh_editor {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    lang = make_language("c", "/*...", "*/", "", "", 0, 0);
    here.emplace(scratch.root());
  }
  void TearDown() override {
    fresh_editor::TearDown();
    here.reset();
  }

  buffer& modified_buffer(const std::string& name, const std::string& text) {
    buffer* b = make_buffer(name, -1, lang);
    append_node(*b->top_fold, make_text_node(text));
    b->modified = true;
    return *b;
  }

  int mode_of(const std::string& name) const {
    struct stat status {};
    return stat(scratch.path(name).c_str(), &status) == 0 ? int(status.st_mode & 07777) : -1;
  }

  language* lang = nullptr;
  scratch_directory scratch;
  std::optional<scoped_current_directory> here;
};

TEST_F(emergency_save_test, every_modified_buffer_goes_to_a_new_file_of_its_own) {
  scratch.put_file("main.c", "on disk\n");
  scratch.put_file("main.c.save", "an earlier save\n");
  modified_buffer("main.c", "edited");
  buffer& folded = modified_buffer("sub/tool.c", "top");
  append_node(*folded.top_fold, make_fold_node("body", 2, 0));
  modified_buffer("", "no name");
  modified_buffer("", "no name either");
  make_buffer("untouched.c", -1, lang);
  std::filesystem::create_directory(scratch.path("sub"));

  const emergency_outcome outcome = emergency_save_all();
  EXPECT_EQ(outcome.written,
            (std::vector<std::string>{"main.c.save.1", "sub/tool.c.save", "zu.save", "zu.save.1"}));
  EXPECT_TRUE(outcome.lost.empty());
  EXPECT_EQ(scratch.file_bytes("main.c.save.1"), "edited\n");
  EXPECT_EQ(scratch.file_bytes("sub/tool.c.save"), "top\n/*...sbody:2:*/\n/*...e*/\n");
  EXPECT_EQ(scratch.file_bytes("zu.save"), "no name\n");
  EXPECT_EQ(scratch.file_bytes("zu.save.1"), "no name either\n");
  EXPECT_EQ(scratch.file_bytes("main.c"), "on disk\n");
  EXPECT_EQ(scratch.file_bytes("main.c.save"), "an earlier save\n");
  EXPECT_FALSE(std::filesystem::exists(scratch.path("untouched.c.save")));
  for (const std::string& name : outcome.written) EXPECT_EQ(mode_of(name), 0600) << name;
}

// A save name taken by a link is passed over, never followed.
TEST_F(emergency_save_test, a_link_under_the_save_name_is_not_followed) {
  scratch.put_file("target", "keep\n");
  std::filesystem::create_symlink(scratch.path("target"), scratch.path("main.c.save"));
  modified_buffer("main.c", "edited");
  EXPECT_EQ(emergency_save_all().written, std::vector<std::string>{"main.c.save.1"});
  EXPECT_EQ(scratch.file_bytes("target"), "keep\n");
}

// Where the file's own directory takes no new file, or cannot take the whole
// text (a full disk), the changes go on to $HOME, then $TMPDIR; every place
// that failed is named, and a buffer is lost only when all did.
TEST_F(emergency_save_test, a_place_that_fails_passes_the_buffer_on) {
  std::filesystem::create_directories(scratch.path("home"));
  std::filesystem::create_directories(scratch.path("tmp"));
  scoped_environment home("HOME", scratch.path("home"));
  scoped_environment temporary("TMPDIR", scratch.path("tmp"));
  modified_buffer("gone/main.c", "edited");
  emergency_outcome outcome = emergency_save_all();
  EXPECT_EQ(outcome.written, std::vector<std::string>{scratch.path("home") + "/main.c.save"});
  ASSERT_EQ(outcome.failed.size(), 1u);
  EXPECT_EQ(outcome.failed[0].place, "gone/main.c.save");
  EXPECT_EQ(outcome.failed[0].error, ENOENT);
  EXPECT_EQ(scratch.file_bytes("home/main.c.save"), "edited\n");

  std::filesystem::remove_all(scratch.path("home"));
  outcome = emergency_save_all();
  EXPECT_EQ(outcome.written, std::vector<std::string>{scratch.path("tmp") + "/main.c.save"});
  EXPECT_EQ(outcome.failed.size(), 2u);

  std::filesystem::remove_all(scratch.path("tmp"));
  outcome = emergency_save_all();
  EXPECT_TRUE(outcome.written.empty());
  EXPECT_EQ(outcome.lost, std::vector<std::string>{"gone/main.c"});
  EXPECT_EQ(outcome.failed.size(), 3u);
}

// A full disk under the file: the write fails part way, the part is removed
// and the whole text goes to $HOME.
TEST_F(emergency_save_test, a_write_that_fills_the_disk_goes_on_to_home) {
  const std::string small = scratch.path("small");
  std::filesystem::create_directories(scratch.path("home"));
  scoped_environment home("HOME", scratch.path("home"));
  buffer& b = modified_buffer(small + "/big.c", "first");
  for (int k = 0; k < 1000; ++k) append_node(*b.top_fold, make_text_node(std::string(200, 'z')));
  const int status = on_small_disk(small, "64k", [&] {
    const emergency_outcome outcome = emergency_save_all();
    if (outcome.written != std::vector<std::string>{scratch.path("home") + "/big.c.save"}) return 2;
    if (outcome.failed.size() != 1 || outcome.failed[0].error != ENOSPC) return 3;
    return std::filesystem::is_empty(small) ? 0 : 4; // the part is gone
  });
  if (status == -1) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::filesystem::file_size(scratch.path("home/big.c.save")), 6u + 1000 * 201);
}

} // namespace
