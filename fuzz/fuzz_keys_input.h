#pragma once
// Turns fuzz input bytes into key codes: a byte is its character key, except
// that a 0 byte makes the byte after it the scan code of an extended key
// (F1 is 0 0x3B, Up 0 0x48), as the PC keyboard reports them.
//
// "/" and "\" are dropped: a name typed with them could lead anywhere on the
// machine running the fuzzer, which writes files as it goes. Names without
// them stay in the run's scratch directory.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/memory_screen.h"

inline bool leads_elsewhere(uint8_t byte) {
  return byte == '/' || byte == '\\';
}

// The text without the bytes that could make a path leading out of the
// scratch directory.
inline std::string confined_text(std::string_view text) {
  std::string kept;
  for (const char c : text)
    if (!leads_elsewhere(uint8_t(c))) kept += c;
  return kept;
}

inline void push_fuzz_keys(memory_screen& screen, std::string_view bytes) {
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const auto byte = uint8_t(bytes[k]);
    if (leads_elsewhere(byte)) continue;
    if (byte != 0) {
      screen.push_key(byte);
    } else if (k + 1 < bytes.size()) {
      const auto scan = uint8_t(bytes[++k]);
      if (scan != 0) screen.push_key(key_code(scan << 8));
    }
  }
}
