#pragma once
// Process-wide state of the entry subsystem, one member of the editor state.
#include <cstdint>
#include <string>

struct language;

// Low byte: screen rows wanted (0xFF: the rows the terminal has); high byte:
// the fewest rows acceptable.
constexpr uint16_t terminal_mode_keep_rows = 0x0AFF;
constexpr uint16_t terminal_mode_25_rows = 0x0A19;

struct entry_state {
  int16_t exit_code = 0;   // the process's exit status once the main loop ends
  bool restricted = false; // -r: no shell and no filters
  uint16_t terminal_mode_request = terminal_mode_keep_rows; // -t asks for 25 rows
  // The language start-up makes, kept for files no language matches once the
  // configuration has renamed it.
  language* built_in_language = nullptr;
  bool new_file_opened = false; // a file named at start-up did not exist yet: "new file"
  std::string opening_note; // what opening a file at start-up found of a recovery file
};
