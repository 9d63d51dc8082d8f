#pragma once
// Process-wide state of the command subsystem, one member of the editor state:
// the interpreter's argument slots and work areas, the key bindings and prefix
// flags, the typing mode, the end-of-run request and the menu's memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/arguments.h"
#include "interpreter/key_names.h"
#include "terminal/terminal.h"

constexpr int menu_group_count = 13;

// A key, or a prefix key followed by a second key, and the action it runs.
struct binding {
  uint16_t key = 0;
  uint16_t second_key = 0; // 0 for a single-key binding
  std::string action;      // the binding's own copy
};

struct command_state {
  std::array<argument_value, argument_slots> argument_values{};
  std::array<std::string, argument_slots> string_areas; // of any length
  std::string action_text;                              // working copy of the action being run
  std::size_t scan_position = 0;                        // inside action_text

  std::vector<binding> bindings;                       // grows as needed, never removed
  std::array<bool, key_name_count> key_prefix_flags{}; // by key-name table index

  bool exit_requested = false; // set by other_exit and other_abort
  int16_t exit_code = 0;       // the process's exit status once the main loop ends
  // An error stopped a paste: the rest of it is read and dropped.
  bool dropping_paste = false;
  key_code last_pasted_key = 0; // a line feed after a pasted carriage return ends no second line

  // The first level's last choice; "COMMAND" is entry menu_group_count.
  uint16_t menu_group_chosen = 0;
  std::array<uint16_t, menu_group_count> menu_item_chosen{}; // per group
};

command_state& command(); // the editor's command state (the editor state object holds it)
