#pragma once
// Scanning and building texts: the helpers the action interpreter, the prompts
// and the messages share. Positions are indexes into the text. White space and
// digits are those of ASCII; the characters 128 to 255 are neither.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline bool is_white_space(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool is_decimal_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// The first position at or after position that is not white space.
std::size_t skip_blanks(std::string_view text, std::size_t position);
// The run of characters up to the next white space or the end; returns the
// position after it.
std::size_t read_word(std::string_view text, std::size_t position, std::string& word);
// Consecutive decimal digits as a 64-bit value that stays at the largest value
// rather than wrap; no digits give 0. Returns the position after the digits.
std::size_t read_number(std::string_view text, std::size_t position, uint64_t& value);
// A string in double quotes: a backslash makes the next character literal.
// Returns the position after the closing quote, or nothing when the text does
// not start with a quote, ends inside the string or right after a backslash.
std::optional<std::size_t> read_quoted_string(std::string_view text, std::size_t position,
                                              std::string& out);
// Append to out and return its new length.
std::size_t append_text(std::string& out, std::string_view text);
std::size_t append_decimal(std::string& out, uint64_t value); // no leading zeros
