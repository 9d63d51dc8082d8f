#pragma once
// Process-wide state of the entry subsystem, one member of the editor state.
#include <cstdint>
#include <string>

#include "terminal/terminal.h"

struct language;

struct entry_state {
  uint16_t terminal_mode_request = terminal_mode_keep_rows; // -t asks for 25 rows
  // The language start-up makes, kept for files no language matches once the
  // configuration has renamed it.
  language* built_in_language = nullptr;
};

entry_state& entry(); // the editor's entry state (the editor state object holds it)
