#pragma once
// Process-wide state of the options subsystem, one member of the editor state.
#include <array>
#include <cstdint>

// What the command line said about one option letter.
struct option_slot {
  bool set = false;
  char* argument = nullptr; // the word given after an argument letter, or null
};

constexpr int option_slot_count = 52; // A to Z, then a to z

struct options_state {
  std::array<option_slot, option_slot_count> slots{};
  bool lone_dash_flag = false; // a word "-" alone was accepted; kept across parses
};

options_state& options(); // the editor's options state (the editor state object holds it)
