#pragma once
// Extended regular expressions: compiled forwards, or backwards to run over a
// reversed copy of a line; a match is asked for at one start position and
// answers the end of the longest match there.
#include <cstdint>
#include <memory>
#include <string_view>

struct regex;

constexpr int regex_message_count = 13;
extern const char* const regex_messages[regex_message_count];

struct regex_state {
  uint16_t regex_error = 0; // last compilation failure's code
};

// nullptr on failure, with regex_error set. Throws std::bad_alloc when memory runs out.
regex* regex_compile(std::string_view pattern, int forwards);
uint16_t regex_min_length(const regex* re);
int regex_match(const regex* re, std::string_view text, uint16_t start); // end of longest match or -1
void regex_free(regex* re);

struct regex_deleter {
  void operator()(regex* re) const { regex_free(re); }
};
using regex_ptr = std::unique_ptr<regex, regex_deleter>;
