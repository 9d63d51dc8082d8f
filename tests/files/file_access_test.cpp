/*
 * Runs the file helpers against a real file system: temporary files, deleting, renaming, modes,
 * opening regular files and splitting a path. The fixture cases use relative names, so they rely
 * on the current directory being the scratch one. There write and read make and check contents
 * with plain streams, apart from the helpers under test. Failure shows as -1, false or an empty
 * result, not as an exception. Splitting a path works on the text alone and needs no fixture.
 */
#include "files/file_access.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// Runs each case in an empty directory of its own, made the current one.
class file_access : public ::testing::Test {
protected:
  static void write(const std::string& name, const std::string& text) {
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the next line of a test looks.
    std::ofstream(name, std::ios::binary) << text;
  }
  static std::string read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  scratch_directory scratch_;
  // Must stay below scratch_: members are built in order of declaration and destroyed in reverse,
  // so the root is there before it is entered.
  scoped_current_directory inside_{scratch_.root()};
};

TEST_F(file_access, temporary_names_are_new_private_files) {
  const std::optional<std::string> first = temporary_name();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 8u);
  EXPECT_EQ(first->substr(0, 2), "zu");
  EXPECT_TRUE(fs::is_regular_file(*first));
  EXPECT_EQ(fs::file_size(*first), 0u);
  EXPECT_EQ(file_mode(*first), 0600);
  const std::optional<std::string> second = temporary_name();
  ASSERT_TRUE(second);
  // The first file still exists here, so the second call has to settle on another name.
  EXPECT_NE(*first, *second);
}

TEST_F(file_access, delete_rename_and_modes) {
  write("a.txt", "x");
  EXPECT_EQ(file_mode("missing"), -1);
  fs::create_directory("dir");
  // A directory gives the same -1 as a missing name.
  EXPECT_EQ(file_mode("dir"), -1);
  EXPECT_FALSE(delete_file("dir"));
  EXPECT_TRUE(fs::is_directory("dir"));

  EXPECT_EQ(set_file_mode("a.txt", 0640), 0);
  EXPECT_EQ(file_mode("a.txt"), 0640);
  EXPECT_EQ(set_file_mode("missing", 0640), -1);

  EXPECT_TRUE(rename_file("a.txt", "b.txt"));
  EXPECT_EQ(read("b.txt"), "x");
  // The rename above moved a.txt away, so there is no source left.
  EXPECT_FALSE(rename_file("a.txt", "c.txt"));
  EXPECT_TRUE(delete_file("b.txt"));
  EXPECT_FALSE(delete_file("b.txt"));
}

TEST_F(file_access, open_regular_file_modes) {
  write("f", "old");
  {
    file_ptr in = open_regular_file("f", open_mode::read);
    ASSERT_TRUE(in);
    // Zeroed and longer than the three bytes read, so the text ends in a NUL for the comparison
    // below.
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, in.get()), 3u);
    EXPECT_STREQ(text, "old");
  }
  {
    // The inner block ends the life of out, so its buffered text reaches the file before read
    // checks it.
    file_ptr out = open_regular_file("f", open_mode::append);
    ASSERT_TRUE(out);
    std::fputs("+more", out.get());
  }
  EXPECT_EQ(read("f"), "old+more");
  {
    // Writing starts from an empty file: "old+more" becomes "new" with no tail left over.
    file_ptr out = open_regular_file("f", open_mode::write);
    ASSERT_TRUE(out);
    std::fputs("new", out.get());
  }
  EXPECT_EQ(read("f"), "new");
  EXPECT_FALSE(open_regular_file("missing", open_mode::read));
  {
    file_ptr created = open_regular_file("created", open_mode::write);
    EXPECT_TRUE(created);
  }
  EXPECT_TRUE(fs::is_regular_file("created"));
}

TEST_F(file_access, open_regular_file_refuses_what_is_not_a_disk_file) {
  fs::create_directory("dir");
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  const struct {
    const char* name;
    open_mode mode;
  } cases[] = {
      {"dir", open_mode::read},       {"dir", open_mode::write},
      {"/dev/null", open_mode::read}, {"/dev/null", open_mode::write},
      {"/dev/zero", open_mode::read}, {"pipe", open_mode::read}, // must not wait for a writer
      {"pipe", open_mode::write},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(open_regular_file(c.name, c.mode)) << c.name << " " << int(c.mode);
    // The descriptor form has to refuse the same names, with -1 in place of an empty pointer.
    EXPECT_EQ(open_regular_descriptor(c.name, c.mode), -1) << c.name;
  }
  // A link to a device is a device.
  fs::create_symlink("/dev/null", "null_link");
  EXPECT_FALSE(open_regular_file("null_link", open_mode::write));
}

// The split is at the last slash: "a/b/c.txt" gives "a/b" and "c.txt", and "/a/b/" gives an empty
// last part. With no slash the directory is ".", and a file in the root keeps "/".
TEST(file_name_parts, directory_and_last_component) {
  const struct {
    const char* name;
    const char* directory;
    const char* last;
  } cases[] = {
      {"notes.txt", ".", "notes.txt"}, {"/notes.txt", "/", "notes.txt"},
      {"a/b/c.txt", "a/b", "c.txt"},   {"/a/b/", "/a/b", ""},
      {"./c.txt", ".", "c.txt"},       {"", ".", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(directory_part(c.name), c.directory) << c.name;
    EXPECT_EQ(last_component(c.name), c.last) << c.name;
  }
}

} // namespace
