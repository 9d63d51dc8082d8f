// The node tree at its largest: a 65,000-line buffer of nested folds, walked
// line by line, sought by index and jumped through by line counts. Also
// reports what a text line costs on the heap beyond its characters.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <string>

#include "text/node.h"

namespace {

constexpr int total_lines = 65000;
constexpr int lines_per_fold = 50; // each fold of 50 lines sits in a fold of 10 such folds

std::string line_of(int i) {
  return "    line " + std::to_string(i) + " of the benchmark text;";
}

void append(fold& f, node_ptr n) {
  go_to_fold_end(f);
  insert_node(f, std::move(n));
  step_forward(f);
}

// Top fold -> groups of 10 folds -> 48 text lines each (+2 marker lines).
fold_ptr build_buffer(std::size_t& text_bytes) {
  fold_ptr top = make_fold("", 0, 0);
  int lines = 0;
  while (lines + 10 * lines_per_fold + 2 < total_lines) {
    node_ptr group = make_fold_node("group", 0, 0);
    for (int k = 0; k < 10; ++k) {
      node_ptr inner = make_fold_node("inner", 2, 1);
      for (int i = 0; i < lines_per_fold - 2; ++i) {
        std::string text = line_of(lines + i);
        text_bytes += text.size();
        append(*inner->fold_record(), make_text_node(text));
      }
      append(*group->fold_record(), std::move(inner));
    }
    lines += nested_line_count(*group) + 1;
    append(*top, std::move(group));
  }
  while (top->line_count < total_lines) {
    std::string text = line_of(top->line_count);
    text_bytes += text.size();
    append(*top, make_text_node(text));
  }
  return top;
}

// Heap bytes in use, as the allocator counts them (headers and rounding included).
std::size_t heap_in_use() {
  return mallinfo2().uordblks;
}

void bench_build(benchmark::State& state) {
  std::size_t text_bytes = 0;
  std::size_t heap = 0;
  uint32_t text_lines = 0;
  for (auto _ : state) {
    text_bytes = 0;
    const std::size_t before = heap_in_use();
    fold_ptr top = build_buffer(text_bytes);
    heap = heap_in_use() - before;
    benchmark::DoNotOptimize(top->line_count);
    text_lines = 0;
    for (node* g = top->first; g != top->end_marker; g = g->next) {
      if (!g->is(node_kind::fold)) {
        ++text_lines;
        continue;
      }
      for (node* f = g->fold_record()->first; f->next; f = f->next)
        text_lines += f->fold_record()->node_count - 1;
    }
  }
  state.counters["lines"] = total_lines;
  state.counters["heap_bytes_per_line"] = double(heap) / total_lines;
  state.counters["overhead_bytes_per_text_line"] = double(heap - text_bytes) / text_lines;
  // The structure's own share: the node record plus the text's length.
  state.counters["fixed_overhead_bytes"] = double(sizeof(node) + 2);
}
BENCHMARK(bench_build)->Unit(benchmark::kMillisecond);

struct built_buffer {
  std::size_t text_bytes = 0;
  fold_ptr top = build_buffer(text_bytes);
};

built_buffer& shared_buffer() {
  static built_buffer b;
  return b;
}

// Every node of the top fold and, inside each group and fold, every line.
void bench_step_forward_walk(benchmark::State& state) {
  fold& top = *shared_buffer().top;
  uint64_t lines = 0;
  for (auto _ : state) {
    rewind_fold(top);
    while (top.current != top.end_marker) {
      if (fold* group = top.current->fold_record()) {
        rewind_fold(*group);
        while (group->current != group->end_marker) {
          fold& inner = *group->current->fold_record();
          rewind_fold(inner);
          while (inner.current != inner.end_marker) lines += uint16_t(step_forward(inner));
          step_forward(*group);
        }
      }
      step_forward(top);
    }
  }
  benchmark::DoNotOptimize(lines);
  state.SetItemsProcessed(int64_t(state.iterations()) * total_lines);
}
BENCHMARK(bench_step_forward_walk)->Unit(benchmark::kMicrosecond);

// Jumping to a line: whole folds are skipped by their counts, never walked.
void bench_jump_to_line(benchmark::State& state) {
  fold& top = *shared_buffer().top;
  uint16_t target = 0;
  for (auto _ : state) {
    target = uint16_t((target + 7919) % (total_lines - 1));
    rewind_fold(top);
    fold* f = &top;
    uint32_t line = 0;
    for (;;) {
      while (f->current != f->end_marker && line + node_lines(*f->current) <= target)
        line += uint16_t(step_forward(*f));
      fold* inner = f->current->fold_record();
      if (!inner || line == target) break;
      ++line; // the fold's own line
      rewind_fold(*inner);
      f = inner;
    }
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(bench_jump_to_line);

void bench_seek_index(benchmark::State& state) {
  fold& top = *shared_buffer().top;
  uint16_t index = 0;
  for (auto _ : state) {
    index = uint16_t((index + 37) % top.node_count);
    benchmark::DoNotOptimize(seek_index(top, index));
  }
}
BENCHMARK(bench_seek_index);

void bench_insert_remove_deep(benchmark::State& state) {
  fold& top = *shared_buffer().top;
  rewind_fold(top);
  fold& group = *top.current->fold_record();
  rewind_fold(group);
  fold& inner = *group.current->fold_record();
  for (auto _ : state) {
    insert_node(inner, make_text_node("inserted line"));
    node_ptr n = remove_node(inner);
    benchmark::DoNotOptimize(n.get());
  }
}
BENCHMARK(bench_insert_remove_deep);

} // namespace
