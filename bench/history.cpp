// Undo and redo at size: a replace-all that changed 10,000 lines of a
// 60,000-line buffer, taken back and applied again, once as the node
// operations make it and once as search_replace makes it in a 65,000-line
// folded file; and what the history of 2,000 typed characters holds on the
// heap. Goals: undo and redo each under 50 ms, the typing's history within
// twice the bytes typed.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "commands/character_edit.h"
#include "entry/editor_state.h"
#include "interpreter/handlers.h"
#include "text/buffer.h"
#include "text/history.h"
#include "interpreter/action.h"
#include "text/folded_file.h"
#include "text/node.h"

#include "null_screen.h"
#include "search_file.h"

namespace {

constexpr int buffer_lines = 60000;
constexpr int replaced_lines = 10000;
constexpr int typed_characters = 2000;
constexpr int typed_line_length = 60;

std::size_t heap_in_use() {
  return mallinfo2().uordblks;
}

buffer& fresh_buffer() {
  editor_reset();
  ed().terminal.screen_rows = 25;
  language* lang = make_language("bench", "/*...", "*/", "", "_", 1, 4);
  buffer* b = make_buffer("", -1, lang);
  ed().text.current_buffer = b;
  return *b;
}

void fill(buffer& b) {
  fold& top = *b.top_fold;
  for (int i = 0; i < buffer_lines; ++i) {
    insert_node(top, make_text_node("    value_" + std::to_string(i) + " = compute(old_name);"));
    step_forward(top);
  }
  b.line = uint16_t(b.line + rewind_fold(top));
  clear_history(b);
}

// Every sixth line gets a new text, the cursor moving to each line in turn as
// a replace-all does: one key, one step.
void replace_all(buffer& b) {
  fold& top = *b.top_fold;
  begin_key_changes(key_kind::command);
  for (int k = 0; k < replaced_lines; ++k) {
    b.line = uint16_t(b.line + seek_index(top, uint16_t(k * 6)));
    node& n = *top.current;
    std::string text(n.text());
    text.replace(text.find("old_name"), 8, "new_name");
    set_node_text(n, line_text(text));
  }
  end_key_changes();
}

template <class Work> double seconds_of(Work&& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void bench_undo_replace_all(benchmark::State& state) {
  buffer& b = fresh_buffer();
  fill(b);
  replace_all(b);
  for (auto _ : state) {
    state.SetIterationTime(seconds_of([] { undo_step(); }));
    redo_step();
  }
  state.counters["changed_lines"] = replaced_lines;
  editor_reset();
}
BENCHMARK(bench_undo_replace_all)->UseManualTime()->Unit(benchmark::kMillisecond);

void bench_redo_replace_all(benchmark::State& state) {
  buffer& b = fresh_buffer();
  fill(b);
  replace_all(b);
  for (auto _ : state) {
    undo_step();
    state.SetIterationTime(seconds_of([] { redo_step(); }));
  }
  state.counters["changed_lines"] = replaced_lines;
  editor_reset();
}
BENCHMARK(bench_redo_replace_all)->UseManualTime()->Unit(benchmark::kMillisecond);

search_file& needle_file() {
  static search_file f;
  return f;
}

// The 65,000-line file whose 10,000 lines holding "needle" a replace-all changes.
buffer& needle_buffer() {
  editor_reset();
  ed().terminal.platform = std::make_unique<null_screen>();
  ed().terminal.screen_rows = 25;
  language* c = make_language("c", "/*...", "*/", ".*\\.c", "", 0, 4);
  buffer* b = make_buffer(needle_file().path, -1, c);
  if (!b || !read_buffer_file(*b, needle_file().path)) std::abort();
  b->modified = 0;
  ed().text.current_buffer = b;
  begin_key_changes(key_kind::command);
  if (!run_action("search_replace \"needle\" \"thread\" yes no always never yes 0 no"))
    std::abort();
  end_key_changes();
  return *b;
}

void bench_undo_search_replace(benchmark::State& state) {
  needle_buffer();
  for (auto _ : state) {
    state.SetIterationTime(seconds_of([] { undo_step(); }));
    redo_step();
  }
  state.counters["changed_lines"] = needle_file().needles;
  editor_reset();
}
BENCHMARK(bench_undo_search_replace)->UseManualTime()->Unit(benchmark::kMillisecond);

void bench_redo_search_replace(benchmark::State& state) {
  needle_buffer();
  for (auto _ : state) {
    undo_step();
    state.SetIterationTime(seconds_of([] { redo_step(); }));
  }
  state.counters["changed_lines"] = needle_file().needles;
  editor_reset();
}
BENCHMARK(bench_redo_search_replace)->UseManualTime()->Unit(benchmark::kMillisecond);

// Typed as a user types: one key per character, Enter after every 60.
void type_text(buffer& b) {
  for (int i = 0; i < typed_characters; ++i) {
    if (i > 0 && i % typed_line_length == 0) {
      begin_key_changes(key_kind::command);
      line_split();
      end_key_changes();
    }
    begin_key_changes(key_kind::typed);
    insert_character(uint8_t('a' + i % 26), 1);
    end_key_changes();
  }
  benchmark::DoNotOptimize(b.changes.bytes);
}

// The heap that typing into many buffers takes, with their histories recording
// or paused; many, so that the allocator's caches of freed blocks do not hide it.
constexpr int typing_buffers = 40;

std::size_t heap_for_typing(bool recorded, std::size_t& counted, std::size_t& steps) {
  editor_reset();
  ed().terminal.screen_rows = 25;
  language* lang = make_language("bench", "/*...", "*/", "", "_", 1, 4);
  const std::size_t before = heap_in_use();
  for (int k = 0; k < typing_buffers; ++k) {
    buffer* b = make_buffer("", -1, lang);
    ed().text.current_buffer = b;
    if (recorded) {
      type_text(*b);
    } else {
      history_pause paused(*b);
      type_text(*b);
    }
    counted = b->changes.bytes;
    steps = b->changes.steps.size();
  }
  return heap_in_use() - before;
}

void bench_typing_memory(benchmark::State& state) {
  std::size_t held = 0, counted = 0, steps = 0;
  for (auto _ : state) {
    const std::size_t tree_only = heap_for_typing(false, counted, steps);
    const std::size_t with_history = heap_for_typing(true, counted, steps);
    held = (with_history - tree_only) / typing_buffers;
  }
  state.counters["typed_bytes"] = typed_characters;
  state.counters["history_heap_bytes"] = double(held);
  state.counters["history_counted_bytes"] = double(counted);
  state.counters["steps"] = double(steps);
  state.counters["heap_per_typed_byte"] = double(held) / typed_characters;
  editor_reset();
}
BENCHMARK(bench_typing_memory)->Iterations(1);

} // namespace
