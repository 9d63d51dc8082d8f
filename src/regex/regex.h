#pragma once
// Extended regular expressions: compiled forwards, or backwards to find the
// match that ends at a position; a match is asked for at one position and
// answers the other end of the longest match there.
//
// An expression matches bytes (every code 0 to 255 an ordinary character, NUL
// included) or, compiled to match characters, UTF-8 characters: "." and
// bracket expressions then match one whole character (a well-formed sequence,
// or a stray byte as itself), ranges run by code point, and no match splits
// a character. The end of a text is the end of its view.
#include <cstdint>
#include <memory>
#include <string_view>

struct regex;

constexpr int regex_message_count = 13;
// regex_messages[regex_error] is the text of a failure; entry 0 is empty.
extern const char* const regex_messages[regex_message_count];

struct regex_options {
  bool characters = false;  // UTF-8 characters, else bytes
  bool ignore_case = false; // characters: Unicode simple case folding; bytes: A to Z
  // With white space, the characters that end a word for "\<" and "\>";
  // every other character belongs to a word.
  std::string_view word_separators;
};

// forwards is true, or false for an expression that finds matches by their end.
// nullptr on failure, with error set to the failure's code (left alone on
// success); running out of memory (std::bad_alloc included) is failure 1
// "out of memory" with all partial work freed.
regex* regex_compile(std::string_view pattern, bool forwards, uint16_t& error,
                     const regex_options& options = {});
uint16_t regex_min_length(const regex* re);
// Forwards: the end of the longest match that begins exactly at the position.
// Backwards: the start of the longest match that ends exactly there. -1 when
// there is none (also when the position lies beyond the text). The position
// must be on a character boundary. Never allocates.
int64_t regex_match(const regex* re, std::string_view text, std::size_t position);
void regex_free(regex* re); // nullptr is allowed

// Whether a match could lie within the text: false when the text lacks bytes
// that every match holds, so that no position in it need be tried. The
// characters a match takes lie within it; those around it (which word starts
// and ends look at) need not.
bool regex_may_match_within(const regex* re, std::string_view text);

// What each group of a match took, for groups 0 (the whole match) to 9:
// start and end in the text, or -1 for a group that took no part. The match
// from start to end must be one regex_match found (in either direction);
// groups follow the POSIX rules for sub-expressions within it, as the C
// library's regexec reports them.
struct regex_group {
  int64_t start = -1;
  int64_t end = -1;
};
constexpr int regex_group_count = 10;
struct regex_groups {
  regex_group group[regex_group_count];
};
regex_groups regex_match_groups(const regex* re, std::string_view text, std::size_t start,
                                std::size_t end);

struct regex_deleter {
  void operator()(regex* re) const { regex_free(re); }
};
using regex_ptr = std::unique_ptr<regex, regex_deleter>;
