#pragma once
// Process-wide state of the files subsystem, one member of the editor state.
#include <string>
#include <vector>

struct files_state {
  std::vector<std::string> temporary_files; // the names of those that exist now
  // Called after each step of a save with the step's name; tests end the
  // process there to see what a kill at that moment leaves under the name.
  void (*after_save_step)(const char* step) = nullptr;
};

files_state& files(); // the editor's files state (the editor state object holds it)
