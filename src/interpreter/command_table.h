#pragma once
// The command table: every command's name, handler and arguments, in the
// fixed order that the menu and the interpreter's linear search follow.
#include <array>
#include <cstdint>
#include <string_view>

#include "interpreter/arguments.h"

struct argument_descriptor {
  argument_type type;
  const char* prompt; // asked with this text when the argument is "?"
};

struct command_descriptor {
  const char* name;
  void (*handler)();
  uint8_t argument_count;
  std::array<argument_descriptor, argument_slots> arguments;
};

constexpr int command_count = 85;

extern const std::array<command_descriptor, command_count> command_table;

// The entry whose name equals name exactly, or nullptr.
const command_descriptor* find_command(std::string_view name);
