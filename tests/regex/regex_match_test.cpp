// Longest matches at one position, forwards from it and backwards from it.
#include <ostream>
#include <string>

#include "regex/regex_tree.h"
#include "regex_fixture.h"

namespace {

struct match_case {
  std::string pattern;
  int forwards;
  std::string text;
  // May lie past the end of the text: 'a' on "a" at 5 expects -1, whereas an empty pattern on "ab"
  // still matches at 2, the text's end.
  uint16_t start;
  // Where the longest match stops, or -1 for none; an empty match gives start itself, so 0 is a
  // success.
  int end;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// match_case; without it a failing parameter would be shown as raw bytes.
void PrintTo(const match_case& c, std::ostream* out) {
  *out << "'" << c.pattern << "' " << (c.forwards ? "forwards" : "backwards") << " at " << c.start;
}

class regex_matching : public regex_test, public ::testing::WithParamInterface<match_case> {};

TEST_P(regex_matching, longest_end) {
  const match_case& c = GetParam();
  const auto re = compile(c.pattern, c.forwards);
  ASSERT_NE(re, nullptr) << c.pattern;
  EXPECT_EQ(regex_match(re.get(), c.text, c.start), c.end)
      << "'" << c.pattern << "' " << (c.forwards ? "forwards" : "backwards") << " on '" << c.text
      << "' at " << c.start;
}

// Built by count because a string made from a literal ends at its first zero byte: "a\0b" would
// become just "a", while "a" + nul + "b" keeps all three bytes.
const std::string nul = std::string(1, '\0');

// The longest match wins whatever the order of the alternatives: '(a|ab)(c|bcd)' on "abcd" could
// stop at 3 by ab then c, but a then bcd reaches 4. '^' and '$' are anchors only as the pattern's
// first and last character, so 'a$b' matches itself and '^^' matches a '^' at the start. The ways
// to split a run of 240 'a' grow exponentially with its length, so a matcher that tried them one
// after another would not finish.
INSTANTIATE_TEST_SUITE_P(
    forwards, regex_matching,
    ::testing::Values(match_case{"a*", 1, "bbb", 1, 1}, match_case{"a*", 1, "aab", 0, 2},
                      match_case{"a|ab", 1, "abc", 0, 2}, match_case{"ab|a", 1, "abc", 0, 2},
                      match_case{"(a|ab)(c|bcd)", 1, "abcd", 0, 4},
                      match_case{"abc", 1, "xabc", 1, 4}, match_case{"abc", 1, "xabc", 0, -1},
                      match_case{"ab+c?", 1, "abbbd", 0, 4}, match_case{"x*", 1, "", 0, 0},
                      match_case{"a", 1, "", 0, -1}, match_case{"a", 1, "a", 5, -1},
                      match_case{"", 1, "ab", 0, 0}, match_case{"", 1, "ab", 1, 1},
                      match_case{"", 1, "ab", 2, 2}, match_case{"", 1, "ab", 3, -1},
                      match_case{"^ab", 1, "abc", 0, 2}, match_case{"^ab", 1, "abc", 1, -1},
                      match_case{"^", 1, "abc", 0, 0}, match_case{"^", 1, "abc", 1, -1},
                      match_case{"b$", 1, "abab", 1, -1}, match_case{"b$", 1, "abab", 3, 4},
                      match_case{"a*$", 1, "aab", 0, -1}, match_case{"$", 1, "abc", 3, 3},
                      match_case{"$", 1, "abc", 0, -1}, match_case{"^$", 1, "", 0, 0},
                      match_case{"^$", 1, "a", 0, -1}, match_case{"^a*$", 1, "aaa", 0, 3},
                      match_case{"a$b", 1, "a$b", 0, 3}, match_case{"a^b", 1, "a^b", 0, 3},
                      match_case{"^^", 1, "^", 0, 1}, match_case{"$$", 1, "x$", 1, 2},
                      match_case{"$$", 1, "$x", 0, -1}, match_case{"a\\$", 1, "a$x", 0, 2},
                      match_case{"\\\\$", 1, "\\", 0, 1}, match_case{"\\\\$", 1, "\\x", 0, -1},
                      match_case{"a\\", 1, "ab", 0, 1}, match_case{"\\.\\*", 1, ".*", 0, 2},
                      match_case{"\\.", 1, "x", 0, -1}, match_case{".", 1, "ab", 2, -1},
                      match_case{"[^a]", 1, "ab", 2, -1}, match_case{"[^a-z]", 1, "ab", 2, -1},
                      match_case{"[^]", 1, "ab", 2, -1}, match_case{".*", 1, "abc", 1, 3},
                      match_case{"\xc8+", 1, "\xc8\xc8\xc9", 0, 2},
                      match_case{".\xff", 1, "\x80\xff", 0, 2},
                      match_case{"a.b", 1, "a" + nul + "b", 0, 3},
                      match_case{"[^x]*", 1, "a" + nul + "b", 0, 3},
                      match_case{"a" + nul + "b", 1, "a" + nul + "b", 0, 3},
                      match_case{"a" + nul + "b", 1, "ab", 0, -1},
                      match_case{"(a|a)*b", 1, std::string(240, 'a'), 0, -1},
                      match_case{"(a|a)*b", 1, std::string(239, 'a') + "b", 0, 240},
                      match_case{"(a*)*b", 1, std::string(240, 'a'), 0, -1},
                      match_case{"(a|aa)*c", 1, std::string(240, 'a'), 0, -1},
                      match_case{"(a|aa)*", 1, std::string(240, 'a') + "c", 7, 240}));

// Backwards the position is where the match ends and the answer where the
// longest match ending there starts; "^" ties it to the line's start and "$"
// its end to the line's end.
INSTANTIATE_TEST_SUITE_P(
    backwards, regex_matching,
    ::testing::Values(
        match_case{"ab", 0, "abc", 2, 0}, match_case{"ab", 0, "ba", 2, -1},
        match_case{"ab*c", 0, "abbbc", 5, 0}, match_case{"(ab|c)d", 0, "abd", 3, 0},
        match_case{"a(b|cd)e", 0, "acde", 4, 0}, match_case{"^x", 0, "xax", 1, 0},
        match_case{"^x", 0, "xax", 3, -1}, match_case{"^x", 0, "xx", 2, -1},
        match_case{"x$", 0, "bax", 3, 2}, match_case{"x$", 0, "xbx", 1, -1},
        match_case{"^x*$", 0, "xxx", 3, 0}, match_case{"^", 0, "ba", 0, 0},
        match_case{"^", 0, "ba", 2, -1}, match_case{"$", 0, "ba", 2, 2},
        match_case{"$", 0, "ba", 1, -1}, match_case{"", 0, "ba", 1, 1},
        match_case{"ab+", 0, "xabbb", 5, 1}, match_case{"a", 0, "a", 5, -1}));

// One compiled pattern serves 16 starts in turn, so later calls work with state sets left in its
// cache by earlier ones; a result must not depend on which starts came before.
TEST_F(regex_test, every_start_reuses_the_remembered_steps) {
  const auto re = compile("[a-z]+_[0-9]");
  ASSERT_NE(re, nullptr);
  const std::string text = "int foo_1 = bar_22 + baz_;";
  // Starts 4 to 6 lie in "foo" and end at 9, after "_1"; start 7 is the '_', which '[a-z]+'
  // refuses. From 12 to 14 the match ends at 17, inside "bar_22", because the pattern takes a
  // single digit.
  const int expected[] = {-1, -1, -1, -1, 9, 9, 9, -1, -1, -1, -1, -1, 17, 17, 17, -1};
  for (uint16_t start = 0; start < std::size(expected); ++start)
    EXPECT_EQ(regex_match(re.get(), text, start), expected[start]) << "at " << start;
}

struct min_length_case {
  const char* pattern;
  uint16_t length;
};

// A sequence adds its parts, an alternation takes its shorter branch, '*' and '?' count as 0 and
// '+' as one pass: '(ab|cde)(f|gh)' is 2 + 1 = 3. Anchors and a backslash at the pattern's end add
// nothing, so '^a.$' is 2 and '\a\' is 1.
TEST_F(regex_test, minimum_lengths) {
  const min_length_case cases[] = {
      {"", 0},      {"^", 0},       {"$", 0},         {"abc", 3},  {"ab*(c|de)", 2},
      {"a+", 1},    {"(ab)+", 2},   {"(ab)*", 0},     {"a?b", 1},  {"a|bc", 1},
      {"bc|a", 1},  {"[abc]d?", 1}, {".*", 0},        {"^a.$", 2}, {"(ab|cde)(f|gh)", 3},
      {"\\a\\", 1}, {"a++", 1},     {"(a+b+)?c+", 1},
  };
  for (const auto& c : cases) {
    for (int forwards : {1, 0}) {
      const auto re = compile(c.pattern, forwards);
      ASSERT_NE(re, nullptr) << c.pattern;
      EXPECT_EQ(regex_min_length(re.get()), c.length) << c.pattern;
    }
  }
}

struct folding_case {
  const char* pattern;
  regex_node_kind kind;
};

// A run of repetition operators makes one node over the atom.
TEST_F(regex_test, repetition_runs_fold_into_one_node) {
  // Repeating the same operator keeps its kind, but mixing '+' with '?' allows both none and many,
  // which is '*': 'a+?' and 'a?+' both become zero_or_more, and nothing added later narrows that
  // again.
  const folding_case cases[] = {
      {"a*", regex_node_zero_or_more},    {"a**", regex_node_zero_or_more},
      {"a+", regex_node_one_or_more},     {"a++", regex_node_one_or_more},
      {"a?", regex_node_optional},        {"a???", regex_node_optional},
      {"a+?", regex_node_zero_or_more},   {"a?+", regex_node_zero_or_more},
      {"a?*+", regex_node_zero_or_more},  {"a++?+", regex_node_zero_or_more},
      {"(a)*+", regex_node_zero_or_more},
  };
  for (const auto& c : cases) {
    const regex_parse_result parsed = regex_parse(c.pattern);
    ASSERT_EQ(parsed.error, 0) << c.pattern;
    ASSERT_NE(parsed.tree, nullptr) << c.pattern;
    EXPECT_EQ(parsed.tree->kind, c.kind) << c.pattern;
    ASSERT_NE(parsed.tree->first, nullptr) << c.pattern;
    // The child must be the atom itself; another repetition node here would mean the run was
    // nested, not folded.
    EXPECT_EQ(parsed.tree->first->kind, c.pattern[0] == '(' ? regex_node_group : regex_node_literal)
        << c.pattern;
  }
}

TEST_F(regex_test, escaped_operators_do_not_repeat) {
  const regex_parse_result parsed = regex_parse("a\\*");
  ASSERT_NE(parsed.tree, nullptr);
  EXPECT_EQ(parsed.tree->kind, regex_node_concatenation);
}

// A text without the bytes every match holds is passed over whole; where
// nothing is known of them, or case is folded, every text may hold a match.
TEST_F(regex_test, a_text_lacking_what_every_match_holds_cannot_match) {
  struct required_case {
    const char* pattern;
    bool ignore_case;
    const char* text;
    // False rules a match out; true only means that the search has to be made, as for 'ab|cd' in
    // "xyz".
    bool may_match;
  };
  // 'abc?d' fails on "acd" for want of "ab". 'x(ab)+y' passes "xab" although the 'y' is missing:
  // the check may let a hopeless text through but must not reject one that matches.
  const required_case cases[] = {
      {"[a-z]+_nowhere[0-9]*", false, "    value_1 = compute(old_name, 1);", false},
      {"[a-z]+_nowhere[0-9]*", false, "is_nowhere", true},
      {"x(ab)+y", false, "xay xby", false},
      {"x(ab)+y", false, "xab", true},
      {"abc?d", false, "abd", true}, // "ab" and "d" are all it needs
      {"abc?d", false, "acd", false},
      {"\\<old\\>", false, "bold", true},
      {"\\<old\\>", false, "od", false},
      {"ab|cd", false, "xyz", true},
      {"[ab]*", false, "", true},
      {"caf\xc3\xa9", false, "cafe", false},
      {"NOWHERE", true, "nowhere", true},
      {"k", true, "\xe2\x84\xaa", true}, // the Kelvin sign folds to k
  };
  for (const required_case& c : cases) {
    uint16_t error = 0;
    regex_options options;
    options.characters = true;
    options.ignore_case = c.ignore_case;
    // The text is judged as a whole, with no position given, so both directions have to agree.
    for (const bool forwards : {true, false}) {
      const regex_ptr re(regex_compile(c.pattern, forwards, error, options));
      ASSERT_NE(re, nullptr) << c.pattern;
      EXPECT_EQ(regex_may_match_within(re.get(), c.text), c.may_match)
          << "'" << c.pattern << "' in '" << c.text << "'" << (forwards ? "" : " backwards");
    }
  }
}

} // namespace
