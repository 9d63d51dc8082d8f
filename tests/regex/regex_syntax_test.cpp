// Which patterns compile, and the code and message of those refused.
#include <ostream>
#include <string>

#include "regex_fixture.h"

namespace {

struct refused_case {
  std::string pattern;
  uint16_t code;
  const char* message;
};

void PrintTo(const refused_case& c, std::ostream* out) {
  *out << "'" << c.pattern << "'";
}

class regex_syntax : public regex_test, public ::testing::WithParamInterface<refused_case> {};

TEST_P(regex_syntax, refuses_with_code_and_message) {
  const refused_case& c = GetParam();
  EXPECT_EQ(compile(c.pattern), nullptr);
  EXPECT_EQ(last_error(), c.code);
  EXPECT_STREQ(regex_messages[last_error()], c.message);
  EXPECT_EQ(compile(c.pattern, 0), nullptr) << "backwards";
  EXPECT_EQ(last_error(), c.code) << "backwards";
}

// The '$' of 'a|$' is the anchor, being the last character, so the '|' has no right operand and
// the code is 2. An escaped bracket does not close anything: '(a\)' stays an open group and '[a\]'
// an open class. A group that begins with an operator gives 4, as in '(*a)', while '*a' at the
// start of the pattern gives 11.
INSTANTIATE_TEST_SUITE_P(
    errors, regex_syntax,
    ::testing::Values(
        refused_case{"a|", 2, "null or '|' operand"},
        refused_case{"a||b", 2, "null or '|' operand"},
        refused_case{"(a|)", 2, "null or '|' operand"},
        refused_case{"a|*", 2, "null or '|' operand"},
        refused_case{"a|$", 2, "null or '|' operand"}, refused_case{"()", 3, "null sub-expression"},
        refused_case{"a(()b)", 3, "null sub-expression"},
        refused_case{"(a", 4, "unfinished sub-expression"},
        refused_case{"a(", 4, "unfinished sub-expression"},
        refused_case{"((a)", 4, "unfinished sub-expression"},
        refused_case{"(|a)", 4, "unfinished sub-expression"},
        refused_case{"(*a)", 4, "unfinished sub-expression"},
        refused_case{"(a\\)", 4, "unfinished sub-expression"},
        refused_case{"[-a]", 5, "unexpected range specifier '-'"},
        refused_case{"[^-a]", 5, "unexpected range specifier '-'"},
        refused_case{"[a-]", 6, "unfinished range specification"},
        refused_case{"[a-", 6, "unfinished range specification"},
        refused_case{"[a-\\", 6, "unfinished range specification"},
        refused_case{"[a-$", 6, "unfinished range specification"},
        refused_case{"[abc", 7, "unfinished character class"},
        refused_case{"[", 7, "unfinished character class"},
        refused_case{"[^", 7, "unfinished character class"},
        refused_case{"[a\\", 7, "unfinished character class"},
        refused_case{"[a\\]", 7, "unfinished character class"},
        refused_case{"a)", 8, "unexpected ')'"}, refused_case{")", 8, "unexpected ')'"},
        refused_case{"(a))", 8, "unexpected ')'"}, refused_case{"?a", 9, "unexpected '?'"},
        refused_case{"+a", 10, "unexpected '+'"},
        refused_case{"*a", 11, "unexpected closure symbol '*'"},
        refused_case{"^*", 11, "unexpected closure symbol '*'"},
        refused_case{"|a", 12, "unexpected or symbol '|'"},
        refused_case{"^|a", 12, "unexpected or symbol '|'"}));

TEST_F(regex_test, compiles_the_grammar_and_its_ordinary_characters) {
  // clang-format off
  const char* const patterns[] = {
      "", "^", "$", "^$", "a$b", "a^b", "\\$", "a\\", "\\", "[]", "[^]", "[]a]", "a**", "a+?",
      "(a+)+", "((a))", "a|b|c", "[\\]\\-\\^]", "[a-c-e]", "[a---z]", "\\(\\)\\*\\+\\?\\|\\[",
      "}{]", "(a|b)*c[^d]?.+"};
  // clang-format on
  for (const char* pattern : patterns) {
    EXPECT_NE(compile(pattern), nullptr) << pattern;
    EXPECT_NE(compile(pattern, 0), nullptr) << pattern << " backwards";
  }
}

// Success leaves the code alone: "(a" sets 4, "a" keeps it, and "*" replaces it with 11. Whether a
// pattern compiled is therefore told by the returned pointer, not by the code.
TEST_F(regex_test, error_survives_a_later_success) {
  EXPECT_EQ(compile("(a"), nullptr);
  EXPECT_NE(compile("a"), nullptr);
  EXPECT_EQ(last_error(), 4);
  EXPECT_EQ(compile("*"), nullptr);
  EXPECT_EQ(last_error(), 11);
}

// Code 1 is also the answer to a pattern that exceeds a fixed capacity: 500 plain characters fit
// and 501 do not, in either direction.
TEST_F(regex_test, capacity_of_plain_characters) {
  EXPECT_NE(compile(std::string(500, 'a')), nullptr);
  EXPECT_EQ(compile(std::string(501, 'a')), nullptr);
  EXPECT_EQ(last_error(), 1);
  EXPECT_STREQ(regex_messages[1], "out of memory");
  EXPECT_EQ(compile(std::string(501, 'a'), 0), nullptr);
  EXPECT_EQ(last_error(), 1);
}

// An alternation of 68 characters, which a limit of 100 states once refused.
TEST_F(regex_test, a_long_alternation_compiles) {
  const std::string pattern = "alpha|beta|gamma|delta|epsilon|zeta|eta|theta|iota|kappa|lambda|mu|x";
  ASSERT_EQ(pattern.size(), 68u);
  for (int forwards : {1, 0}) {
    const auto re = compile(pattern, forwards);
    ASSERT_NE(re, nullptr);
    // Backwards the match is asked for at its end, so the positions swap: from 6 the answer is 0.
    EXPECT_EQ(regex_match(re.get(), "lambda", forwards ? 0 : 6), forwards ? 6 : 0);
  }
}

// Each alternative of '(x|y|...)*' is reached from every live state, so the
// matching automaton needs (alternatives + 1) x alternatives transitions.
TEST_F(regex_test, capacity_of_matching_transitions) {
  // Bytes from 0x80 up are no operators, and each alternative gets its own; 128 of them reach
  // 0xff, so count cannot go higher.
  const auto starred_alternatives = [](int count) {
    std::string pattern = "(";
    for (int i = 0; i < count; ++i) pattern += std::string(i ? "|" : "") + char(0x80 + i);
    return pattern + ")*";
  };
  // 127 alternatives need 128 x 127 = 16256 transitions, 128 need 129 x 128 = 16512; the limit
  // lies between.
  EXPECT_NE(compile(starred_alternatives(127)), nullptr);
  EXPECT_EQ(compile(starred_alternatives(128)), nullptr);
  EXPECT_EQ(last_error(), 1);
}

std::string repeated(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

struct capacity_case {
  const char* why;
  std::string pattern;
  bool compiles;
};

// Patterns that meet a limit of the automaton: '(a|b)' makes six states; in
// a run of 'a*' every live state reaches every later 'a', so n of them need
// n + n(n+1)/2 transitions.
TEST_F(regex_test, capacity_at_the_automaton_limits) {
  // 170 x 6 = 1020 states and 171 x 6 = 1026; for 'a*', 179 + 179 x 180 / 2 = 16289 transitions
  // and 180 + 180 x 181 / 2 = 16470. Each pair straddles a limit, so a change in how many states
  // or transitions a construct takes can flip a row.
  const capacity_case cases[] = {
      {"1020 states", repeated("(a|b)", 170), true},
      {"1026 states", repeated("(a|b)", 171), false},
      {"16289 transitions", repeated("a*", 179), true},
      {"16470 transitions", repeated("a*", 180), false},
  };
  for (const capacity_case& c : cases) {
    for (int forwards : {1, 0}) {
      // A success does not clear the code, so without this the 1 from a refused case would still
      // be there when a later one compiles.
      forget_last_error();
      const auto re = compile(c.pattern, forwards);
      EXPECT_EQ(re != nullptr, c.compiles) << c.why << " forwards " << forwards;
      EXPECT_EQ(last_error(), c.compiles ? 0 : 1) << c.why << " forwards " << forwards;
    }
  }
}

// A syntax error is reported as such even in a pattern too big to compile.
TEST_F(regex_test, syntax_error_wins_over_capacity) {
  // 600 characters alone would give 1, yet the stray ')' at the very end gives 8: the whole
  // pattern is checked for syntax before its size is reported.
  EXPECT_EQ(compile(std::string(600, 'a') + ")"), nullptr);
  EXPECT_EQ(last_error(), 8);
  EXPECT_EQ(compile(std::string(600, 'a') + "(b|"), nullptr);
  EXPECT_EQ(last_error(), 2);
}

TEST_F(regex_test, huge_patterns_are_refused_without_harm) {
  EXPECT_EQ(compile(std::string(200000, 'a')), nullptr);
  EXPECT_EQ(last_error(), 1);
  // These parentheses are not closed, yet the code is 1 and not 4: with nesting this deep, the
  // size is refused before the missing ')' is reported.
  EXPECT_EQ(compile(std::string(200000, '(')), nullptr);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(compile(std::string(200000, '(') + "a" + std::string(200000, ')')), nullptr);
  EXPECT_EQ(last_error(), 1);
  // The run of stars folds into one repetition over the 'a', so its length does not count towards
  // the capacity.
  const auto stars = compile("a" + std::string(200000, '*'));
  ASSERT_NE(stars, nullptr);
  EXPECT_EQ(regex_match(stars.get(), "aaab", 0), 3);
}

// Groups add nothing to the match, and 500 levels are within the depth allowed.
TEST_F(regex_test, groups_nest_deeply) {
  const auto deep = compile(std::string(500, '(') + "ab" + std::string(500, ')'));
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(regex_match(deep.get(), "abc", 0), 2);
}

} // namespace
