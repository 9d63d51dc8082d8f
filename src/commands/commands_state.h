#pragma once
// Process-wide state of the commands subsystem, one member of the editor state.
#include <cstdint>

#include "commands/search_state.h"

// Where tag_next_error takes its messages from.
struct error_walk_state {
  bool has_buffer = false;   // a message buffer is remembered
  uint64_t buffer_number = 0;
  bool has_taken = false;    // a message of it was taken, at this line
  uint64_t taken_line = 0;
  // The message led into the message buffer itself, to this line.
  bool landed_in_messages = false;
  uint64_t landed_line = 0;
};

struct commands_state {
  search_state search;
  error_walk_state error_walk;
};

commands_state& commands(); // the editor's commands state (the editor state object holds it)
