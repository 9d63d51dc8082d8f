// Searching the whole of a 65,000-line folded file for something it does not
// hold, forwards and backwards, as a plain string and as a regular
// expression, with fold mode always; and a replace-all that changes 10,000
// lines. Goals on this machine: the plain search under 20 ms with no
// allocation per line, the regular expression under 100 ms, the replace-all
// under 200 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "commands/fold_moves.h"
#include "entry/editor_state.h"
#include "interpreter/action.h"
#include "terminal/terminal.h"
#include "text/buffer.h"
#include "text/fold_entry.h"
#include "text/folded_file.h"
#include "text/node.h"

#include "null_screen.h"
#include "search_file.h"

// Every allocation of the process is counted, so a search can be checked for
// allocating per line.
namespace {
std::atomic<long> allocations{0};
}
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// GCC sees the malloc inside the replaced operator new and warns of a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace {

search_file& file() {
  static search_file f;
  return f;
}

// A fresh editor holding the file in a buffer of its own.
buffer& load_editor() {
  editor_reset();
  ed().terminal.platform = std::make_unique<null_screen>();
  ed().terminal.screen_rows = 25;
  language* c = make_language("c", "/*...", "*/", ".*\\.c", "", 0, 4);
  buffer* b = make_buffer(file().path, -1, c);
  if (!read_buffer_file(*b, file().path)) std::abort();
  b->modified = 0;
  ed().text.current_buffer = b;
  return *b;
}

uint16_t last_line(const buffer& b) {
  return uint16_t(b.top_fold->line_count - 1);
}

bool on_scope_end(const buffer& b) {
  return ed().text.current_buffer == &b && b.current_fold == b.top_fold.get();
}

// One search that meets nothing: from the first line forwards, or from the
// end backwards, through every fold (and every virtual fold when asked).
void run_not_found(benchmark::State& state, const std::string& pattern, bool regex,
                   bool case_sensitive, bool forwards, bool virtual_folds) {
  buffer& b = load_editor();
  const std::string action = "search_for \"" + pattern + "\" " + (case_sensitive ? "yes" : "no") +
                             (regex ? " yes" : " no") + " always " +
                             (virtual_folds ? "always " : "never ") + (forwards ? "yes" : "no") +
                             " 1 no";
  long allocated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    go_to_line(b, forwards ? 0 : last_line(b));
    const long before = allocations.load();
    state.ResumeTiming();
    if (run_action(action) || !on_scope_end(b))
      state.SkipWithError("the search found something");
    allocated = allocations.load() - before;
  }
  state.counters["lines"] = b.top_fold->line_count - 1;
  state.counters["bytes"] = double(file().size);
  state.counters["folds"] = file().folds;
  state.counters["virtual_folds"] = search_file_parts;
  state.counters["allocations"] = double(allocated);
}

void BM_plain_forwards(benchmark::State& state) {
  run_not_found(state, "zzqqxx", false, true, true, false);
}
void BM_plain_backwards(benchmark::State& state) {
  run_not_found(state, "zzqqxx", false, true, false, false);
}
void BM_plain_forwards_ignoring_case(benchmark::State& state) {
  run_not_found(state, "zzqqxx", false, false, true, false);
}
void BM_plain_forwards_into_virtual_folds(benchmark::State& state) {
  run_not_found(state, "zzqqxx", false, true, true, true);
}
void BM_regex_forwards(benchmark::State& state) {
  run_not_found(state, "zzqq[0-9]+x", true, true, true, false);
}
void BM_regex_backwards(benchmark::State& state) {
  run_not_found(state, "zzqq[0-9]+x", true, true, false, false);
}
BENCHMARK(BM_plain_forwards)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_plain_backwards)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_plain_forwards_ignoring_case)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_plain_forwards_into_virtual_folds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_regex_forwards)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_regex_backwards)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every "needle" becomes "thread" and back again, turn about: each run
// changes the 10,000 lines that hold one.
void BM_replace_all(benchmark::State& state) {
  buffer& b = load_editor();
  const char* words[] = {"needle", "thread"};
  int turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    go_to_line(b, 0);
    const std::string action = std::string("search_replace \"") + words[turn] + "\" \"" +
                               words[1 - turn] + "\" yes no always never yes 0 no";
    turn = 1 - turn;
    state.ResumeTiming();
    if (!run_action(action)) state.SkipWithError("the replacement failed");
  }
  state.counters["changed_lines"] = file().needles;
}
BENCHMARK(BM_replace_all)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
