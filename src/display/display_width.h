#pragma once
// Screen columns taken by a character drawn at a display column: a tab reaches
// the next multiple of 8 whatever the language's tab size; anything else is 1.
#include <cstdint>

constexpr uint16_t tab_stop = 8;

inline uint16_t display_width(uint8_t character, uint16_t column) {
  return character == '\t' ? uint16_t(tab_stop - column % tab_stop) : 1;
}
