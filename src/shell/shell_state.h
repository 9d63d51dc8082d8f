#pragma once
// Process-wide state of the shell subsystem, one member of the editor state.
#include <string>

struct shell_state {
  // The console a command line talks to, whatever the editor's own standard
  // handles are.
  std::string console_device = "/dev/tty";
  bool restricted = false; // -r: no shell and no filters
};

shell_state& shell(); // the editor's shell state (the editor state object holds it)
