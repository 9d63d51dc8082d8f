#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "entry/editor_state.h"
#include "support/scratch_directory.h"
#include "text/recovery.h"
#include "text/tree_checks.h"

namespace fs = std::filesystem;

key_code fuzz_screen::read_key() {
  if (keys_left()) return memory_screen::read_key();
  if (++escapes > escapes_before_hang) throw fuzz_hang();
  return 27;
}

namespace {
// Made once for the process: a run may write files, so none of them lands
// anywhere but here.
const scratch_directory& process_directory() {
  static const scratch_directory directory;
  return directory;
}

fs::path& outside_directory() {
  static fs::path path;
  return path;
}

void empty_directory(const fs::path& root) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(root, ignored)) fs::remove_all(entry, ignored);
}

// Environment references in virtual-fold names ("$(PWD)") must not lead out
// of the scratch directory either: the environment holds only names of it.
void confine_environment(const fs::path& root) {
  static const bool cleared = [] { return clearenv() == 0; }();
  (void)cleared;
  setenv("HOME", root.c_str(), 1);
  setenv("PWD", root.c_str(), 1);
}

fuzz_screen& fresh_editor_on_screen() {
  const scratch_directory& directory = process_directory();
  confine_environment(directory.root());
  outside_directory() = fs::current_path();
  empty_directory(directory.root());
  fs::current_path(directory.root());
  editor_reset();
  auto screen = std::make_unique<fuzz_screen>();
  fuzz_screen& installed = *screen;
  terminal_state& t = ed().terminal;
  t.platform = std::move(screen);
  t.screen_rows = 25;
  t.terminal_row = t.terminal_column = 0;
  terminal_set_attribute(7);
  ed().shell.restricted = 1;
  return installed;
}
} // namespace

fuzz_run::fuzz_run() : screen(fresh_editor_on_screen()) {}

fuzz_run::~fuzz_run() {
  recovery_discard_all(); // a run may have named files anywhere: its journals go with it
  editor_reset();
  std::error_code ignored;
  fs::current_path(outside_directory(), ignored);
}

void fuzz_fault(std::string_view what) {
  std::fprintf(stderr, "fault: %.*s\n", int(what.size()), what.data());
  std::error_code ignored;
  fs::current_path(outside_directory(), ignored); // where libFuzzer writes the crash input
  std::abort();
}

void fuzz_require_sound_buffers() {
  for (const auto& b : ed().text.buffers) {
    if (!b) continue;
    if (!b->top_fold || !b->current_fold) fuzz_fault("a buffer without a tree");
    if (auto sound = fold_is_sound(*b->top_fold); !sound) fuzz_fault(sound.message());
  }
}
