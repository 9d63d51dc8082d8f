#pragma once
// The names of the keys that can be bound: "^" is Ctrl, "~" Shift and the code
// page 437 alpha (0xE0) Alt. Character keys 32 to 255 and Esc have no entry.
#include <array>
#include <cstdint>
#include <string_view>

constexpr int key_name_count = 137;

struct key_name {
  std::string_view name;
  uint16_t code;
};

extern const std::array<key_name, key_name_count> key_name_table;

int find_key_by_code(uint16_t code);         // table index, or -1
int find_key_by_name(std::string_view name); // exact; the UTF-8 alpha stands for 0xE0
