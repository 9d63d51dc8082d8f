// Memory over a long session: 20,000 edits of mixed kinds (typed words, lines
// deleted, undeleted, split and joined, words replaced, undos and redos,
// with moves between them), made through the shipped keys in the whole
// editor started on a 20,000-line file, recovery journal included. At every
// 2,000 edits it prints the heap in use, the resident set and what the
// buffer's history says it keeps; then the same session once more with the
// history held to 1 MB, where nothing else may grow once the history is full.
// A short session first takes what the process allocates once.
// Goal: the heap grows by the history's bytes and nothing more.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "entry/editor_state.h"
#include "entry/startup.h"
#include "interpreter/key_names.h"
#include "interpreter/main_loop.h"
#include "text/buffer.h"
#include "text/history.h"
#include "text/node.h"
#include "text/undelete_stack.h"

#include "null_screen.h"

namespace {

constexpr int session_edits = 20000;
constexpr int report_every = 2000;
constexpr int file_lines = 20000;
constexpr std::size_t capped_history_bytes = std::size_t(1) << 20;

// Keys come from the session's script; the screen shows nothing.
class scripted_screen : public null_screen {
public:
  key_code read_key() override {
    if (keys.empty()) return 27; // a question the script did not answer is cancelled
    const key_code key = keys.front();
    keys.pop_front();
    return key;
  }
  std::deque<key_code> keys;
};

key_code named(const char* name) {
  const int index = find_key_by_name(name);
  if (index < 0) std::abort();
  return key_name_table[std::size_t(index)].code;
}

void push_text(std::deque<key_code>& keys, std::string_view text) {
  for (char c : text) keys.push_back(key_code(uint8_t(c)));
}

// The edits, picked by a seeded generator so that every run makes the same.
class session_script {
public:
  explicit session_script(std::deque<key_code>& keys) : keys_(keys) {}

  void next_edit() {
    moves();
    const int roll = pick(100);
    if (roll < 40) {
      for (int k = pick(8) + 1; k > 0; --k) keys_.push_back(key_code('a' + pick(26)));
    } else if (roll < 52) {
      keys_.push_back(named("^Y")); // line_delete: onto the undelete stack
    } else if (roll < 57) {
      keys_.push_back(named("^U")); // other_undelete
    } else if (roll < 70) {
      keys_.push_back(named("Right"));
      keys_.push_back(named("Right"));
      keys_.push_back(13); // line_split
    } else if (roll < 82) {
      keys_.push_back(named("End"));
      keys_.push_back(named("Del")); // joins the next line on
    } else if (roll < 94) {
      // A replacement without asking, typed at the menu's COMMAND entry.
      keys_.push_back(27);
      keys_.push_back('C');
      keys_.push_back(13);
      push_text(keys_, "search_replace \"compute(value\" \"calculate(value\" yes no always never yes 1 no");
      keys_.push_back(13);
    } else if (roll < 98) {
      keys_.push_back(named("^Z"));
    } else {
      keys_.push_back(named("\xCE\xB1Z")); // other_redo
    }
  }

private:
  void moves() {
    const int roll = pick(10);
    if (roll < 6) {
      for (int k = pick(12); k > 0; --k) keys_.push_back(named("Down"));
    } else if (roll < 8) {
      for (int k = pick(6); k > 0; --k) keys_.push_back(named("Up"));
    } else {
      keys_.push_back(named("^G"));
      push_text(keys_, std::to_string(pick(file_lines) + 1));
      keys_.push_back(13);
    }
  }
  int pick(int n) { return int(random_() % unsigned(n)); }

  std::deque<key_code>& keys_;
  std::mt19937 random_{20261221};
};

std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

std::size_t status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stoul(line.substr(std::string_view(field).size()));
  return 0;
}

