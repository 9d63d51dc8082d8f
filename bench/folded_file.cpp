// Reading and writing a folded source file of 60,000 lines (about 3 MB) with
// a few thousand nested folds. Goals: at least 100 MB/s each way, and the
// loaded tree under three times the file's size plus 48 bytes per line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <unistd.h>

#include "entry/editor_state.h"
#include "text/buffer.h"
#include "text/folded_file.h"

namespace {

constexpr int file_lines = 60000;

std::string temporary_path(const char* what) {
  return "/tmp/zu_bench_" + std::to_string(getpid()) + "_" + what;
}

// Source-like lines of up to 100 characters; every 16 lines or so a fold opens
// (nesting up to 5 deep) or the innermost one closes.
std::string make_source_file() {
  std::mt19937 random(2024);
  std::string file;
  int depth = 0;
  int lines = 0;
  while (lines < file_lines) {
    const unsigned pick = random() % 16;
    if (pick == 0 && depth < 5) {
      file += "/*...Sfunction " + std::to_string(lines) + ":" + std::to_string(depth * 2) + ":*/\n";
      ++depth;
    } else if (pick == 1 && depth > 0) {
      file += "/*...e*/\n";
      --depth;
    } else {
      const int indent = int(random() % 12);
      const int length = int(random() % 90);
      file.append(std::size_t(indent), ' ');
      for (int i = 0; i < length; ++i) file += char('a' + random() % 26);
      file += ";\n";
    }
    ++lines;
  }
  while (depth-- > 0) file += "/*...e*/\n";
  return file;
}

struct bench_file {
  std::string path = temporary_path("source.c");
  std::size_t size = 0;
  std::size_t lines = 0;
  std::size_t folds = 0;
  language lang;

  bench_file() {
    const std::string text = make_source_file();
    std::ofstream(path, std::ios::binary) << text;
    size = text.size();
    for (const char c : text) lines += c == '\n';
    for (std::size_t at = text.find("/*...S"); at != std::string::npos;
         at = text.find("/*...S", at + 1))
      ++folds;
    lang.name = "c";
    lang.comment_start = "/*...";
    lang.comment_end = "*/";
  }
  ~bench_file() { std::remove(path.c_str()); }
};

bench_file& source() {
  static bench_file file;
  return file;
}

void attach_empty_tree(buffer& b) {
  b.top_fold = make_fold("", 0, 0);
  b.current_fold = b.top_fold.get();
}

std::size_t heap_in_use() {
  return mallinfo2().uordblks;
}

void BM_read_folded_file(benchmark::State& state) {
  editor_reset();
  bench_file& file = source();
  buffer b;
  b.lang = &file.lang;
  attach_empty_tree(b);
  for (auto _ : state) {
    // Freeing the tree read before is not part of reading.
    state.PauseTiming();
    attach_empty_tree(b);
    state.ResumeTiming();
    if (!read_buffer_file(b, file.path)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(b.top_fold->line_count);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * file.size));

  // Memory of the loaded tree, measured from an empty buffer.
  attach_empty_tree(b);
  malloc_trim(0);
  const std::size_t before = heap_in_use();
  read_buffer_file(b, file.path);
  const double used = double(heap_in_use() - before);
  const double goal = 3.0 * double(file.size) + 48.0 * double(file.lines);
  state.counters["file_bytes"] = double(file.size);
  state.counters["lines"] = double(file.lines);
  state.counters["folds"] = double(file.folds);
  state.counters["tree_bytes"] = used;
  state.counters["goal_bytes"] = goal;
  state.counters["tree_per_goal"] = used / goal;
  b.top_fold.reset();
}
BENCHMARK(BM_read_folded_file)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_write_folded_file(benchmark::State& state) {
  editor_reset();
  bench_file& file = source();
  buffer b;
  b.lang = &file.lang;
  attach_empty_tree(b);
  if (!read_buffer_file(b, file.path)) state.SkipWithError("read failed");
  const std::string out = temporary_path("written.c");
  for (auto _ : state) {
    if (!write_buffer_file(b, out, false)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations() * file.size));
  std::remove(out.c_str());
  b.top_fold.reset();
}
BENCHMARK(BM_write_folded_file)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
