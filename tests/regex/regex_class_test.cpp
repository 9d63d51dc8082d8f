// The characters a bracketed class holds, read back by matching each of the
// 256 codes alone.
#include <ostream>
#include <string>

#include "regex_fixture.h"

namespace {

// Counts in int because a last code of 255 could not be passed by an 8-bit counter, and the loop
// would not end.
std::string codes_from(int first, int last) {
  std::string codes;
  for (int c = first; c <= last; ++c) codes += static_cast<char>(c);
  return codes;
}

std::string all_but(const std::string& excluded) {
  std::string codes;
  for (char c : all_codes())
    if (excluded.find(c) == std::string::npos) codes += c;
  return codes;
}

// The codes, in increasing order, that the expression matches as a whole
// text: forwards from its start, backwards from its end.
std::string matched_codes(const regex* re, int forwards = 1) {
  std::string codes;
  // Each code is matched as a text of one byte given by pointer and length, so code 0 works too. A
  // backwards match is asked for at the end, 1, and must reach 0; a forwards one goes from 0 to 1.
  for (char c : all_codes())
    if (regex_match(re, std::string_view(&c, 1), forwards ? 0 : 1) == (forwards ? 1 : 0))
      codes += c;
  return codes;
}

struct class_case {
  std::string pattern;
  // Must be in increasing code order, since the codes are read back that way: "[cba]" holds "abc".
  std::string holds;
};

// GoogleTest finds this function by its argument type and uses it to show the pattern in reports.
void PrintTo(const class_case& c, std::ostream* out) {
  *out << "'" << c.pattern << "'";
}

class regex_class : public regex_test, public ::testing::WithParamInterface<class_case> {};

TEST_P(regex_class, holds_exactly) {
  for (int forwards : {1, 0}) {
    const auto re = compile(GetParam().pattern, forwards);
    ASSERT_NE(re, nullptr) << GetParam().pattern;
    EXPECT_EQ(matched_codes(re.get(), forwards), GetParam().holds) << GetParam().pattern;
  }
}

// A range adds the codes after its first character, which was already added by itself. In
// "[z-a-c]" z is added, z-a runs downwards and adds nothing, but a is now the last character, so
// -c adds b and c: "bcz", without a. The class for code 0 is put together from strings because a
// literal would end at that code.
INSTANTIATE_TEST_SUITE_P(
    contents, regex_class,
    ::testing::Values(
        class_case{"[abc]", "abc"}, class_case{"[cba]", "abc"}, class_case{"[a-e]", "abcde"},
        class_case{"[a-c-e]", "abcde"}, class_case{"[z-a]", "z"}, class_case{"[a-a]", "a"},
        class_case{"[z-a-c]", "bcz"}, class_case{"[!-^]", codes_from('!', '^')},
        class_case{"[]", ""}, class_case{"[^]", all_codes()},
        class_case{"[^a-z]", all_but(codes_from('a', 'z'))}, class_case{"[^^]", all_but("^")},
        class_case{"[a^]", "^a"}, class_case{"[a-^]", "a"}, class_case{"[\\]a]", "]a"},
        class_case{"[\\-a]", "-a"}, class_case{"[\\^a]", "^a"}, class_case{"[\\\\]", "\\"},
        class_case{"[a-\\]]", "a"}, class_case{"[.*+?|()]", "()*+.?|"}, class_case{"[$x]", "$x"},
        class_case{"[!--]", "!"},
        // '-' as a range end adds nothing but is the last character for the next range.
        class_case{"[a---z]", codes_from('.', 'z')}, class_case{"[\xc8]", "\xc8"},
        class_case{"[\x80-\x83]", codes_from(0x80, 0x83)},
        class_case{"[~-\xff]", codes_from('~', 0xff)}, class_case{"[\xfe-\xff-\x01]", "\xfe\xff"},
        class_case{"[^\x80-\xff]", codes_from(0, 0x7f)},
        class_case{"[" + std::string(1, '\0') + "]", std::string(1, '\0')}));

TEST_F(regex_test, any_character_is_every_code) {
  const auto re = compile(".");
  ASSERT_NE(re, nullptr);
  EXPECT_EQ(matched_codes(re.get()), all_codes());
}

TEST_F(regex_test, closed_at_once_class_is_followed_by_text) {
  // The first ] closes the class, so the pattern is an empty class followed by the text "a]". No
  // character fits an empty class, hence -1; the negated one takes the x and the match ends at 3.
  const auto empty_then = compile("[]a]");
  ASSERT_NE(empty_then, nullptr);
  EXPECT_EQ(regex_match(empty_then.get(), "a]", 0), -1);
  const auto every_then = compile("[^]a]");
  ASSERT_NE(every_then, nullptr);
  EXPECT_EQ(regex_match(every_then.get(), "xa]", 0), 3);
}

} // namespace
