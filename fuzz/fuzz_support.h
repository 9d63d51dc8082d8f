#pragma once
// What the fuzz targets share: a fresh editor on the in-memory screen whose
// keys come from the input, a scratch directory as the current directory, and
// checks that abort (so libFuzzer keeps the input) when the editor is unsound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/memory_screen.h"

// Scripted keys first; once they are used up every question gets Esc, and a
// run that still asks after that many is cut off as a hang.
class fuzz_screen : public memory_screen {
public:
  static constexpr int escapes_before_hang = 1000;
  using memory_screen::memory_screen;
  key_code read_key() override;
  int escapes = 0;
};

// Thrown when a run keeps asking questions that Esc does not end.
struct fuzz_hang {};

// One run: a fresh editor with a 25-row in-memory screen, external commands
// refused, and the current directory the process's scratch directory, emptied,
// for as long as the run lasts (libFuzzer reads its corpus by relative names).
class fuzz_run {
public:
  fuzz_run();
  ~fuzz_run();
  fuzz_run(const fuzz_run&) = delete;
  fuzz_run& operator=(const fuzz_run&) = delete;
  fuzz_screen& screen;
};

// Writes the message to standard error and aborts: libFuzzer reports a crash.
[[noreturn]] void fuzz_fault(std::string_view what);
// Every buffer's tree keeps its counts, links and cursor.
void fuzz_require_sound_buffers();
