// Bytes the real terminal layer writes for one key stroke, with its output
// captured from a pseudo-terminal: the point of the incremental window and the
// remembered status fields is that an ordinary key costs almost nothing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "interpreter/handlers.h"
#include "commands/character_edit.h"
#include "display/prompt.h"
#include "display/window.h"
#include "entry/editor_state.h"
#include "terminal/terminal.h"
#include "text/buffer.h"
#include "text/node.h"

namespace {

constexpr uint16_t rows = 25;

// Line k of a file of the texts given over and over: one text numbered k, or
// the texts' `#` numbered by the round, so that no two pages look alike.
std::string line_of(const std::vector<std::string>& texts, int k) {
  if (texts.size() == 1) return texts[0] + std::to_string(k);
  std::string line = texts[std::size_t(k) % texts.size()];
  if (const std::size_t at = line.find('#'); at != std::string::npos)
    line.replace(at, 1, std::to_string(std::size_t(k) / texts.size()));
  return line;
}

// An editor on the real terminal layer writing into a pseudo-terminal whose
// other side the benchmark reads.
class captured_editor {
public:
  captured_editor(int lines, const std::string& text) : captured_editor(lines, {text}, rows, 80) {}
  // The lines are the texts given, one after another over and over.
  captured_editor(int lines, const std::vector<std::string>& texts, uint16_t screen_rows,
                  uint16_t screen_columns) {
    editor_reset();
    winsize size{screen_rows, screen_columns, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    setenv("TERM", "xterm", 1);
    use_real_terminal_on(slave_, slave_);
    if (!terminal_init(screen_rows == rows ? 0x0A19 : 0x0AFF)) std::abort();
    language* lang = make_language("plain", "", "", "", "", 0, 8);
    buffer* b = make_buffer("bench.txt", -1, lang);
    ed().text.current_buffer = b;
    fold& f = *b->current_fold;
    for (int k = 0; k < lines; ++k) {
      insert_node(f, make_text_node(line_of(texts, k)));
      b->line = uint16_t(b->line + step_forward(f));
    }
    b->line = uint16_t(b->line + rewind_fold(f));
    full_redraw();
    terminal_flush();
    drain();
  }
  ~captured_editor() {
    terminal_restore();
    editor_reset();
    close(master_);
    close(slave_);
  }
  captured_editor(const captured_editor&) = delete;
  captured_editor& operator=(const captured_editor&) = delete;

  // One key as the main loop runs it: the command, the cleared message line,
  // the update; returns the bytes that reached the terminal.
  std::size_t key(const std::function<void()>& command) {
    command();
    show_message("");
    redraw();
    terminal_flush();
    return drain();
  }

  std::size_t drain() {
    std::size_t total = 0;
    char chunk[4096];
    for (;;) {
      ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0) break;
      total += std::size_t(n);
    }
    return total;
  }

private:
  int master_ = -1, slave_ = -1;
};

// Runs a key per iteration; reset puts the editor back (untimed, unmeasured)
// when the key can no longer be repeated.
void measure(benchmark::State& state, captured_editor& editor, const std::function<void()>& command,
             const std::function<bool()>& needs_reset, const std::function<void()>& reset) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (needs_reset()) {
      state.PauseTiming();
      reset();
      redraw();
      terminal_flush();
      editor.drain();
      state.ResumeTiming();
    }
    bytes += editor.key(command);
  }
  state.counters["bytes_per_key"] =
      benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}

void bm_move_within_line(benchmark::State& state) {
  captured_editor editor(50, std::string(60, 'w'));
  measure(
      state, editor, character_right, [] { return current_fold().cursor_column >= 60; },
      [] { current_fold().cursor_column = 0; });
}

void bm_move_down_inside_window(benchmark::State& state) {
  captured_editor editor(50, "a line of text ");
  measure(
      state, editor, line_down, [] { return current_fold().window_row >= rows - 2; },
      [] {
        fold& f = current_fold();
        current_buffer().line = uint16_t(current_buffer().line + rewind_fold(f));
        f.window_row = 4;
      });
}

