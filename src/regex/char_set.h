#pragma once
// A set of 8-bit character codes: 256 bits in 32 bytes, code k in byte k / 8
// under the mask 0x80 >> (k mod 8).
#include <array>
#include <cstdint>

struct char_set {
  std::array<uint8_t, 32> bits{};
};

constexpr std::array<uint8_t, 8> char_set_masks = {128, 64, 32, 16, 8, 4, 2, 1};

inline bool char_set_has(const char_set& set, uint8_t code) {
  return (set.bits[code / 8] & char_set_masks[code % 8]) != 0;
}

inline void char_set_add(char_set& set, uint8_t code) {
  set.bits[code / 8] |= char_set_masks[code % 8];
}

// Adds every code from first to last; nothing when last is below first.
inline void char_set_add_range(char_set& set, int first, int last) {
  for (int code = first; code <= last; ++code) char_set_add(set, static_cast<uint8_t>(code));
}

inline void char_set_invert(char_set& set) {
  for (uint8_t& byte : set.bits) byte = static_cast<uint8_t>(~byte);
}
