// Characters of a line: UTF-8 sequences where they are well formed, single
// bytes where they are not, and one byte a character outside UTF-8 mode.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/fresh_editor.h"
#include "support/utf8_sample.h"

namespace {

class utf8_test : public fresh_editor {
protected:
  static std::string visible(std::string_view text) {
    std::string out;
    static constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned char c : text) out += {'\\', 'x', hex[c >> 4], hex[c & 15]};
    return out;
  }
  // The lengths of the characters the text is read as, in order.
  static std::vector<int> lengths(std::string_view text) {
    std::vector<int> out;
    for (std::size_t i = 0; i < text.size(); i += character_length(text, i))
      out.push_back(int(character_length(text, i)));
    return out;
  }
};

TEST_F(utf8_test, sequences_and_faults_split_into_characters) {
  use_utf8_text();
  const struct {
    const char* label;
    std::string text;
    std::vector<int> lengths;
  } cases[] = {
      {"ascii", "ab", {1, 1}},
      {"two bytes", "\xC3\xA9", {2}},
      {"three bytes", "\xE4\xB8\xAD", {3}},
      {"four bytes", "\xF0\x9F\x98\x80", {4}},
      {"combining mark apart from its letter", "e\xCC\x81", {1, 2}},
      {"overlong form", "\xC0\x80", {1, 1}},
      {"overlong three bytes", "\xE0\x80\xAF", {1, 1, 1}},
      {"surrogate", "\xED\xA0\x80", {1, 1, 1}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {1, 1, 1, 1}},
      {"cut short by the end", "a\xE4\xB8", {1, 1, 1}},
      {"cut short by a letter", "\xC3(", {1, 1}},
      {"stray continuation bytes", "\x80\xBF", {1, 1}},
      {"broken lead then a whole one", "\xE2\x82\xE2\x82\xAC", {1, 1, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(lengths(c.text), c.lengths) << c.label;
}

// Stepping back and the boundary test must find the characters reading
// forward finds, in any byte string: fixed tricky ones and random ones made of
// the bytes that start, continue and break sequences.
TEST_F(utf8_test, stepping_back_and_boundaries_agree_with_reading_forward) {
  use_utf8_text();
  std::vector<std::string> texts = {std::string(utf8_sample), "\xE2\x82\xE2\x82\xAC",
                                    "\xF0\x9F\x98\x80\x80x", "\xC3\xA9\xA9"};
  const unsigned char bytes[] = {'a',  0x80, 0x90, 0x9F, 0xA0, 0xBF, 0xC2, 0xC3,
                                 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5};
  std::mt19937 random(15);
  for (int k = 0; k < 3000; ++k) {
    std::string text(random() % 12, ' ');
    for (char& c : text) c = char(bytes[random() % sizeof bytes]);
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); i += character_length(text, i)) starts.push_back(i);
    starts.push_back(text.size());
    for (std::size_t k = 1; k < starts.size(); ++k)
      ASSERT_EQ(previous_character_start(text, starts[k]), starts[k - 1]) << visible(text) << k;
    for (std::size_t p = 0; p <= text.size(); ++p) {
      const bool start = std::find(starts.begin(), starts.end(), p) != starts.end();
      ASSERT_EQ(is_character_boundary(text, p), start) << visible(text) << " at " << p;
    }
  }
}

TEST_F(utf8_test, outside_utf8_mode_every_byte_is_a_character) {
  EXPECT_EQ(lengths(utf8_sample), std::vector<int>(utf8_sample.size(), 1));
  EXPECT_EQ(previous_character_start("\xC3\xA9", 2), 1u);
  EXPECT_TRUE(is_character_boundary("\xC3\xA9", 1));
}

TEST_F(utf8_test, columns_of_characters) {
  use_utf8_text();
  const struct {
    const char* label;
    std::string text;
    uint16_t columns;
    bool printable;
  } cases[] = {
      {"latin", "\xC3\xA9", 1, true},           {"greek", "\xCE\xB1", 1, true},
      {"wide", "\xE4\xB8\xAD", 2, true},        {"emoji", "\xF0\x9F\x98\x80", 2, true},
      {"combining mark", "\xCC\x81", 1, false}, {"unassigned", "\xCD\xB8", 1, false},
      {"stray byte", "\xE9", 1, false},         {"C1 control", "\xC2\x85", 1, false},
  };
  for (const auto& c : cases) {
    const text_character character = character_at(c.text, 0);
    EXPECT_EQ(character_columns(character), c.columns) << c.label;
    EXPECT_EQ(is_printable_character(character), c.printable) << c.label;
  }
}

} // namespace

namespace {
// What may reach a terminal raw: controls and stray bytes only as escapes.
TEST(escaped_for_terminal, controls_and_stray_bytes_are_escaped) {
  const struct {
    std::string_view text;
    std::string escaped;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
      {"\x1b[2Jwiped", "\\x1b[2Jwiped"},
      {"a\tb\nc\x7f", "a\\x09b\\x0ac\\x7f"},
      {"\xc2\x9b" "31m", "\\xc2\\x9b31m"}, // C1 CSI in its UTF-8 form
      {"\x9b" "31m", "\\x9b31m"},             // and as a stray byte
      {"back\\slash", "back\\\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(escaped_for_terminal(c.text), c.escaped) << c.escaped;
}
} // namespace
