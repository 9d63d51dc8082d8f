#pragma once
// Process-wide state of the commands subsystem, one member of the editor state.
#include <cstdint>

#include "commands/search_state.h"

struct commands_state {
  // Cleared by character_left and character_right when they cannot move; the
  // word commands set it and read it.
  uint16_t move_succeeded = 1;
  search_state search;
};
