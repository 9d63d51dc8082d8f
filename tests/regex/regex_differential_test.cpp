// Random patterns compared with the C library's POSIX extended regular
// expressions on the syntax both share, matching bytes in the C locale and
// characters in a UTF-8 locale. At every start the longest match must end
// where the library's longest match from there ends, at every end the
// longest match backwards must start where the library finds the earliest
// start of a whole match, and the groups of each match must be those the
// library reports.
#include <locale.h>
#include <regex.h>

#include <random>
#include <string>
#include <vector>

#include "regex/regex_record.h"
#include "regex_fixture.h"

namespace {

// Makes the locale current for this thread as long as it lives.
class thread_locale {
public:
  explicit thread_locale(const char* name) : locale_(newlocale(LC_ALL_MASK, name, locale_t(0))) {
    if (locale_) previous_ = uselocale(locale_);
  }
  ~thread_locale() {
    if (!locale_) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  thread_locale(const thread_locale&) = delete;
  thread_locale& operator=(const thread_locale&) = delete;
  bool ok() const { return locale_ != locale_t(0); }

private:
  locale_t locale_;
  locale_t previous_ = locale_t(0);
};

class posix_regex {
public:
  posix_regex(const std::string& pattern, int flags) {
    ok_ = regcomp(&compiled_, pattern.c_str(), REG_EXTENDED | flags) == 0;
  }
  ~posix_regex() {
    if (ok_) regfree(&compiled_);
  }
  posix_regex(const posix_regex&) = delete;
  posix_regex& operator=(const posix_regex&) = delete;
  bool ok() const { return ok_; }
  bool matches(const std::string& text) const {
    return regexec(&compiled_, text.c_str(), 0, nullptr, 0) == 0;
  }
  // The leftmost-longest match in text from `from` on, with its groups.
  bool search(const std::string& text, std::size_t from, std::vector<regmatch_t>& groups) const {
    groups.assign(regex_group_count, regmatch_t{-1, -1});
    groups[0].rm_so = regoff_t(from);
    groups[0].rm_eo = regoff_t(text.size());
    return regexec(&compiled_, text.c_str(), groups.size(), groups.data(), REG_STARTEND) == 0;
  }

private:
  regex_t compiled_{};
  bool ok_ = false;
};

struct random_pattern {
  std::string body; // the part both syntaxes read alike
  bool anchored_at_start = false;
  bool anchored_at_end = false;
  std::string text() const {
    return (anchored_at_start ? "^" : "") + body + (anchored_at_end ? "$" : "");
  }
};

struct alphabet {
  std::vector<std::string> letters;   // what texts are made of
  std::vector<std::string> atoms;     // single atoms of patterns
  bool characters = false;
};

const alphabet byte_alphabet = {
    {"a", "b", "c"},
    {"a", "b", "c", ".", "[ab]", "[^a]", "[a-b]", "[^bc]", "\\a", "[[:alpha:]]", "[^[:lower:]b]"},
    false};

// Letters of one, two, three and four bytes. (The library's UTF-8 locale
// refuses ranges with other than ASCII ends; ranges by code point are
// checked on their own.)
const alphabet character_alphabet = {
    {"a", "\xc3\xa9", "\xcf\x8c", "\xe4\xb8\xad", "\xf0\x9f\x98\x80"},
    {"a", "\xc3\xa9", "\xcf\x8c", "\xe4\xb8\xad", ".", "[a\xcf\x8c]", "[^a]", "[^\xc3\xa9" "a]",
     "[\xf0\x9f\x98\x80\xe4\xb8\xad]", "[^\xf0\x9f\x98\x80]", "[[:alpha:]]", "[^[:alpha:]]",
     "[a-c\xc3\xa9]"},
    true};

class pattern_generator {
public:
  pattern_generator(uint32_t seed, const alphabet& letters, bool stacked_operators)
      : random_(seed), alphabet_(letters), stacked_(stacked_operators) {}

  random_pattern next() {
    random_pattern p;
    p.body = alternation(0);
    p.anchored_at_start = chance(6);
    p.anchored_at_end = chance(6);
    return p;
  }

