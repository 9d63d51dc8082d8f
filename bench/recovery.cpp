// Recovery files at size: a file of about 475 MB (65,000 lines of 7,300
// bytes; ZU_RECOVERY_BENCH_MB sets another size) is read, one line is
// changed, and the recovery file is brought up to date, synced to disk.
// Reported: the time of one update and the bytes it adds to the journal
// (goal: about the changed line, never the file), and the time to rebuild
// the buffer from the file and its journal once.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "entry/editor_state.h"
#include "text/buffer.h"
#include "text/folded_file.h"
#include "text/node.h"
#include "text/recovery.h"

#include "null_screen.h"

namespace {

constexpr int file_lines = 65000;

std::size_t file_megabytes() {
  const char* size = std::getenv("ZU_RECOVERY_BENCH_MB");
  return size && std::atoi(size) > 0 ? std::size_t(std::atoi(size)) : 475;
}

// A directory on the disk (not /tmp, which may be in memory), removed at the end.
struct bench_directory {
  std::filesystem::path root = std::filesystem::path(std::filesystem::exists("/var/tmp") ? "/var/tmp" : ".") /
                               ("zu_recovery_bench_" + std::to_string(getpid()));
  bench_directory() { std::filesystem::create_directories(root); }
  ~bench_directory() { std::filesystem::remove_all(root); }
  std::string file() const { return (root / "big.txt").string(); }
  std::string journal() const { return recovery_path_beside(file()); }
};

void write_big_file(const std::string& name) {
  const std::size_t line_bytes = file_megabytes() * 1000000 / file_lines;
  std::ofstream out(name, std::ios::binary);
  std::string line(line_bytes - 1, 'x');
  for (int k = 0; k < file_lines; ++k) {
    line.replace(0, 8, std::to_string(10000000 + k));
    out << line << '\n';
  }
}

buffer& read_big_file(const std::string& name) {
  editor_reset();
  ed().terminal.platform = std::make_unique<null_screen>();
  ed().terminal.screen_rows = 25;
  language* lang = make_language("plain", "", "", "", "_", 0, 0);
  buffer* b = make_buffer(name, -1, lang);
  read_buffer_file(*b, name);
  b->modified = 0;
  ed().text.current_buffer = b;
  return *b;
}

void change_line(buffer& b, int k) {
  fold& top = *b.top_fold;
  seek_index(top, uint16_t(file_lines / 2));
  std::string text(top.current->text());
  text[10] = char('a' + k % 26);
  set_node_text(*top.current, line_text(text));
  b.modified = 1;
}

void BM_update_after_one_changed_line(benchmark::State& state) {
  bench_directory directory;
  write_big_file(directory.file());
  buffer& b = read_big_file(directory.file());
  change_line(b, 0);
  recovery_update(true); // the journal's header
  int k = 1;
  uint64_t added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    change_line(b, k++);
    const uintmax_t before = std::filesystem::file_size(directory.journal());
    state.ResumeTiming();
    recovery_update(true);
    state.PauseTiming();
    added += std::filesystem::file_size(directory.journal()) - before;
    state.ResumeTiming();
  }
  state.counters["file_bytes"] = double(std::filesystem::file_size(directory.file()));
  state.counters["journal_bytes_per_update"] =
      benchmark::Counter(double(added), benchmark::Counter::kAvgIterations);
  recovery_discard_all();
}
BENCHMARK(BM_update_after_one_changed_line)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_rebuild_from_the_journal(benchmark::State& state) {
  bench_directory directory;
  write_big_file(directory.file());
  {
    buffer& b = read_big_file(directory.file());
    ed().text.recovery_pid = 0x7FFFFFF0; // an editor that has ended
    for (int k = 0; k < 100; ++k) change_line(b, k);
    recovery_update(true);
  }
  for (auto _ : state) {
    state.PauseTiming();
    buffer& b = read_big_file(directory.file());
    state.ResumeTiming();
    const recovery_finding found = recovery_look(b);
    uint64_t line = 0;
    if (found.kind != recovery_found::unsaved || !recovery_restore(b, found, line))
      state.SkipWithError("the journal did not replay");
  }
  state.counters["journal_bytes"] = double(std::filesystem::file_size(directory.journal()));
  recovery_discard_all();
}
BENCHMARK(BM_rebuild_from_the_journal)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
