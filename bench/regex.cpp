// Regular expressions: compiling typical patterns, and matching as a search
// does, trying every start position of a line.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "entry/editor_state.h"
#include "regex/regex.h"

namespace {

const char* const typical_patterns[] = {
    "return",    "int|char|void",   "[a-z_][a-z0-9_]*_t", "^#include",    "\\.cpp$",
    "fo+(bar)?", "[0-9]+\\.[0-9]+", "\\(.*\\)",           "std::[a-z]+<",
};

const char* const pathological_patterns[] = {"(a|a)*b", "(a*)*b", "(a|aa)*c", "(a?a?a?)*b"};

// Lines that look like C++ source, of every length up to 240.
std::vector<std::string> source_corpus() {
  const char* const pieces[] = {
      "  for (int i = 0; i < count; ++i) ",
      "return value;",
      "if (node->next == nullptr) {",
      "std::vector<int> items;",
      "#include <string>",
      "  // explain why, not what",
      "total += weight * 3.25;",
      "auto result = compute(left, right);",
      "}",
      "break;",
      "static_cast<uint16_t>(position)",
      "printf(\"%d\\n\", count);",
  };
  std::vector<std::string> lines;
  unsigned seed = 12345;
  for (int n = 0; n < 400; ++n) {
    std::string line;
    seed = seed * 1103515245 + 12345;
    const size_t length = (seed >> 16) % 241;
    while (line.size() < length) {
      seed = seed * 1103515245 + 12345;
      line += pieces[(seed >> 16) % std::size(pieces)];
    }
    line.resize(length);
    lines.push_back(line);
  }
  return lines;
}

// Every start position of the line at which a match could still fit, as a
// forwards search tries them; the count of matches found keeps the work.
int search_every_start(const regex* re, const std::string& line) {
  const size_t min = regex_min_length(re);
  int found = 0;
  for (size_t i = 0; i + min <= line.size(); ++i)
    found += regex_match(re, line, i) >= 0;
  return found;
}

regex_ptr compile_or_fail(benchmark::State& state, const char* pattern) {
  uint16_t error = 0;
  regex_ptr re(regex_compile(pattern, 1, error));
  if (!re) state.SkipWithError("pattern does not compile");
  return re;
}

void bm_compile(benchmark::State& state) {
  editor_reset();
  const char* pattern = typical_patterns[state.range(0)];
  state.SetLabel(pattern);
  for (auto _ : state) {
    uint16_t error = 0;
    regex_ptr re(regex_compile(pattern, 1, error));
    benchmark::DoNotOptimize(re.get());
  }
}
BENCHMARK(bm_compile)->DenseRange(0, std::size(typical_patterns) - 1);

// Time per line over the corpus; the label names the pattern.
void bm_search_corpus(benchmark::State& state) {
  editor_reset();
  const char* pattern = typical_patterns[state.range(0)];
  state.SetLabel(pattern);
  const auto re = compile_or_fail(state, pattern);
  if (!re) return;
  const std::vector<std::string> lines = source_corpus();
  for (auto _ : state)
    for (const std::string& line : lines)
      benchmark::DoNotOptimize(search_every_start(re.get(), line));
  // Seconds per line, shown with an SI prefix (for example "1.2us").
  state.counters["per_line"] = benchmark::Counter(static_cast<double>(lines.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(bm_search_corpus)->DenseRange(0, std::size(typical_patterns) - 1);

// One 240-character source line searched at every start position.
void bm_search_240_line(benchmark::State& state) {
  editor_reset();
  const char* pattern = typical_patterns[state.range(0)];
  state.SetLabel(pattern);
  const auto re = compile_or_fail(state, pattern);
  if (!re) return;
  std::string line;
  while (line.size() < 240) line += "  total = compute_value(items[i], weight_t) + 3.25; ";
  line.resize(240);
  for (auto _ : state) benchmark::DoNotOptimize(search_every_start(re.get(), line));
}
BENCHMARK(bm_search_240_line)->DenseRange(0, std::size(typical_patterns) - 1);

// Ambiguous repetitions over a run of 240 'a': every start position, and the
// single match from position 0.
void bm_pathological_every_start(benchmark::State& state) {
  editor_reset();
  const char* pattern = pathological_patterns[state.range(0)];
  state.SetLabel(pattern);
  const auto re = compile_or_fail(state, pattern);
  if (!re) return;
  const std::string line(240, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(search_every_start(re.get(), line));
}
BENCHMARK(bm_pathological_every_start)->DenseRange(0, std::size(pathological_patterns) - 1);

void bm_pathological_one_start(benchmark::State& state) {
  editor_reset();
  const char* pattern = pathological_patterns[state.range(0)];
  state.SetLabel(pattern);
  const auto re = compile_or_fail(state, pattern);
  if (!re) return;
  const std::string line(240, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(regex_match(re.get(), line, 0));
}
BENCHMARK(bm_pathological_one_start)->DenseRange(0, std::size(pathological_patterns) - 1);

} // namespace