struct scratch_files {
  std::filesystem::path directory;
  std::string file;
  scratch_files() {
    directory = std::filesystem::temp_directory_path() /
                ("zu_bench_session_" + std::to_string(getpid()));
    std::filesystem::create_directories(directory / "config" / "zu");
    std::filesystem::copy_file(ZU_SHIPPED_INI, directory / "config" / "zu" / "zu.ini");
    std::filesystem::create_directories(directory / "state");
    file = (directory / "session.c").string();
    std::ofstream out(file, std::ios::binary);
    for (int k = 0; k < file_lines; ++k)
      out << "    total_" << k << " = compute(value_" << k << ", " << k % 97 << ");\n";
  }
  ~scratch_files() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
};

struct checkpoint {
  int edits = 0;
  std::size_t heap = 0;
  std::size_t history = 0;
  std::size_t steps = 0;
  std::size_t rss_kib = 0;
};

// One session from a fresh editor; the checkpoints it passed.
std::vector<checkpoint> run_session(int edits, std::size_t history_limit) {
  scratch_files files;
  setenv("XDG_CONFIG_HOME", (files.directory / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (files.directory / "state").c_str(), 1);
  editor_reset();
  auto installed = std::make_unique<scripted_screen>();
  scripted_screen& screen = *installed;
  ed().terminal.platform = std::move(installed);
  std::string executable = "zu"; // the shipped zu.ini is the user's own here
  std::vector<char*> words{executable.data(), files.file.data()};
  if (!begin_editor(int(words.size()), words.data(), false)) std::abort();
  buffer& edited = current_buffer();
  if (history_limit) edited.changes.byte_limit = history_limit;

  session_script script(screen.keys);
  std::vector<checkpoint> passed;
  const auto note = [&](int edits) {
    passed.push_back({edits, heap_in_use(), edited.changes.bytes, edited.changes.steps.size(),
                      status_kib("VmRSS:")});
  };
  note(0);
  for (int edit = 1; edit <= edits; ++edit) {
    script.next_edit();
    while (!screen.keys.empty()) main_loop_step();
    if (edit % 50 == 0 && ed().terminal.idle_work) {
      void (*work)() = ed().terminal.idle_work; // a pause in the typing
      ed().terminal.idle_work = nullptr;
      work();
    }
    if (edit % report_every == 0) note(edit);
  }
  editor_reset();
  return passed;
}

void print_session(const char* title, const std::vector<checkpoint>& passed) {
  std::fprintf(stderr, "\n%s\n\n| edits | heap KiB | history KiB | steps | heap - history KiB | "
                       "RSS KiB |\n|---|---|---|---|---|---|\n",
               title);
  const checkpoint& first = passed.front();
  for (const checkpoint& c : passed) {
    const long heap = long(c.heap - first.heap) / 1024, history = long(c.history) / 1024;
    std::fprintf(stderr, "| %d | %+ld | %ld | %zu | %+ld | %zu |\n", c.edits, heap, history,
                 c.steps, heap - history, c.rss_kib);
  }
}

void bench_session_memory(benchmark::State& state) {
  std::vector<checkpoint> full, capped;
  for (auto _ : state) {
    // What the first session allocates once for the process (tables made on
    // first use) is not the sessions' growth.
    run_session(report_every, 0);
    capped = run_session(session_edits, capped_history_bytes);
    full = run_session(session_edits, 0);
  }
  print_session("Default history limits (heap and RSS from the start of the session):", full);
  print_session("History held to 1 MB:", capped);
  const checkpoint &start = full.front(), &end = full.back();
  state.counters["edits"] = session_edits;
  state.counters["heap_growth_kib"] = double(end.heap - start.heap) / 1024;
  state.counters["history_kib"] = double(end.history) / 1024;
  state.counters["heap_per_history_byte"] = double(end.heap - start.heap) / double(end.history);
  // With the history full, the second half of the capped session.
  const checkpoint& half = capped[capped.size() / 2];
  state.counters["capped_second_half_growth_kib"] =
      (double(capped.back().heap) - double(half.heap)) / 1024;
}
BENCHMARK(bench_session_memory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
