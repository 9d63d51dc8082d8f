/*
 * Scans a text by index and builds texts by appending. Each scanner returns where it stopped, so
 * calls chain: skip_blanks finds the start that read_word needs.
 */
#include "base/text_scan.h"

std::size_t skip_blanks(std::string_view text, std::size_t position) {
  while (position < text.size() && is_white_space(uint8_t(text[position]))) ++position;
  return position;
}

// Starting on white space gives an empty word and the same position, so a loop must skip blanks
// first.
std::size_t read_word(std::string_view text, std::size_t position, std::string& word) {
  std::size_t end = position;
  while (end < text.size() && !is_white_space(uint8_t(text[end]))) ++end;
  word.assign(text.substr(position, end - position));
  return end;
}

std::size_t read_number(std::string_view text, std::size_t position, uint64_t& value) {
  value = 0;
  for (; position < text.size() && is_decimal_digit(uint8_t(text[position])); ++position) {
    const uint64_t digit = uint64_t(text[position] - '0');
    // Tests before multiplying: after 1844674407370955161 a digit 5 gives exactly UINT64_MAX,
    // while a 6 sticks there, and further digits are still consumed.
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
  }
  return position;
}

// On failure out keeps what was read before the text ended.
std::optional<std::size_t> read_quoted_string(std::string_view text, std::size_t position,
                                              std::string& out) {
  out.clear();
  if (position >= text.size() || text[position] != '"') return std::nullopt;
  ++position;
  // The runs between escapes are taken whole.
  while (true) {
    std::size_t stop = position;
    while (stop < text.size() && text[stop] != '"' && text[stop] != '\\') ++stop;
    out.append(text.substr(position, stop - position));
    if (stop == text.size()) return std::nullopt;
    if (text[stop] == '"') return stop + 1;
    if (stop + 1 == text.size()) return std::nullopt;
    // The character is taken as it stands: \n gives the letter n, not a line end.
    out.push_back(text[stop + 1]);
    position = stop + 2;
  }
}

std::size_t append_text(std::string& out, std::string_view text) {
  out.append(text);
  return out.size();
}

std::size_t append_decimal(std::string& out, uint64_t value) {
  // UINT64_MAX has 20 digits. They come out lowest first, hence the reversed copy.
  char digits[20];
  int count = 0;
  do {
    digits[count++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out.push_back(digits[--count]);
  return out.size();
}
