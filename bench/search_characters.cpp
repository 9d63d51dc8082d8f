// Case-insensitive searching of text in other scripts against ASCII text: a
// buffer of 20,000 lines of 60 characters each, Greek, Cyrillic and accented
// Latin letters in one and ASCII letters in the other, searched from the
// first line for a word it does not hold, as a plain string and as a regular
// expression. Goal: the non-ASCII search within 1.5 times the ASCII one; the
// ratio is the counter "vs_ascii" of the non-ASCII rows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/utf8.h"
#include "entry/editor_state.h"
#include "interpreter/action.h"
#include "text/buffer.h"
#include "text/node.h"

#include "null_screen.h"

namespace {

constexpr int line_count = 20000;

// Words of five letters and a blank; a line is ten of them.
const char* const ascii_words[] = {"Alpha ", "bravo ", "Charl ", "delta ", "Echos ", "foxtr "};
const char* const other_words[] = {"\xCE\x91\xCE\xBB\xCF\x86\xCE\xB1\xCF\x82 ",
                                   "\xD0\x91\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBE ",
                                   "\xC3\x89t\xC3\xA9s ",
                                   "\xCE\xB4\xCE\xAD\xCE\xBB\xCF\x84\xCE\xB1 ",
                                   "\xD0\xAD\xD1\x85\xD0\xBE\xD1\x81\xD1\x8B ",
                                   "f\xC3\xB6x\xC3\xBC\xC3\x9F "};

buffer& load_lines(const char* const (&words)[6]) {
  editor_reset();
  ed().base.utf8_mode = true;
  ed().terminal.platform = std::make_unique<null_screen>();
  ed().terminal.screen_rows = 25;
  language* lang = make_language("text", "", "", "", "", 0, 8);
  buffer* b = make_buffer("", -1, lang);
  fold& top = *b->top_fold;
  for (int n = 0; n < line_count; ++n) {
    std::string line;
    for (int w = 0; w < 10; ++w) line += words[(n + w * 7) % 6];
    insert_node(top, make_text_node(line));
    step_forward(top);
  }
  ed().text.current_buffer = b;
  return *b;
}

double seconds_of_search(buffer& b, const std::string& action) {
  rewind_fold(*b.top_fold);
  b.current_fold = b.top_fold.get();
  b.line = 0;
  const auto start = std::chrono::steady_clock::now();
  run_action(action);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the non-ASCII search and, once, the ASCII one to set against it.
void run_search(benchmark::State& state, bool other_scripts, bool regex) {
  const std::string pattern = regex ? "zzq[a-z\xCE\xB1-\xCF\x89]+x" : "ZZQ\xCE\xA9X";
  const std::string action = "search_for \"" + pattern + "\" no " + (regex ? "yes" : "no") +
                             " never never yes 1 no";
  fold_case(0x3A3); // the folding table is made once, before any timing
  double ascii_seconds = 0;
  if (other_scripts) {
    buffer& ascii = load_lines(ascii_words);
    seconds_of_search(ascii, action);
    for (int i = 0; i < 5; ++i) ascii_seconds += seconds_of_search(ascii, action);
    ascii_seconds /= 5;
  }
  buffer& b = load_lines(other_scripts ? other_words : ascii_words);
  double total = 0;
  long runs = 0;
  for (auto _ : state) {
    const double seconds = seconds_of_search(b, action);
    state.SetIterationTime(seconds);
    total += seconds;
    ++runs;
  }
  state.counters["lines"] = line_count;
  if (other_scripts && runs > 0 && ascii_seconds > 0)
    state.counters["vs_ascii"] = total / double(runs) / ascii_seconds;
}

void BM_plain_ignoring_case_ascii(benchmark::State& state) {
  run_search(state, false, false);
}
void BM_plain_ignoring_case_other_scripts(benchmark::State& state) {
  run_search(state, true, false);
}
void BM_regex_ignoring_case_ascii(benchmark::State& state) {
  run_search(state, false, true);
}
void BM_regex_ignoring_case_other_scripts(benchmark::State& state) {
  run_search(state, true, true);
}
BENCHMARK(BM_plain_ignoring_case_ascii)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plain_ignoring_case_other_scripts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_regex_ignoring_case_ascii)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_regex_ignoring_case_other_scripts)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
