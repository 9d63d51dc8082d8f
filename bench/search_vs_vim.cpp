// The same search, timed in build/zu and in vim (vim -u NONE, /zzqqxx), each
// running on a pseudo-terminal of 80 by 25 read by libvterm: from the Enter
// that starts the search to the "not found" message on the screen, on the
// 65,000-line file of the search benchmark. zu searches case-sensitively with
// fold mode always, from the first line; vim wraps round the whole file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "e2e/pty_session.h"

#include "search_file.h"

namespace {

constexpr const char* vim_executable = "/usr/bin/vim";
constexpr int message_row = 2;

search_file& file() {
  static search_file f;
  return f;
}

// A configuration of its own for zu: the C language of the file's folds and
// the three keys the timing uses.
std::string zu_configuration_home() {
  const std::filesystem::path home = file().directory / "config";
  std::filesystem::create_directories(home / "zu");
  std::ofstream(home / "zu" / "zu.ini")
      << "language_create \"c\" \"/*...\" \"*/\" \".*\\\\.c\" no 4 \"\"\n"
      << "key_bind \"^F\" \"search_for ? yes no always never yes 1 no\"\n"
      << "key_bind \"^A\" \"fold_start\"\n";
  return home.string();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_zu_search_not_found(benchmark::State& state) {
  pty_options options;
  options.arguments = {file().path};
  options.directory = file().directory.string();
  options.environment["XDG_CONFIG_HOME"] = zu_configuration_home();
  pty_session zu(options);
  if (!zu.wait_until([&] { return zu.row(0).find("big.c") != std::string::npos; }))
    state.SkipWithError("zu did not start");
  for (auto _ : state) {
    zu.send("\x01"); // to the first line; the message line is cleared
    zu.send("\x06");
    if (!zu.wait_until([&] { return zu.row(message_row) == "search for:"; }))
      state.SkipWithError("no question");
    zu.send("zzqqxx");
    if (!zu.wait_until([&] { return zu.row(message_row) == "search for: zzqqxx"; }))
      state.SkipWithError("the pattern was not echoed");
    const auto start = std::chrono::steady_clock::now();
    zu.send("\r");
    if (!zu.wait_until([&] { return zu.row(message_row) == "not found"; }))
      state.SkipWithError("no \"not found\"");
    state.SetIterationTime(seconds_since(start));
  }
}
BENCHMARK(BM_zu_search_not_found)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_vim_search_not_found(benchmark::State& state) {
  if (!std::filesystem::exists(vim_executable)) {
    state.SkipWithError("vim is not installed");
    return;
  }
  pty_options options;
  options.executable = vim_executable;
  options.arguments = {"-u", "NONE", file().path};
  options.directory = file().directory.string();
  pty_session vim(options);
  if (!vim.wait_for_text("big.c")) state.SkipWithError("vim did not start");
  const int last_row = 24;
  for (auto _ : state) {
    vim.send("/zzqqxx");
    if (!vim.wait_until([&] { return vim.row(last_row) == "/zzqqxx"; }))
      state.SkipWithError("the pattern was not echoed");
    const auto start = std::chrono::steady_clock::now();
    vim.send("\r");
    if (!vim.wait_for_text("Pattern not found")) state.SkipWithError("no \"Pattern not found\"");
    state.SetIterationTime(seconds_since(start));
  }
}
BENCHMARK(BM_vim_search_not_found)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
