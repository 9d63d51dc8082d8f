// Memory over a long session: 20,000 edits of mixed kinds (typed words, lines
// deleted, undeleted, split and joined, words replaced, undos and redos,
// with moves between them), made through the shipped keys in the whole
// editor started on a 20,000-line file, recovery journal included.
//
// Each session runs in a process of its own, so that nothing one session
// left in the process (the node and text pools keep their blocks) hides
// another's growth. Every 2,000 edits it takes the heap in use, the peak
// resident set, what the buffer's history says it keeps, and what the lines
// the session reached cost as nodes of their own (a line of the file stays
// in the file's block until a walk opens it, once). Three sessions: none of
// edits (the baseline of the peak RSS), 20,000 edits with the default
// history limits, and 20,000 edits with the history held to 1 MB, where
// nothing else may grow once the history is full.
// Goal: the heap grows by the history's bytes (and the lines opened, bounded
// by the file's lines) and nothing more.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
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
#include "text/block_pool.h"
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
  std::size_t opened = 0; // bytes of the lines made nodes of their own
  std::size_t opened_lines = 0;
  std::size_t pools_idle = 0; // freed pieces the node and text pools keep for reuse
  std::size_t peak_rss_kib = 0;
};

// What the lines of the top fold that are nodes of their own cost: the
// node and its text, as the history counts a node.
void count_opened(const buffer& b, checkpoint& c) {
  for (const node* n = b.top_fold->first.raw(); n; n = n->next.raw()) {
    if (n->is_run() || n->is(node_kind::end_marker)) continue;
    c.opened += node_bytes(*n);
    ++c.opened_lines;
  }
}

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
    checkpoint c{edits, heap_in_use(), edited.changes.bytes, edited.changes.steps.size()};
    count_opened(edited, c);
    c.pools_idle = node_pool().idle_bytes() + text_pool().idle_bytes();
    c.peak_rss_kib = status_kib("VmHWM:");
    passed.push_back(c);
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

// The session in a child process of its own, its checkpoints sent back
// through a pipe.
std::vector<checkpoint> run_session_alone(int edits, std::size_t history_limit) {
  int ends[2];
  if (pipe(ends) != 0) std::abort();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    close(ends[0]);
    const std::vector<checkpoint> passed = run_session(edits, history_limit);
    const auto* bytes = reinterpret_cast<const char*>(passed.data());
    std::size_t left = passed.size() * sizeof(checkpoint);
    while (left > 0) {
      const ssize_t written = write(ends[1], bytes, left);
      if (written <= 0) _exit(1);
      bytes += written;
      left -= std::size_t(written);
    }
    _exit(0);
  }
  close(ends[1]);
  std::vector<checkpoint> passed;
  checkpoint c;
  std::size_t have = 0;
  for (;;) {
    const ssize_t got = read(ends[0], reinterpret_cast<char*>(&c) + have, sizeof c - have);
    if (got <= 0) break;
    have += std::size_t(got);
    if (have == sizeof c) {
      passed.push_back(c);
      have = 0;
    }
  }
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || passed.empty()) std::abort();
  return passed;
}

// Heap growth that neither the history, the lines opened nor the pieces the
// pools keep for reuse account for.
double unaccounted(const checkpoint& from, const checkpoint& to) {
  const auto grown = [&](std::size_t checkpoint::*field) {
    return double(to.*field) - double(from.*field);
  };
  return grown(&checkpoint::heap) - grown(&checkpoint::history) - grown(&checkpoint::opened) -
         grown(&checkpoint::pools_idle);
}

long kib(std::size_t bytes) {
  return long(bytes / 1024);
}

void print_session(const char* title, const std::vector<checkpoint>& passed,
                   std::size_t baseline_peak_kib) {
  std::fprintf(stderr,
               "\n%s\n\n| edits | heap KiB | history KiB | steps | lines opened | their KiB | "
               "pools idle KiB | rest KiB | peak RSS KiB | peak RSS - 0 edits KiB |\n"
               "|---|---|---|---|---|---|---|---|---|---|\n",
               title);
  const checkpoint& first = passed.front();
  for (const checkpoint& c : passed) {
    const long heap = (long(c.heap) - long(first.heap)) / 1024;
    std::fprintf(stderr, "| %d | %+ld | %ld | %zu | %zu | %ld | %ld | %+ld | %zu | %+ld |\n",
                 c.edits, heap, kib(c.history), c.steps, c.opened_lines, kib(c.opened),
                 kib(c.pools_idle), long(unaccounted(first, c) / 1024), c.peak_rss_kib,
                 long(c.peak_rss_kib) - long(baseline_peak_kib));
  }
}

void bench_session_memory(benchmark::State& state) {
  std::vector<checkpoint> none, full, capped;
  for (auto _ : state) {
    none = run_session_alone(0, 0);
    full = run_session_alone(session_edits, 0);
    capped = run_session_alone(session_edits, capped_history_bytes);
  }
  const std::size_t baseline = none.back().peak_rss_kib;
  std::fprintf(stderr, "\nPeak RSS of a session of 0 edits: %zu KiB\n", baseline);
  print_session("Default history limits (heap from the start of the session):", full, baseline);
  print_session("History held to 1 MB:", capped, baseline);
  const checkpoint &start = full.front(), &end = full.back();
  state.counters["edits"] = session_edits;
  state.counters["heap_growth_kib"] = (double(end.heap) - double(start.heap)) / 1024;
  state.counters["history_kib"] = double(end.history) / 1024;
  state.counters["opened_lines_kib"] = double(end.opened) / 1024;
  state.counters["pools_idle_kib"] = double(end.pools_idle) / 1024;
  state.counters["peak_rss_growth_kib"] = double(end.peak_rss_kib) - double(baseline);
  state.counters["unaccounted_kib"] = unaccounted(start, end) / 1024;
  // With the history full: the second half of the capped session, per edit.
  const checkpoint& half = capped[capped.size() / 2];
  state.counters["capped_second_half_unaccounted_bytes_per_edit"] =
      unaccounted(half, capped.back()) / double(capped.back().edits - half.edits);
}
BENCHMARK(bench_session_memory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
