#pragma once
// Process-wide state of the commands subsystem, one member of the editor state.
#include <cstdint>

#include "commands/search_state.h"

struct commands_state {
  search_state search;
};
