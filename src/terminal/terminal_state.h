#pragma once
// The terminal handler's share of the editor state: the screen's size, what
// was last sent, the platform in use and the hooks the key wait calls.
#include <signal.h>

#include <cstdint>
#include <memory>

#include "terminal/terminal.h"

struct terminal_state {
  uint16_t screen_rows = 0;
  uint16_t screen_columns = 80;
  uint16_t terminal_row = 0;
  uint16_t terminal_column = 0;
  uint8_t current_attribute = 0;
  uint16_t blank_cell = 0;
  bool terminal_ready = false;
  bool paste_in_progress = false;           // the key just read was pasted text, not typed
  uint16_t mode_request = 0;                // as given to terminal_init, followed on resizes
  bool too_small = false;                   // waiting for the terminal to grow
  void (*resized)() = nullptr;              // redraws everything after the size changed
  int64_t (*clock_ms)() = nullptr;          // steady milliseconds; null: the system's
  int64_t key_began_ms = -1;                // when the key being handled was read; -1: none
  struct sigaction saved_break_action = {}; // SIGINT as found by terminal_init
  std::unique_ptr<terminal_platform> platform;
  // Called in the key wait when the session has ended under the editor (a
  // hang-up, a termination signal, the terminal gone); it does not return.
  void (*on_session_end)() = nullptr;
  // Work for a pause: called once when no key has come for idle_after_ms
  // while a key is awaited, then cleared. The wait costs nothing meanwhile.
  void (*idle_work)() = nullptr;
  int64_t idle_after_ms = 1000;
  // Called once before held output goes to the terminal, then cleared: what
  // was left undrawn while keys waited is drawn now.
  void (*before_output)() = nullptr;
  int cursor_shape = -1; // as last set by terminal_set_cursor_shape
};

terminal_state& terminal(); // the editor's terminal state (the editor state object holds it)
