// Random patterns over a small alphabet, compared with the C library's POSIX
// extended regular expressions on the syntax both share: at every start
// position the longest match must end where the longest prefix of the rest of
// the text that the library matches as a whole ends.
#include <regex.h>

#include <random>
#include <string>
#include <vector>

#include "regex/regex_record.h"
#include "regex_fixture.h"

namespace {

class posix_whole_match {
public:
  explicit posix_whole_match(const std::string& body) {
    const std::string anchored = "^(" + body + ")$";
    ok_ = regcomp(&compiled_, anchored.c_str(), REG_EXTENDED | REG_NOSUB) == 0;
  }
  ~posix_whole_match() {
    if (ok_) regfree(&compiled_);
  }
  posix_whole_match(const posix_whole_match&) = delete;
  posix_whole_match& operator=(const posix_whole_match&) = delete;

  bool ok() const { return ok_; }
  bool matches(const std::string& text) const {
    return regexec(&compiled_, text.c_str(), 0, nullptr, 0) == 0;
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

class pattern_generator {
public:
  explicit pattern_generator(uint32_t seed) : random_(seed) {}

  random_pattern next() {
    random_pattern p;
    p.body = alternation(0);
    p.anchored_at_start = chance(6);
    p.anchored_at_end = chance(6);
    return p;
  }

  std::string text(size_t longest, size_t letters = 3) {
    std::string t(pick(longest + 1), 'a');
    for (char& c : t) c = static_cast<char>('a' + pick(letters));
    return t;
  }

private:
  std::mt19937 random_;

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
    static const char* const operators[] = {"*", "+", "?", "**", "+?", "?*", "*+", "??", "++"};
    std::string s = atom(depth);
    if (chance(3)) s += operators[pick(std::size(operators))];
    return s;
  }

  std::string atom(int depth) {
    static const char* const atoms[] = {"a",    "b",     "c",     ".",  "[ab]",
                                        "[^a]", "[a-b]", "[^bc]", "\\a"};
    if (depth < 3 && chance(5)) return "(" + alternation(depth + 1) + ")";
    return atoms[pick(std::size(atoms))];
  }
};

// The end of the longest match at each start of `text` that the library
// finds, applying the anchors of the pattern (already turned round when the
// text is a reversed line).
std::vector<int> expected_ends(const posix_whole_match& posix, const std::string& text,
                               bool tied_to_start, bool tied_to_end, bool reversed_text) {
  std::vector<int> ends;
  for (size_t start = 0; start <= text.size(); ++start) {
    int end = -1;
    if (!tied_to_start || start == 0) {
      for (size_t length = text.size() - start + 1; length-- > 0 && end < 0;) {
        if (tied_to_end && start + length != text.size()) continue;
        std::string piece = text.substr(start, length);
        if (reversed_text) piece = reversed(piece);
        if (posix.matches(piece)) end = static_cast<int>(start + length);
      }
    }
    ends.push_back(end);
  }
  return ends;
}

std::vector<int> actual_ends(const regex* re, const std::string& text) {
  std::vector<int> ends;
  for (size_t start = 0; start <= text.size(); ++start)
    ends.push_back(regex_match(re, text, start));
  return ends;
}

// The times the forwards expression's remembered sets were all forgotten.
uint32_t compare_on_texts(const random_pattern& p, const std::vector<std::string>& texts) {
  const posix_whole_match posix(p.body);
  EXPECT_TRUE(posix.ok()) << p.body;
  uint16_t error = 0;
  const regex_ptr forwards(regex_compile(p.text(), 1, error));
  const regex_ptr backwards(regex_compile(p.text(), 0, error));
  EXPECT_NE(forwards, nullptr) << p.text();
  EXPECT_NE(backwards, nullptr) << p.text();
  if (!posix.ok() || !forwards || !backwards) return 0;
  for (const std::string& text : texts) {
    EXPECT_EQ(actual_ends(forwards.get(), text),
              expected_ends(posix, text, p.anchored_at_start, p.anchored_at_end, false))
        << "'" << p.text() << "' forwards on '" << text << "'";
    const std::string line_reversed = reversed(text);
    EXPECT_EQ(actual_ends(backwards.get(), line_reversed),
              expected_ends(posix, line_reversed, p.anchored_at_end, p.anchored_at_start, true))
        << "'" << p.text() << "' backwards on reversed '" << line_reversed << "'";
  }
  return forwards->cache.resets;
}

TEST_F(regex_test, agrees_with_the_c_library_on_random_patterns) {
  pattern_generator generate(20240611);
  for (int round = 0; round < 400; ++round) {
    const random_pattern p = generate.next();
    std::vector<std::string> texts = {""};
    for (int i = 0; i < 6; ++i) texts.push_back(generate.text(7));
    compare_on_texts(p, texts);
    if (HasFailure()) return; // one pattern's report is enough to go on
  }
}

// Patterns whose state sets outnumber what the matcher remembers, over long
// texts, so remembered steps are forgotten and found again mid-match.
TEST_F(regex_test, agrees_with_the_c_library_when_many_state_sets_occur) {
  pattern_generator generate(7);
  const random_pattern patterns[] = {
      {"(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)", false, false},
      {"(a|b)*a......", false, true},
      {"(a|b)*b.......", true, false},
  };
  for (const random_pattern& p : patterns) {
    std::vector<std::string> texts = {std::string(60, 'a') + std::string(60, 'b')};
    for (int i = 0; i < 8; ++i) texts.push_back(generate.text(120, 2));
    EXPECT_GT(compare_on_texts(p, texts), 0u) << "'" << p.text() << "' never filled the memory";
  }
}

} // namespace
