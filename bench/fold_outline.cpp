// Folding a 60,000-line C file of 3,000 functions by its structure, as ^K ^O
// does: with depth 1 one fold per function (goal: at most 0.2 s), with depth 0
// also one for the loop inside each. Each run is one key's step, taken back
// (untimed) before the next.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "entry/editor_state.h"
#include "interpreter/action.h"
#include "text/buffer.h"
#include "text/folded_file.h"
#include "text/history.h"
#include "text/node.h"

#include "null_screen.h"

namespace {

constexpr int functions = 3000;
constexpr int lines_per_function = 20;

// A function of 20 lines: its head, a body with a nested block, a string and
// a character literal holding braces, a comment, its closing brace and a blank.
std::string make_c_file() {
  std::string file;
  for (int f = 0; f < functions; ++f) {
    const std::string n = std::to_string(f);
    file += "static int function_" + n + "(int count, const char *text) {\n";
    file += "    int total = 0; /* running sum { */\n";
    file += "    for (int i = 0; i < count; ++i) {\n";
    file += "        if (text[i] == '{')\n";
    file += "            total += 2;\n";
    file += "        else\n";
    file += "            total += 1;\n";
    file += "    }\n";
    file += "    printf(\"%d { %s }\\n\", total, text);\n";
    for (int line = 0; line < lines_per_function - 12; ++line)
      file += "    total = total * 3 + " + std::to_string(line) + ";\n";
    file += "    return total;\n";
    file += "}\n";
    file += "\n";
  }
  return file;
}

// Folds in the tree, nested ones included.
std::size_t count_folds(const fold& top) {
  std::size_t folds = 0;
  std::vector<const node*> pending{top.first};
  while (!pending.empty()) {
    const node* n = pending.back();
    pending.pop_back();
    for (; !n->is(node_kind::end_marker); n = n->next)
      if (const fold* inner = n->fold_record()) {
        ++folds;
        pending.push_back(inner->first);
      }
  }
  return folds;
}

struct bench_file {
  std::string path = "/tmp/zu_bench_" + std::to_string(getpid()) + "_outline.c";
  bench_file() { std::ofstream(path, std::ios::binary) << make_c_file(); }
  ~bench_file() { std::remove(path.c_str()); }
};

void BM_fold_outline_c_file(benchmark::State& state) {
  static const bench_file file;
  const std::string action = "block_fold_outline " + std::to_string(state.range(0));
  editor_reset();
  ed().terminal.platform = std::make_unique<null_screen>();
  ed().terminal.screen_rows = 25;
  language* lang = make_language("c", "/*...", "*/", "", "_", 1, 4);
  buffer* b = make_buffer(file.path, -1, lang);
  ed().text.current_buffer = b;
  if (!read_buffer_file(*b, file.path)) state.SkipWithError("read failed");
  clear_history(*b);
  const auto lines = b->top_fold->line_count - 1;
  for (auto _ : state) {
    begin_key_changes(key_kind::command);
    const bool folded = run_action(action);
    end_key_changes();
    if (!folded || b->top_fold->node_count != 2 * functions + 1) {
      state.SkipWithError("the file did not fold into a fold and a blank line per function");
      break;
    }
    state.PauseTiming();
    state.counters["folds"] = double(count_folds(*b->top_fold));
    undo_step();
    clear_history(*b);
    state.ResumeTiming();
  }
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_fold_outline_c_file)
    ->ArgName("depth")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
