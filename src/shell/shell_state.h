#pragma once
// Process-wide state of the shell subsystem, one member of the editor state.
#include <string>

struct shell_state {
  // The console a command line talks to, whatever the editor's own standard
  // handles are.
  std::string console_device = "/dev/tty";
};
