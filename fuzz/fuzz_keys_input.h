#pragma once
// Turns fuzz input bytes into key codes: a byte is its character key, except
// that a 0 byte makes the byte after it the scan code of an extended key
// (F1 is 0 0x3B, Up 0 0x48), as the PC keyboard reports them.
#include <cstdint>
#include <string_view>

#include "support/memory_screen.h"

inline void push_fuzz_keys(memory_screen& screen, std::string_view bytes) {
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const auto byte = uint8_t(bytes[k]);
    if (byte != 0) {
      screen.push_key(byte);
    } else if (k + 1 < bytes.size()) {
      const auto scan = uint8_t(bytes[++k]);
      if (scan != 0) screen.push_key(key_code(scan << 8));
    }
  }
}
