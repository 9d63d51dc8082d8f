#pragma once
// Process-wide state of the entry subsystem, one member of the editor state.
#include <cstdint>

struct language;

struct entry_state {
  int16_t exit_code = 0; // the process status once the main loop has ended
  // The language start-up makes, kept for files no language matches when the
  // configuration renamed it.
  language* built_in_language = nullptr;
};