  std::string text(size_t longest) {
    std::string t;
    for (size_t n = pick(longest + 1); n > 0; --n) t += alphabet_.letters[pick(alphabet_.letters.size())];
    return t;
  }

private:
  std::mt19937 random_;
  const alphabet& alphabet_;
  bool stacked_;

  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  bool chance(size_t one_in) { return pick(one_in) == 0; }

  std::string alternation(int depth) {
    std::string s = concatenation(depth);
    while (chance(4)) s += "|" + concatenation(depth);
    return s;
  }

  std::string concatenation(int depth) {
    std::string s = repetition(depth);
    while (chance(2)) s += repetition(depth);
    return s;
  }

  std::string repetition(int depth) {
    static const char* const single[] = {"*", "+", "?", "{2}", "{0,1}", "{1,}", "{0,2}", "{2,3}", "{0}"};
    static const char* const stacked[] = {"**", "+?", "?*", "*+", "??", "++"};
    std::string s = atom(depth);
    if (chance(3)) {
      if (stacked_ && chance(3))
        s += stacked[pick(std::size(stacked))];
      else
        s += single[pick(std::size(single))];
    }
    return s;
  }

  std::string atom(int depth) {
    if (depth < 3 && chance(5)) return "(" + alternation(depth + 1) + ")";
    return alphabet_.atoms[pick(alphabet_.atoms.size())];
  }
};

regex_ptr compile_as(const random_pattern& p, int forwards, bool characters) {
  uint16_t error = 0;
  regex_options options;
  options.characters = characters;
  return regex_ptr(regex_compile(p.text(), forwards, error, options));
}

// The character boundaries of a text of well-formed characters.
std::vector<size_t> boundaries(const std::string& text, bool characters) {
  std::vector<size_t> at;
  for (size_t i = 0; i <= text.size(); ++i)
    if (!characters || i == text.size() || (uint8_t(text[i]) & 0xC0) != 0x80) at.push_back(i);
  return at;
}

// Whether a repetition's operand can match the empty string somewhere in the
// tree. There the library's choice of groups follows its own automaton's
// order rather than a rule that could be stated, and groups are not compared.
bool repeats_an_empty_match(const regex_node* node) {
  if (!node) return false;
  const bool repetition = node->kind == regex_node_zero_or_more ||
                          node->kind == regex_node_one_or_more ||
                          node->kind == regex_node_optional;
  if (repetition && regex_tree_min_length(node->first.get()) == 0) return true;
  return repeats_an_empty_match(node->first.get()) || repeats_an_empty_match(node->second.get());
}

struct comparison {
  const random_pattern& p;
  bool characters;
  const posix_regex& whole;  // the pattern's body tied to both ends
  const posix_regex& search; // the pattern itself, with its groups
};

void compare_forwards(const comparison& c, const regex* re, const std::string& text) {
  std::vector<regmatch_t> groups;
  for (const size_t start : boundaries(text, c.characters)) {
    const int64_t end = regex_match(re, text, start);
    int64_t expected = -1;
    if (!c.p.anchored_at_start || start == 0) {
      for (const size_t e : boundaries(text, c.characters))
        if (e >= start && (!c.p.anchored_at_end || e == text.size()) &&
            c.whole.matches(text.substr(start, e - start)))
          expected = int64_t(e);
    }
    ASSERT_EQ(end, expected) << "'" << c.p.text() << "' forwards on '" << text << "' at " << start;
    if (end >= 0) {
      const std::string_view matched = std::string_view(text).substr(start, size_t(end) - start);
      ASSERT_TRUE(regex_may_match_within(re, matched))
          << "'" << c.p.text() << "' holds bytes its match '" << matched << "' lacks";
    }
    // With an anchor the library builds its automaton in another order and
    // may prefer other paths for the groups; anchored patterns are compared
    // on their matches alone.
    if (end < 0 || c.p.anchored_at_start || c.p.anchored_at_end ||
        repeats_an_empty_match(re->tree.get()))
      continue;
    // The library's leftmost match from here starts here, since one does.
    ASSERT_TRUE(c.search.search(text, start, groups));
    const regex_groups found = regex_match_groups(re, text, start, size_t(end));
    for (int g = 0; g < regex_group_count; ++g)
      ASSERT_TRUE(found.group[g].start == groups[size_t(g)].rm_so &&
                  found.group[g].end == groups[size_t(g)].rm_eo)
          << "'" << c.p.text() << "' on '" << text << "' at " << start << ": group " << g << " is "
          << found.group[g].start << "-" << found.group[g].end << ", the library says "
          << groups[size_t(g)].rm_so << "-" << groups[size_t(g)].rm_eo;
  }
}

void compare_backwards(const comparison& c, const regex* re, const std::string& text) {
  for (const size_t end : boundaries(text, c.characters)) {
    const int64_t start = regex_match(re, text, end);
    int64_t expected = -1;
    if (!c.p.anchored_at_end || end == text.size()) {
      for (const size_t s : boundaries(text, c.characters))
        if (s <= end && (!c.p.anchored_at_start || s == 0) && expected < 0 &&
            c.whole.matches(text.substr(s, end - s)))
          expected = int64_t(s);
    }
    ASSERT_EQ(start, expected) << "'" << c.p.text() << "' backwards on '" << text << "' at "
                               << end;
    if (start >= 0) {
      const std::string_view matched =
          std::string_view(text).substr(size_t(start), end - size_t(start));
      ASSERT_TRUE(regex_may_match_within(re, matched))
          << "'" << c.p.text() << "' backwards holds bytes its match '" << matched << "' lacks";
    }
  }
}

// The times the forwards expression's remembered sets were all forgotten.
uint32_t compare_on_texts(const random_pattern& p, const std::vector<std::string>& texts,
                          bool characters) {
  const posix_regex whole("^(" + p.body + ")$", REG_NOSUB);
  // One group more at the front would renumber the pattern's: the pattern
  // is searched as it is.
  const posix_regex search(p.text(), 0);
  EXPECT_TRUE(whole.ok() && search.ok()) << p.body;
  const regex_ptr forwards = compile_as(p, 1, characters);
  const regex_ptr backwards = compile_as(p, 0, characters);
  EXPECT_NE(forwards, nullptr) << p.text();
  EXPECT_NE(backwards, nullptr) << p.text();
  if (!whole.ok() || !search.ok() || !forwards || !backwards) return 0;
  const comparison c{p, characters, whole, search};
  for (const std::string& text : texts) {
    compare_forwards(c, forwards.get(), text);
    compare_backwards(c, backwards.get(), text);
    if (::testing::Test::HasFailure()) break;
  }
  return forwards->cache.resets;
}

void compare_random_patterns(uint32_t seed, const alphabet& letters, bool stacked, int rounds) {
  pattern_generator generate(seed, letters, stacked);
  for (int round = 0; round < rounds; ++round) {
    const random_pattern p = generate.next();
    std::vector<std::string> texts = {""};
    for (int i = 0; i < 6; ++i) texts.push_back(generate.text(7));
    compare_on_texts(p, texts, letters.characters);
    if (::testing::Test::HasFailure()) return; // one pattern's report is enough to go on
  }
}

TEST_F(regex_test, agrees_with_the_c_library_on_bytes) {
  const thread_locale c_locale("C");
  ASSERT_TRUE(c_locale.ok());
  compare_random_patterns(20240611, byte_alphabet, true, 1500);
}

TEST_F(regex_test, agrees_with_the_c_library_on_utf8_characters) {
  const thread_locale utf8("C.UTF-8");
  if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  compare_random_patterns(20261221, character_alphabet, true, 1500);
}

// Patterns whose state sets outnumber what the matcher remembers, over long
// texts, so remembered steps are forgotten and found again mid-match.
TEST_F(regex_test, agrees_with_the_c_library_when_many_state_sets_occur) {
  const thread_locale c_locale("C");
  const alphabet two_letters = {{"a", "b"}, {"a"}, false};
  pattern_generator generate(7, two_letters, false);
  const random_pattern patterns[] = {
      {"(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)", false, false},
      {"(a|b)*a......", false, true},
      {"(a|b)*b.......", true, false},
      {"(a|b)*a(a|b){6}", false, false},
  };
  for (const random_pattern& p : patterns) {
    std::vector<std::string> texts = {std::string(60, 'a') + std::string(60, 'b')};
    for (int i = 0; i < 8; ++i) texts.push_back(generate.text(120));
    EXPECT_GT(compare_on_texts(p, texts, false), 0u) << "'" << p.text() << "' never filled the memory";
  }
}

} // namespace
