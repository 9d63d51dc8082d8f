// Reading single-letter options out of the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options/options.h"
#include "support/fresh_editor.h"

namespace {

// Words with storage of their own, since the parse edits them in place.
struct command_line {
  // The pointers are taken only once storage is complete, as growing it could move the characters.
  // For the same reason storage must not change later, and a copy of this struct would still point
  // into the original's words.
  explicit command_line(std::vector<std::string> words) : storage(std::move(words)) {
    for (std::string& word : storage) pointers.push_back(word.data());
    count = int(pointers.size());
  }
  // Reads the words through the pointers up to count, both of which the parse changes, and leaves
  // out the path at index 0.
  std::vector<std::string> retained() const {
    std::vector<std::string> words;
    for (int i = 1; i < count; ++i) words.emplace_back(pointers[size_t(i)]);
    return words;
  }
  std::vector<std::string> storage;
  // No null pointer follows the last word, so count alone marks the end.
  std::vector<char*> pointers;
  int count;
};

struct option_case {
  const char* what;
  std::vector<std::string> words; // after the executable's path
  const char* flags;
  const char* argument_letters;
  bool result;
  // What is left of the words, in their order. A word can come back shortened: from "-lx" with
  // only l declared, l is taken out and "-x" stays.
  std::vector<std::string> retained;
  std::string set; // the letters whose flag is set
};

class options : public fresh_editor {};

TEST_F(options, parse_table) {
  const option_case cases[] = {
      {"a group", {"-lrt"}, "lrt", "", true, {}, "lrt"},
      {"one by one", {"-l", "-r", "-t"}, "lrt", "", true, {}, "lrt"},
      {"options among file names", {"a.c", "-l", "b.c"}, "lrt", "", true, {"a.c", "b.c"}, "l"},
      {"option after the file name", {"a.c", "-l"}, "lrt", "", true, {"a.c"}, "l"},
      {"option before the file name", {"-l", "a.c"}, "lrt", "", true, {"a.c"}, "l"},
      {"undeclared letter after a flag", {"-lx", "f"}, "lrt", "", false, {"-x", "f"}, "l"},
      {"undeclared letter", {"-x"}, "lrt", "", false, {"-x"}, ""},
      {"flags after an undeclared letter stay", {"-xl"}, "lrt", "", false, {"-xl"}, ""},
      {"lone dash undeclared", {"-"}, "lrt", "", false, {"-"}, ""},
      {"double dash", {"--"}, "lrt", "", false, {"--"}, ""},
      {"double dash with a dash flag", {"--"}, "lrt-", "", false, {"--"}, ""},
      {"equals ends the letters", {"-l=2"}, "lrt", "", false, {"-=2"}, "l"},
      {"upper case is another option", {"-L"}, "lrt", "", false, {"-L"}, ""},
      {"argument letter last", {"-o"}, "l", "o", true, {}, "o"},
      {"argument letter takes the next word", {"-o", "out", "f"}, "l", "o", true, {"f"}, "o"},
      {"rest of the word is ignored", {"-oxyz", "out"}, "l", "o", true, {}, "o"},
      {"flags before an argument letter", {"-lo", "out"}, "l", "o", true, {}, "lo"},
      {"flag and argument letter is a flag", {"-o", "f"}, "o", "o", true, {"f"}, "o"},
      {"a dash word is an argument too", {"-o", "-l"}, "l", "o", true, {}, "o"},
      {"nothing but file names", {"x", "y"}, "lrt", "", true, {"x", "y"}, ""},
  };
  for (const option_case& c : cases) {
    // The path goes in front because parsing starts after it; the check on pointers[0] below makes
    // sure it is left alone.
    std::vector<std::string> words = {"/usr/bin/zu"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    command_line line(words);
    EXPECT_EQ(parse_options(line.count, line.pointers.data(), c.flags, c.argument_letters),
              c.result)
        << c.what;
    EXPECT_EQ(line.retained(), c.retained) << c.what;
    EXPECT_STREQ(line.pointers[0], "/usr/bin/zu") << c.what;
    // Letters outside the row's set are checked too. Flags outlive a case, so this also shows that
    // a new parse clears them: o, set by the row before the last, must be off after the last,
    // which does not even declare it.
    for (char letter : std::string("lrtoxL"))
      EXPECT_EQ(option_value(std::string(1, letter)), c.set.find(letter) != std::string::npos)
          << c.what << ": " << letter;
  }
}

TEST_F(options, arguments_point_at_their_words) {
  command_line line({"zu", "-o", "out", "-p"});
  // Both letters take an argument. -p is the last word and gets none, which is no error.
  ASSERT_TRUE(parse_options(line.count, line.pointers.data(), "", "op"));
  EXPECT_EQ(line.count, 1);
  char* argument = nullptr;
  // The second character of the name asks for the argument to be stored in the place given.
  EXPECT_TRUE(option_value("o?", &argument));
  EXPECT_STREQ(argument, "out");
  // Starts from a pointer that is not null, so that the null found afterwards must have been
  // written by the call.
  argument = line.pointers[0];
  EXPECT_TRUE(option_value("p?", &argument));
  EXPECT_EQ(argument, nullptr);
  argument = line.pointers[0];
  EXPECT_TRUE(option_value("o", &argument)); // one character: the place is left alone
  EXPECT_EQ(argument, line.pointers[0]);
}

TEST_F(options, lone_dash_survives_a_second_parse_that_clears_the_slots) {
  command_line first({"zu", "-", "-l"});
  // The dash is declared here, so the word "-" is taken out as an option; undeclared, it would
  // stay and make the parse fail.
  ASSERT_TRUE(parse_options(first.count, first.pointers.data(), "l-", ""));
  EXPECT_EQ(first.count, 1);
  EXPECT_TRUE(option_value("-"));
  EXPECT_TRUE(option_value("l"));

  command_line second({"zu", "-r"});
  ASSERT_TRUE(parse_options(second.count, second.pointers.data(), "lr", ""));
  EXPECT_FALSE(option_value("l"));
  EXPECT_TRUE(option_value("r"));
  // The second command line has no dash and does not declare one, yet the flag from the first
  // parse is still set, while that of l is gone.
  EXPECT_TRUE(option_value("-"));
}

TEST_F(options, the_path_alone_and_an_empty_vector) {
  command_line only({"zu"});
  EXPECT_TRUE(parse_options(only.count, only.pointers.data(), "lrt", ""));
  EXPECT_EQ(only.count, 1);
  int none = 0;
  // With a count of 0 there is not even a path to step over; the count must stay 0 rather than
  // become 1.
  char* empty[] = {nullptr};
  EXPECT_TRUE(parse_options(none, empty, "lrt", ""));
  EXPECT_EQ(none, 0);
  EXPECT_FALSE(option_value(""));
  EXPECT_FALSE(option_value("%"));
}

} // namespace
