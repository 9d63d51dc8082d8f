// A replace-all through a file read whole, its undo and its redo, each written
// out and compared with the file's bytes: undo gives back the file exactly.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "commands/editing_fixture.h"
#include "support/scratch_directory.h"
#include "text/folded_file.h"

namespace {

constexpr int file_lines = 12000;

// Lines with a match in several places (at the start, at the end, twice),
// lines without one, a tab, UTF-8 and a line of 300 bytes with matches in it.
std::string original_file() {
  std::string file;
  for (int i = 0; i < file_lines; ++i) {
    switch (i % 7) {
    case 0: file += "\tvalue_" + std::to_string(i) + " = compute(old_name, " + std::to_string(i % 97) + ");\n"; break;
    case 1: file += "old_name at the start " + std::to_string(i) + "\n"; break;
    case 2: file += "no match here, caf\xC3\xA9 " + std::to_string(i) + "\n"; break;
    case 3: file += "twice: old_name + old_name\n"; break;
    case 4: file += "\n"; break;
    case 5: file += "at the end " + std::to_string(i) + " old_name\n"; break;
    default:
      if (i % 1000 == 6)
        for (int k = 0; k < 300 / 10; ++k) file += k % 4 ? "xxxxxxxxxx" : "old_name, ";
      file += "\n";
    }
  }
  return file;
}

std::string replaced_everywhere(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class replace_all_undo : public editing_test {
protected:
  void SetUp() override {
    editing_test::SetUp();
    scratch.emplace();
    scratch->put_file("big.c", original);
    ASSERT_TRUE(read_buffer_file(*buf, scratch->path("big.c")));
  }

  // One key's worth of work, as the main loop brackets it.
  bool key(const std::string& action) {
    begin_key_changes(key_kind::command);
    const bool done = run(action);
    end_key_changes();
    return done;
  }

  std::string written() {
    EXPECT_TRUE(write_buffer_file(*buf, scratch->path("out.c"), false));
    return scratch->file_bytes("out.c");
  }

  const std::string original = original_file();
  std::optional<scratch_directory> scratch;
};

TEST_F(replace_all_undo, undo_gives_back_the_file_byte_for_byte_and_redo_the_replacement) {
  struct replace_case {
    const char* action;
    uint64_t from_line; // where the cursor stands: every match lies ahead or behind
    const char* replacing;
  };
  const replace_case cases[] = {
      {"search_replace \"old_name\" \"the_new_name\" yes no never never yes 0 no", 0,
       "the_new_name"},
      {"search_replace \"old_name\" \"nn\" yes no never never no 0 no", file_lines, "nn"},
      {"search_replace \"old_(na)me\" \"\\\\1\" yes yes never never yes 0 no", 0, "na"},
  };
  for (const replace_case& c : cases) {
    SCOPED_TRACE(c.action);
    place(c.from_line, 0);
    ASSERT_TRUE(key(c.action)) << message();
    const std::string replaced = replaced_everywhere(original, "old_name", c.replacing);
    ASSERT_NE(replaced, original);
    EXPECT_EQ(written(), replaced);
    ASSERT_TRUE(key("other_undo"));
    EXPECT_EQ(written(), original);
    EXPECT_EQ(buf->modified, 0);
    ASSERT_TRUE(key("other_redo"));
    EXPECT_EQ(written(), replaced);
    ASSERT_TRUE(key("other_undo"));
    expect_line_in_step();
  }
}

} // namespace
