#pragma once
// Screen columns taken by a character drawn at a display column: a tab reaches
// the next multiple of 8 whatever the language's tab size; any other character
// takes its own columns (base/utf8.h: 1, or 2 for a wide one in UTF-8 mode).
#include <cstdint>
#include <string_view>

#include "base/utf8.h"

constexpr uint16_t tab_stop = 8;

inline uint16_t display_width(uint8_t character, uint64_t column) {
  return character == '\t' ? uint16_t(tab_stop - column % tab_stop) : 1;
}

inline uint16_t display_width(const text_character& character, uint64_t column) {
  if (character.code == '\t' && !character.decoded) return uint16_t(tab_stop - column % tab_stop);
  return character_columns(character);
}

// The character that starts at the byte position of the text.
inline uint16_t display_width_at(std::string_view text, std::size_t position, uint64_t column) {
  return display_width(character_at(text, position), column);
}