void bm_move_down_past_bottom(benchmark::State& state) {
  captured_editor editor(60000, "a line of text ");
  auto to_bottom_row = [] {
    fold& f = current_fold();
    current_buffer().line = uint16_t(current_buffer().line + seek_index(f, 30));
    f.window_row = rows - 2;
  };
  to_bottom_row();
  full_redraw();
  terminal_flush();
  editor.drain();
  measure(
      state, editor, line_down, [] { return current_fold().cursor_index >= 59990; }, to_bottom_row);
}

void bm_page_down(benchmark::State& state) {
  captured_editor editor(60000, "a line of text ");
  measure(
      state, editor, page_down, [] { return current_fold().cursor_index >= 59900; },
      [] {
        fold& f = current_fold();
        current_buffer().line = uint16_t(current_buffer().line + rewind_fold(f));
      });
}

void bm_type_character(benchmark::State& state) {
  captured_editor editor(50, "typing goes here ");
  measure(
      state, editor, [] { insert_character('x', 1); },
      [] { return current_fold().cursor_column >= 70; },
      [] {
        fold& f = current_fold();
        f.current->set_text(line_text("typing goes here"));
        f.cursor_column = 0;
      });
}

// The same page in UTF-8 text of several scripts, on a UTF-8 terminal.
void bm_page_down_utf8(benchmark::State& state) {
  setenv("LC_ALL", "C.UTF-8", 1);
  captured_editor editor(60000, "\xCE\xB3\xCF\x81\xCE\xB1\xCE\xBC\xCE\xBC\xCE\xAE caf\xC3\xA9 "
                                "\xE4\xB8\xAD\xE6\x96\x87 \xE2\x86\x92 ");
  ed().base.utf8_mode = true;
  measure(
      state, editor, page_down, [] { return current_fold().cursor_index >= 59900; },
      [] {
        fold& f = current_fold();
        current_buffer().line = uint16_t(current_buffer().line + rewind_fold(f));
      });
  unsetenv("LC_ALL");
}

// Pages of ordinary C, every row of each new, at the screen size given: what
// the window spends drawing a row shows against the small screen.
const std::vector<std::string> c_lines = {
    "/* checksum_#: the running checksum of block #, folded into 32 bits. */",
    "static unsigned long checksum_#(const unsigned char *data, size_t length,",
    "                                    unsigned long seed)",
    "{",
    "    unsigned long sum = seed ^ 0x5bd1e995UL; /* start from the seed, mixed once */",
    "    size_t index; /* the byte being added, from the first one to length - 1 */",
    "",
    "\tfor (index = 0; index < length; ++index) {",
    "\t\tsum = (sum << 5) + sum + (unsigned long)data[index]; /* sum * 33 + byte */",
    "\t\tif (sum & 0x80000000UL)",
    "            sum ^= 0x#UL; /* keep it within 31 bits */",
    "    }",
    "    if (length == 0 || data == NULL) /* nothing to add up: the seed stands for it */",
    "        return seed + #UL;",
    "    return sum; /* the caller folds it into its own running total */",
    "}",
};

void bm_page_down_c(benchmark::State& state) {
  const auto columns = uint16_t(state.range(0)), screen_rows = uint16_t(state.range(1));
  captured_editor editor(60000, c_lines, screen_rows, columns);
  measure(
      state, editor, page_down, [] { return current_fold().cursor_index >= 59000; },
      [] {
        fold& f = current_fold();
        current_buffer().line = uint16_t(current_buffer().line + rewind_fold(f));
      });
}

} // namespace

BENCHMARK(bm_page_down_c)->Args({80, 25})->Args({400, 120});
BENCHMARK(bm_move_within_line);
BENCHMARK(bm_move_down_inside_window);
BENCHMARK(bm_move_down_past_bottom);
BENCHMARK(bm_page_down);
BENCHMARK(bm_page_down_utf8);
BENCHMARK(bm_type_character);
