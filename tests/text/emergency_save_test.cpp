// The save of every modified buffer when the session ends under the editor:
// new files only, owner-only, beside the file or as zu.save.
#include "text/emergency_save.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "entry/editor_state.h"
#include "support/fresh_editor.h"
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

// A buffer whose directory is gone is saved with the buffers without a name.
TEST_F(emergency_save_test, a_file_in_a_directory_that_is_gone_goes_to_zu_save) {
  modified_buffer("gone/main.c", "edited");
  EXPECT_EQ(emergency_save_all().written, std::vector<std::string>{"zu.save"});
  EXPECT_EQ(scratch.file_bytes("zu.save"), "edited\n");
}

} // namespace
