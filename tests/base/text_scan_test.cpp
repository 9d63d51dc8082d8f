/*
 * Checks the small scanners and append helpers on fixed inputs, mostly as tables of rows. The
 * scanners take a text and an offset and answer with the offset where they stopped, so the rows
 * compare that offset as well as the value read. Malformed, empty and overflowing inputs stand
 * beside the plain ones.
 */
#include "base/text_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(text_scan, skip_blanks_stops_at_the_first_non_blank) {
  struct row {
    std::string text;
    std::size_t from, expected;
  };
  const row rows[] = {
      {" \t\n\v\f\rx", 0, 6}, // all six white-space characters
      {"x  ", 0, 0},
      {"   ", 1, 3},                  // to the end
      {"\xE0 ", 0, 0},                // characters from 128 on are never blanks
      {std::string("\0 a", 3), 0, 0}, // nor is NUL
  };
  for (const row& r : rows) EXPECT_EQ(skip_blanks(r.text, r.from), r.expected) << r.text;
}

TEST(text_scan, read_word_takes_everything_up_to_white_space) {
  std::string word = "old";
  // The word ends before the blank at offset 14; the quoted part after it is not touched.
  EXPECT_EQ(read_word("line_insert... \"x\"", 0, word), 14u);
  EXPECT_EQ(word, "line_insert...");
  // Starting at the end of the text is allowed: the offset comes back unchanged and the word left
  // from the call before is emptied.
  EXPECT_EQ(read_word("ab", 2, word), 2u);
  EXPECT_EQ(word, "");
  EXPECT_EQ(read_word("a\xE0\xFF b", 0, word), 3u);
  EXPECT_EQ(word, "a\xE0\xFF");
}

TEST(text_scan, read_number_stays_at_the_largest_value_and_stops_after_the_digits) {
  struct row {
    const char* text;
    uint64_t value;
    std::size_t after;
  };
  const row
      rows[] =
          {
              {"0012", 12, 4}, {"70000", 70000, 5}, {"65535", 65535, 5}, {"65536", 65536, 5},
              {"18446744073709551615", UINT64_MAX, 20}, // the largest value
              {"18446744073709551616", UINT64_MAX, 20}, // one more stays there
              {"999999999999999999999999", UINT64_MAX, 24},
              {"12x", 12, 2},  {"x", 0, 0},        {"", 0, 0},          {"-3", 0, 0},
              {"9\xB2", 9, 1}, // a code page 437 superscript is no digit
          };
  for (const row& r : rows) {
    // Starts at a value no row expects, so rows without digits show that 0 is really stored.
    uint64_t value = 99;
    EXPECT_EQ(read_number(r.text, 0, value), r.after) << r.text;
    EXPECT_EQ(value, r.value) << r.text;
  }
}

TEST(text_scan, read_quoted_string_unescapes_and_rejects_malformed_strings) {
  struct row {
    std::string text;
    bool ok;
    std::string value;
    std::size_t after;
  };
  // The offset counts source characters, quotes and backslashes included: the first row has 9 of
  // them but yields the 5 characters a"b\c.
  const row rows[] = {
      {R"("a\"b\\c")", true, "a\"b\\c", 9},
      {R"("" rest)", true, "", 2},
      {R"("\x\ y")", true, "x y", 7}, // a backslash before any other character gives it
      {R"("a"b")", true, "a", 3},
      {R"(abc)", false, "", 0},    // no opening quote
      {R"("abc)", false, "", 0},   // ends inside
      {R"("abc\)", false, "", 0},  // ends right after a backslash
      {R"("abc\")", false, "", 0}, // the last quote is escaped
      {"", false, "", 0},
  };
  for (const row& r : rows) {
    std::string out = "junk";
    auto after = read_quoted_string(r.text, 0, out);
    // An assertion rather than an expectation, since the result is dereferenced below. For
    // rejected strings the content of out is left unchecked.
    ASSERT_EQ(after.has_value(), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(*after, r.after) << r.text;
      EXPECT_EQ(out, r.value) << r.text;
    }
  }
}

TEST(text_scan, append_builds_messages_without_leading_zeros) {
  std::string out;
  // The result is the length of the whole string after appending, not of the piece added: 14 here,
  // then 15 once the single digit 0 follows.
  EXPECT_EQ(append_text(out, "error at line "), 14u);
  EXPECT_EQ(append_decimal(out, 0), 15u);
  append_text(out, ",");
  append_decimal(out, 65535);
  append_text(out, ",");
  append_decimal(out, 100);
  EXPECT_EQ(out, "error at line 0,65535,100");
}

} // namespace
