#pragma once
// The argument slots a command handler reads its converted arguments from.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

struct buffer;
struct language;

enum class argument_type : uint8_t {
  number = 0,
  string = 1,
  buffer = 2,
  language = 3,
  character = 4,
  yes_no = 5,
  fold_entry_mode = 6,
};

constexpr int argument_slots = 9;

// One slot per argument position; which member is valid follows the type.
struct argument_value {
  uint64_t number = 0;          // number, yes_no (1/0), fold_entry_mode (0/1/2)
  uint8_t character = 0;        // character: its first (in UTF-8 mode maybe only) byte
  // character: all its bytes, one in byte mode, up to four in UTF-8 mode
  std::array<char, 4> character_bytes{};
  uint8_t character_length = 0;
  const char* string = nullptr; // string: the area of this position
  std::size_t string_length = 0; // string: its length (it may hold NUL bytes)
  struct buffer* buffer = nullptr;
  struct language* language = nullptr;

  bool yes() const { return number != 0; } // yes_no: the answer was yes
  std::string_view text() const { return {string ? string : "", string_length}; }
  std::string_view character_text() const { return {character_bytes.data(), character_length}; }
  // The character argument from its bytes (empty: the character 0).
  void set_character(std::string_view bytes) {
    character_length = uint8_t(bytes.size() < 4 ? bytes.size() : 4);
    std::copy_n(bytes.begin(), character_length, character_bytes.begin());
    character = character_length ? uint8_t(bytes[0]) : 0;
  }
};

// argument(j) of the running command.
argument_value& argument(int position);
