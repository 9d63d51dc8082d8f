#pragma once
// Process-wide state of the files subsystem, one member of the editor state.
#include <string>
#include <vector>

struct files_state {
  std::vector<std::string> temporary_files; // the names of those that exist now
};
