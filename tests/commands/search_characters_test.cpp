// Searching UTF-8 text as characters: "." and classes take whole characters,
// case is folded the Unicode way, the dialect's intervals, named classes and
// word ends, and replacements with groups; under LANG=C bytes, as ever.
#include <gtest/gtest.h>

#include <string>

#include "commands/editing_fixture.h"
#include "text/buffer.h"

namespace {

class search_characters : public editing_test {
protected:
  void restart(bool utf8) {
    editing_test::restart();
    ed().base.utf8_mode = utf8;
  }
};

// A text as an action's quoted argument: backslashes and quotes escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

struct character_case {
  const char* line;
  const char* pattern;
  bool regular_expression;
  bool case_sensitive;
  bool utf8;
  int start, end; // the match in bytes; start -1: "not found"
  // Backwards from the line's end, when the match found there differs.
  int back_start = -2, back_end = -2;
};

// \xCF\x8C is omicron with tonos, \xC3\xA9 e acute, \xC3\xAF i diaeresis.
// clang-format off
const character_case character_cases[] = {
    {"xa\xCF\x8C end", "a.", true, true, true, 1, 4},
    {"xa\xCF\x8C end", "a.", true, true, false, 1, 3},
    {"s\xC3\xA9", "s.$", true, true, true, 0, 3},
    {"s\xC3\xA9", "s.$", true, true, false, -1, -1},
    {"s\xC3\xA9", "s[^x]", true, true, true, 0, 3},
    {"s\xC3\xA9", "s[^x]", true, true, false, 0, 2},
    {"xa\xCF\x8C end", "a.?", true, true, true, 1, 4},
    {"na\xC3\xAFve", "na.ve", true, true, true, 0, 6},
    {"na\xC3\xAFve", "na.ve", true, true, false, -1, -1},
    {"na\xC3\xAFve", "na..ve", true, true, false, 0, 6},
    {"na\xC3\xAFve", "na[\xC3\xA0-\xC3\xBF]ve", true, true, true, 0, 6},
    {"na\xC3\xAFve", "na[^\xC3\xA0-\xC3\xBF]ve", true, true, true, -1, -1},
    // Unicode case folding, plain and regular expression; A to Z only under LANG=C.
    {"caf\xC3\xA9 na\xC3\xAFve \xCE\xB1\xCE\xB2\xCE\xB3 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
     "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2", false, false, true, 20, 32},
    {"caf\xC3\xA9 na\xC3\xAFve \xCE\xB1\xCE\xB2\xCE\xB3", "CAF\xC3\x89", false, false, true, 0, 5},
    {"caf\xC3\xA9 na\xC3\xAFve \xCE\xB1\xCE\xB2\xCE\xB3", "CAF\xC3\x89", true, false, true, 0, 5},
    {"caf\xC3\xA9 na\xC3\xAFve \xCE\xB1\xCE\xB2\xCE\xB3", "\xCE\x91\xCE\x92\xCE\x93", false, false, true, 13, 19},
    {"caf\xC3\xA9 na\xC3\xAFve \xCE\xB1\xCE\xB2\xCE\xB3", "[\xCE\x91-\xCE\x93]+", true, false, true, 13, 19},
    {"caf\xC3\xA9 na\xC3\xAFve \xCE\xB1\xCE\xB2\xCE\xB3", "CAF\xC3\x89", false, false, false, -1, -1},
    {"caf\xC3\xA9 na\xC3\xAFve \xCE\xB1\xCE\xB2\xCE\xB3", "CAF\xC3\x89", false, true, true, -1, -1},
    {"\xCF\x83\xCE\xB1\xCF\x82", "\xCE\xA3\xCE\x91\xCE\xA3", false, false, true, 0, 6}, // final sigma
    {"\xCF\x83\xCE\xB1\xCF\x82", "\xCE\xA3\xCE\x91\xCE\xA3", true, false, true, 0, 6},
    {"x\xE2\x84\xAAy", "K", false, false, true, 1, 4}, // the Kelvin sign folds to k
    {"x\xE2\x84\xAAy", "[k]y", true, false, true, 1, 5},
    // The new dialect.
    {"xy xxy xxxy", "x{2}y", true, true, true, 3, 6, 8, 11},
    {"xy xxy xxxy", "x{2,}y", true, true, true, 3, 6, 7, 11},
    {"xy xxy xxxy", "x{1,2}y", true, true, true, 0, 2, 8, 11},
    {"ab{2}{2}", "b{2}{2}", true, true, false, -1, -1},
    {"a{2}", "a{2}", true, true, true, -1, -1},
    {"a{2", "a{2", true, true, true, 0, 3},
    {"x{,2}", "x{,2}", true, true, true, 0, 5},
    {"12 \xC3\xA9\xCE\xBB" "3", "[[:alpha:]]+", true, true, true, 3, 7},
    {"12 \xC3\xA9\xCE\xBB" "3", "[[:alpha:]]+", true, true, false, -1, -1},
    {"ab 12", "[[:digit:][:space:]]+", true, true, true, 2, 5},
    {"a word words sword", "\\<word\\>", true, true, true, 2, 6},
    {"a word words sword", "\\<word", true, true, true, 2, 6, 7, 11},
    {"words sword", "word\\>", true, true, true, 7, 11},
    {"\xC3\xA9t\xC3\xA9 \xC3\xA9", "\\<\xC3\xA9\\>", true, true, true, 6, 8},
};
// clang-format on

// Each case forwards from the line's start and backwards from its end; the
// cursor stops after the match forwards and at its start backwards.
TEST_F(search_characters, patterns_on_utf8_lines) {
  for (const character_case& c : character_cases) {
    for (const bool forwards : {true, false}) {
      restart(c.utf8);
      load({c.line});
      if (!forwards) place(0, uint16_t(std::string_view(c.line).size()));
      const std::string action = "search_for " + quoted(c.pattern) + " " +
                                 (c.case_sensitive ? "yes " : "no ") +
                                 (c.regular_expression ? "yes" : "no") + " never never " +
                                 (forwards ? "yes" : "no") + " 1 no";
      const std::string what = std::string(c.pattern) + " on " + c.line +
                               (forwards ? " forwards" : " backwards") +
                               (c.utf8 ? "" : " under LANG=C");
      if (c.start < 0) {
        EXPECT_FALSE(run(action)) << what;
        EXPECT_EQ(message(), "not found") << what;
        continue;
      }
      ASSERT_TRUE(run(action)) << what << ": " << message();
      const int start = !forwards && c.back_start != -2 ? c.back_start : c.start;
      const int end = !forwards && c.back_end != -2 ? c.back_end : c.end;
      EXPECT_EQ(cur().cursor_column, forwards ? end : start) << what;
    }
  }
}

struct replace_case {
  const char* line;
  const char* pattern;
  const char* by;
  bool regular_expression;
  const char* result;
};

TEST_F(search_characters, replacements_take_groups) {
  // clang-format off
  const replace_case cases[] = {
      {"a=b", "([a-z]+)=([a-z]+)", "\\2=\\1", true, "b=a"},
      {"key=value x=y", "([a-z]+)=([a-z]+)", "\\2:\\1", true, "value:key y:x"},
      {"ab", "a(x)?b", "[\\1]", true, "[]"},
      {"ab", "ab", "<\\0>", true, "<ab>"},
      {"ab", "ab", "\\\\", true, "\\"},
      {"ab", "ab", "\\n\\", true, "\\n\\"},
      {"ab", "ab", "\\1", false, "\\1"},
      {"\xC3\xA9t\xC3\xA9", "(.)t(.)", "\\2t\\1", true, "\xC3\xA9t\xC3\xA9"},
      {"caf\xC3\xA9", "(caf)(.)", "\\2\\1", true, "\xC3\xA9" "caf"},
      {"aaa", "(a)*", "\\1", true, "a"},
  };
  // clang-format on
  for (const replace_case& c : cases) {
    for (const bool forwards : {true, false}) {
      restart(true);
      load({c.line});
      if (!forwards) place(0, uint16_t(std::string_view(c.line).size()));
      const std::string action = "search_replace " + quoted(c.pattern) + " " + quoted(c.by) +
                                 " yes " + (c.regular_expression ? "yes" : "no") +
                                 " never never " + (forwards ? "yes" : "no") + " 0 no";
      ASSERT_TRUE(run(action)) << c.pattern << ": " << message();
      EXPECT_EQ(cur().first->text(), c.result)
          << c.pattern << " by " << c.by << (forwards ? " forwards" : " backwards");
    }
  }
}

// Words end at white space and at the language's word separators.
TEST_F(search_characters, word_ends_follow_the_language) {
  for (const char* separators : {"", ",\xC2\xB7"}) {
    restart(true);
    current_language().word_separators = separators;
    load({"word,word\xC2\xB7"});
    const bool separated = *separators != 0;
    EXPECT_EQ(run("search_for " + quoted("\\<word\\>") + " yes yes never never yes 0 no"),
              separated)
        << separators;
    EXPECT_EQ(message(), separated ? "2 matches" : "not found");
  }
}

// An empty match steps on by a whole character, so every boundary is met once.
TEST_F(search_characters, empty_matches_step_by_characters) {
  for (const bool forwards : {true, false}) {
    restart(true);
    load({"\xC3\xA9\xE4\xB8\xAD"});
    if (!forwards) place(0, 5);
    ASSERT_TRUE(run(std::string("search_replace \"x*\" \"-\" yes yes never never ") +
                    (forwards ? "yes" : "no") + " 0 no"));
    EXPECT_EQ(cur().first->text(), "-\xC3\xA9-\xE4\xB8\xAD-") << forwards;
    EXPECT_EQ(message(), "3 matches");
  }
}

} // namespace
