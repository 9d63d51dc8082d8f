#pragma once
// Extended regular expressions: compiled forwards, or backwards to run over a
// reversed copy of a line; a match is asked for at one start position and
// answers the end of the longest match there.
//
// Patterns and texts are byte strings: every code 0 to 255 is an ordinary
// character (NUL included), and the end of a text is the end of its view.
#include <cstdint>
#include <memory>
#include <string_view>

struct regex;

constexpr int regex_message_count = 13;
// regex_messages[regex_error] is the text of a failure; entry 0 is empty.
extern const char* const regex_messages[regex_message_count];

// The editor's record of the last compilation failure, kept until the next one.
struct regex_state {
  uint16_t regex_error = 0;
};

// forwards is true, or false for an expression that matches reversed texts.
// nullptr on failure, with error set to the failure's code (left alone on
// success); running out of memory (std::bad_alloc included) is failure 1
// "out of memory" with all partial work freed.
regex* regex_compile(std::string_view pattern, bool forwards, uint16_t& error);
uint16_t regex_min_length(const regex* re);
// End of the longest match that begins exactly at start, or -1 when none does
// (also when start lies beyond the text). Never allocates.
int regex_match(const regex* re, std::string_view text, uint16_t start);
void regex_free(regex* re); // nullptr is allowed

struct regex_deleter {
  void operator()(regex* re) const { regex_free(re); }
};
using regex_ptr = std::unique_ptr<regex, regex_deleter>;
