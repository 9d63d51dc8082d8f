// Arbitrary key streams through the main loop of the whole editor, started
// with the shipped zu.ini and a few files, on the in-memory screen. External
// commands are refused. After every key the trees must still be sound.
//
// Input: the keys (see fuzz_keys_input.h).
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entry/editor_state.h"
#include "entry/startup.h"
#include "fuzz_keys_input.h"
#include "fuzz_support.h"
#include "interpreter/main_loop.h"

namespace {

// Bounds the main loop steps of one run; keys still queued after that many steps are left unread.
constexpr int most_keys = 2000;

// The file is read once per process, by the initializer of the static; later runs get the same
// copy.
std::string shipped_configuration() {
  static const std::string text = [] {
    std::ifstream in(ZU_SHIPPED_INI, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }();
  return text;
}

void put_file(const std::string& name, std::string_view bytes) {
  // A bare name such as main.c has an empty parent path, so "." takes its place; config/zu/zu.ini
  // gets both its directories made.
  std::filesystem::create_directories(std::filesystem::path(name).parent_path().empty()
                                          ? std::filesystem::path(".")
                                          : std::filesystem::path(name).parent_path());
  std::ofstream(name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The names are relative, so a fuzz_run must already have made the scratch directory current.
// Nothing here creates missing.c, though index.top names it.
void put_files() {
  put_file("config/zu/zu.ini", shipped_configuration());
  put_file("main.c", "#include <stdio.h>\n/*...Sfunctions:0:*/\nint add(int a, int b) {\n"
                     "/*...sbody:4:*/\n    return a + b;\n/*...e*/\n}\n/*...e*/\n"
                     "/*...Vnotes.txt:2:*/\nint main(void) { return add(1, 2); }\n");
  put_file("notes.txt", "notes (with brackets)\n\tand a tab\nmain.c:3: error: here\n");
  put_file("index.top", "/*...Vmain.c:0:*/\n/*...Vnotes.txt:0:*/\n/*...Vmissing.c:0:*/\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_run run;
  fuzz_screen& screen = run.screen;
  put_files();
  const std::string config = (std::filesystem::current_path() / "config").string();
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  std::vector<std::string> words = {"zu", "index.top", "main.c", "notes.txt"};
  // These point into the strings of words, which must neither change nor go away while the
  // pointers are in use.
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  ed().shell.restricted = 1;
  if (begin_editor(int(pointers.size()), pointers.data(), 0) != 1)
    fuzz_fault("the editor did not start");
  // Set again after start-up, so that the keys begin under the restriction whatever begin_editor
  // did to the flag.
  ed().shell.restricted = 1;
  push_fuzz_keys(screen, std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    // One step may take several keys, since questions read from the same queue.
    for (int k = 0; k < most_keys && screen.keys_left() && !ed().command.exit_requested; ++k) {
      // Restarting the count gives each step its own allowance of 1000 Escs before fuzz_hang.
      screen.escapes = 0;
      main_loop_step();
      fuzz_require_sound_buffers();
    }
  } catch (const fuzz_hang&) {
    fuzz_fault("questions that Esc does not end");
  }
  return 0;
}
