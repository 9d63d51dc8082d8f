// The terminal handler's operations: the cursor and attribute it keeps, and
// their effect on the installed platform.
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "terminal/cell_grid.h"

// Turns cursor, attribute, text and scrolling operations into calls on the installed platform,
// with the cursor, attribute and screen size kept in the shared state that terminal() returns.
// terminal_init settles a size and takes the terminal over; terminal_restore undoes that, and does
// nothing unless terminal_init has succeeded. Drawing reaches the device through a flush, which
// terminal_read_typed_key asks for before it waits, unless typed keys are already queued. That
// same read loop is where a resize is noticed and the screen redrawn. Break presses travel apart
// from keys, as a flag set by the signal handler and taken by terminal_break_pending.
std::atomic<int> break_pending{0};
// Zero while the session runs. Its type is one a signal handler may store to.
volatile sig_atomic_t session_end_signal = 0;

// Partial writes advance through the bytes until none are left. An error other than EINTR, or a
// write of zero bytes, drops the rest without telling the caller.
void write_unless_stalled(int fd, std::string_view bytes) {
  // Once the session has ended a timer interrupts a blocked write a few times
  // a second; two interruptions without a byte written end the attempt.
  constexpr int most_stalls = 2;
  int stalls = 0;
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(std::size_t(written));
      stalls = 0;
      continue;
    }
    // The stall count rises only once session_end_signal is set, because && stops before the
    // increment otherwise. Then a first interruption makes it 1 and the write is retried; a second
    // in a row makes it 2 and the attempt ends. Before the session ends, interrupted writes are
    // retried without limit.
    if (written < 0 && errno == EINTR && !(session_end_signal && ++stalls >= most_stalls)) continue;
    return;
  }
}

namespace {

// Borrowed pointer: the state keeps ownership. It is null while no platform is installed, so
// callers test it or rely on an earlier test.
terminal_platform* platform() {
  return terminal().platform.get();
}

void place_hardware_cursor() {
  if (platform()) platform()->place_cursor(terminal().terminal_row, terminal().terminal_column);
}

// Several presses before the flag is read count as one.
void on_break_signal(int) {
  break_pending.store(1);
}

// Ctrl-Break is SIGINT here. Left ignored when it was ignored at start.
void take_break_signal() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // One call both saves the old action and starts ignoring SIGINT, so no signal can end the
  // process between looking at the old action and installing the handler.
  sigaction(SIGINT, &ignore, &terminal().saved_break_action);
  if (terminal().saved_break_action.sa_handler == SIG_IGN) return;
  struct sigaction handler = {};
  handler.sa_handler = on_break_signal;
  sigemptyset(&handler.sa_mask);
  // Restartable system calls resume after the signal instead of failing with EINTR, so a break is
  // noticed by polling the flag.
  handler.sa_flags = SA_RESTART;
  sigaction(SIGINT, &handler, nullptr);
}

void give_break_signal_back() {
  sigaction(SIGINT, &terminal().saved_break_action, nullptr);
}

// Writes glyphs on one row from the cursor on.
void put_on_row(std::u32string_view glyphs) {
  if (platform())
    platform()->put_cells(terminal().terminal_row, terminal().terminal_column, glyphs,
                          terminal().current_attribute);
}

void put_bytes_on_row(const terminal_state& t, std::string_view bytes) {
  if (terminal_platform* p = t.platform.get())
    p->put_bytes(t.terminal_row, t.terminal_column, bytes, t.current_attribute);
}

int64_t now_ms() {
  // An installed clock replaces the steady one. Only differences between two readings are used.
  if (terminal().clock_ms) return terminal().clock_ms();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void send_output() {
  // The hook is cleared before it runs, so it runs once, and a hook that installs a successor does
  // not have it wiped. It comes before the flush so that what it draws is sent too.
  if (void (*draw_held)() = std::exchange(terminal().before_output, nullptr)) draw_held();
  if (platform()) platform()->flush();
}

void send_output_unless_typed_ahead() {
  if (!terminal_output_held()) send_output();
}

// The rows a mode request gives on a terminal of that many rows: 0xFF in the
// low byte asks for all of them.
int rows_for_request(uint16_t request, int device_rows) {
  // On a 50-row device, 0x14FF gives 50 and 0x1419 gives 25; on a 20-row device 0x1419 gives 20.
  // The high byte, the least acceptable row count, is left to the callers.
  const int wanted = (request & 0xFF) == 0xFF ? device_rows : request & 0xFF;
  return std::min(wanted, device_rows);
}

int columns_for_device(int device_columns) {
  return device_columns;
}

// The terminal's size changed: the mode follows it (a mode of fewer rows keeps
// them while they fit) and everything is drawn again; below the least size
// the editor only says so and waits.
void follow_resize() {
  terminal_state& t = terminal();
  const int device_rows = platform()->current_rows();
  const int device_columns = platform()->current_columns();
  const int least = std::max<int>(t.mode_request >> 8, least_screen_rows);
  const int rows = rows_for_request(t.mode_request, device_rows);
  const int columns = columns_for_device(device_columns);
  // The order matters: set_mode is not asked for a size already known to be too small. On failure
  // the state keeps its former size.
  if (rows < least || columns < least_screen_columns ||
      !platform()->set_mode(uint16_t(rows), uint16_t(columns))) {
    t.too_small = true;
    platform()->show_too_small();
    send_output();
    return;
  }
  t.too_small = false;
  t.screen_rows = uint16_t(rows);
  t.screen_columns = uint16_t(columns);
  // Called last, so that the redraw sees the new size.
  if (t.resized) t.resized();
}

} // namespace

void terminal_platform::put_bytes(uint16_t row, uint16_t column, std::string_view bytes,
                                  uint8_t attribute) {
  put_cells(row, column, byte_glyphs(bytes), attribute);
}

void terminal_platform::put_bytes_to_end(uint16_t row, uint16_t column, std::string_view bytes,
                                         uint8_t attribute) {
  put_bytes(row, column, bytes, attribute);
  // Counts one cell per byte: 5 bytes at column 70 clear from column 75 on. The sum is wider than
  // 16 bits, so a huge text skips the clear instead of wrapping round to a low column.
  const std::size_t end = column + bytes.size();
  if (end <= UINT16_MAX) clear_rectangle(row, uint16_t(end), row, UINT16_MAX, attribute);
}

bool terminal_init(uint16_t terminal_mode_request) {
  terminal_state& t = terminal();
  if (!platform()) return false;
  // A repeated call succeeds without applying its new request.
  if (t.terminal_ready) return true;
  const int device_rows = platform()->current_rows();
  const int columns = columns_for_device(platform()->current_columns());
  const int wanted = rows_for_request(terminal_mode_request, device_rows);
  const int least = terminal_mode_request >> 8;
  bool accepted = false;
  // Tries one row fewer after each refusal: 0x14FF on 50 rows tries 50, 49 and so on down to 20.
  // If the device has fewer rows than the least, nothing is tried and the call fails.
  for (int rows = wanted; rows >= least && rows > 0 && !accepted; --rows) {
    t.screen_rows = uint16_t(rows);
    accepted = columns >= least_screen_columns && platform()->set_mode(uint16_t(rows), uint16_t(columns));
  }
  if (!accepted) return false;
  t.screen_columns = uint16_t(columns);
  // Kept so that follow_resize can apply the same request to a new device size.
  t.mode_request = terminal_mode_request;
  t.too_small = false;
  // Done before the takeover, so a break from here on does not end the process with the terminal
  // still taken.
  take_break_signal();
  platform()->take_over();
  terminal_set_cursor_shape(0);
  // Must precede the clear, which fills with the current attribute.
  terminal_set_attribute(7);
  terminal_clear_screen();
  t.terminal_ready = true;
  return true;
}

std::string terminal_failure_reason() {
  return platform() ? platform()->failure_reason() : std::string("no terminal");
}

void terminal_restore() {
  terminal_state& t = terminal();
  if (!t.terminal_ready) return;
  terminal_set_attribute(7);
  // The shell gets a blank screen: the editor's own goes with its picture,
  // any other is cleared (at 400x120 that is 48,000 cells).
  if (platform()->give_back_discards_screen())
    terminal_move(0, 0);
  else
    terminal_clear_screen();
  platform()->set_cursor_shape(-1);
  // Comes after the clearing and the cursor shape, which need the terminal still taken.
  platform()->give_back();
  give_break_signal_back();
  t.terminal_ready = false;
}

void terminal_move(uint16_t row, uint16_t column) {
  terminal_state& t = terminal();
  t.terminal_column = column;
  t.terminal_row = row;
  if (terminal_platform* p = t.platform.get()) p->place_cursor(row, column);
}

void terminal_move_row(uint16_t row) {
  terminal_move(row, 0);
}

void terminal_clear_screen() {
  terminal_state& t = terminal();
  // Without the row test, zero rows would make the bottom row wrap to 65535.
  if (platform() && t.screen_rows > 0)
    platform()->clear_rectangle(0, 0, t.screen_rows - 1, t.screen_columns - 1, t.current_attribute);
  terminal_move(0, 0);
}

void terminal_forget_shown() {
  if (platform()) platform()->forget_shown();
}

void terminal_set_attribute(uint16_t attribute) {
  terminal().current_attribute = uint8_t(attribute & 0xFF);
  // The character sits in the low byte and the attribute in the high one: attribute 7 gives
  // 0x0720.
  terminal().blank_cell = uint16_t(0x20 | (terminal().current_attribute << 8));
}

void terminal_set_cursor_shape(int shape) {
  terminal().cursor_shape = shape;
  if (platform()) platform()->set_cursor_shape(shape);
}

void terminal_insert_line() {
  terminal_state& t = terminal();
  if (platform() && t.terminal_row < t.screen_rows)
    platform()->scroll_down(t.terminal_row, t.screen_rows - 1, t.current_attribute);
}

void terminal_delete_line() {
  terminal_state& t = terminal();
  if (platform() && t.terminal_row < t.screen_rows)
    platform()->scroll_up(t.terminal_row, t.screen_rows - 1, t.current_attribute);
}

void terminal_clear_to_eol() {
  terminal_state& t = terminal();
  if (platform() && t.terminal_column < t.screen_columns)
    platform()->clear_rectangle(t.terminal_row, t.terminal_column, t.terminal_row,
                                t.screen_columns - 1, t.current_attribute);
}

namespace {
// A cursor past the last column after a write goes on at the next row's start.
void wrap_past_last_column(terminal_state& t) {
  // Subtracts a single width, so column 80 of 80 becomes column 0 one row down. The row is not
  // checked against the screen's last, and nothing scrolls.
  if (t.terminal_column >= t.screen_columns) {
    t.terminal_column = uint16_t(t.terminal_column - t.screen_columns);
    ++t.terminal_row;
  }
}
} // namespace

void terminal_put_char(uint8_t ch) {
  terminal_state& t = terminal();
  const glyph g = ch;
  // A character beyond the edge is not drawn but still advances the cursor: at width 80, column 85
  // becomes 86 and then wraps to 6.
  if (t.terminal_column < t.screen_columns) put_on_row(std::u32string_view(&g, 1));
  ++t.terminal_column;
  wrap_past_last_column(t);
  place_hardware_cursor();
}

// Characters past the right edge continue on the next row; the cursor ends
// after the last one.
void terminal_put_string(std::string_view s) {
  terminal_state& t = terminal();
  while (!s.empty()) {
    if (t.terminal_column >= t.screen_columns) {
      // terminal_move does not limit the column, hence the remainder: 170 at width 80 becomes 10,
      // yet the row advances by one. The width must be nonzero by now.
      t.terminal_column = uint16_t(t.terminal_column % t.screen_columns);
      ++t.terminal_row;
    }
    // With 12 characters at column 75 of 80, the first piece is 5 long and the next 7, leaving the
    // cursor at column 7.
    const std::string_view piece = s.substr(0, std::size_t(t.screen_columns - t.terminal_column));
    put_bytes_on_row(t, piece);
    t.terminal_column = uint16_t(t.terminal_column + piece.size());
    s.remove_prefix(piece.size());
  }
  wrap_past_last_column(t);
  if (terminal_platform* p = t.platform.get()) p->place_cursor(t.terminal_row, t.terminal_column);
}

void terminal_put_line(std::string_view s) {
  terminal_state& t = terminal();
  if (t.terminal_column >= t.screen_columns) {
    terminal_put_string(s);
    return;
  }
  // Text is cut at the right edge, not continued below: 20 characters at column 70 of 80 keep 10,
  // and the cursor then wraps to the next row's start.
  s = s.substr(0, std::size_t(t.screen_columns - t.terminal_column));
  if (terminal_platform* p = t.platform.get())
    p->put_bytes_to_end(t.terminal_row, t.terminal_column, s, t.current_attribute);
  t.terminal_column = uint16_t(t.terminal_column + s.size());
  wrap_past_last_column(t);
  if (terminal_platform* p = t.platform.get()) p->place_cursor(t.terminal_row, t.terminal_column);
}

void terminal_put_glyphs(std::u32string_view s) {
  terminal_state& t = terminal();
  while (!s.empty()) {
    if (t.terminal_column >= t.screen_columns) {
      t.terminal_column = uint16_t(t.terminal_column % t.screen_columns);
      ++t.terminal_row;
    }
    size_t room = t.screen_columns - t.terminal_column;
    std::u32string_view piece = s.substr(0, room);
    put_on_row(piece);
    t.terminal_column = uint16_t(t.terminal_column + piece.size());
    s.remove_prefix(piece.size());
  }
  wrap_past_last_column(t);
  place_hardware_cursor();
}

void terminal_tty_char(uint8_t ch) {
  terminal_state& t = terminal();
  switch (ch) {
  case '\n':
    ++t.terminal_row;
    t.terminal_column = 0;
    break;
  case '\t':
    // Moves to the next multiple of 8, even from a tab stop: 10 goes to 16, and 16 to 24. No cells
    // are drawn over.
    t.terminal_column = uint16_t((t.terminal_column / 8 + 1) * 8);
    if (t.terminal_column >= t.screen_columns) {
      t.terminal_column = 0;
      ++t.terminal_row;
    }
    break;
  case '\b':
    if (t.terminal_column == 0) {
      t.terminal_column = t.screen_columns - 1;
      --t.terminal_row;
    } else {
      --t.terminal_column;
    }
    break;
  case '\r': t.terminal_column = 0; break;
  default: terminal_put_char(ch); return;
  }
  place_hardware_cursor();
}

void terminal_tty_string(std::string_view s) {
  for (char c : s) terminal_tty_char(static_cast<uint8_t>(c));
}

void terminal_beep() {
  if (platform()) platform()->beep();
}

key_code terminal_read_key() {
  // Drops the text that accompanies key_text; callers that need it use terminal_read_typed_key.
  return terminal_read_typed_key().code;
}

typed_key terminal_read_typed_key() {
  if (!platform()) throw std::logic_error("no terminal to read a key from");
  for (;;) {
    send_output_unless_typed_ahead();
    const key_code key = platform()->read_key();
    if (key == terminal_resized) {
      follow_resize();
      continue;
    }
    if (key == 0 || terminal().too_small) continue; // keys wait for a terminal large enough
    // Stamped only for keys handed to the caller; terminal_output_held measures from here how long
    // the handling took.
    terminal().key_began_ms = now_ms();
    terminal().paste_in_progress = platform()->pasting();
    if (key == key_text) return {key, platform()->typed_text()};
    return {key, {}};
  }
}

// While keys wait, the screen they will change is not worth sending (nor
// working out), unless the key just handled ran long itself: a search or a
// filter shows its outcome before the keys typed behind it.
bool terminal_output_held() {
  const terminal_state& t = terminal();
  // A negative start time means no key has been timed yet, so waiting keys alone hold the output.
  return platform() && platform()->keys_waiting() &&
         (t.key_began_ms < 0 || now_ms() - t.key_began_ms < output_hold_ms);
}

bool terminal_break_pending() {
  // Reads and clears in one step, so a break arriving meanwhile is kept for the next call.
  return break_pending.exchange(0) != 0;
}

void terminal_flush() {
  send_output();
}

void terminal_flush_rows(uint16_t top, uint16_t bottom) {
  // Unlike terminal_flush, this does not run the before_output hook.
  if (platform()) platform()->flush_rows(top, bottom);
}

void terminal_session_ended() {
  if (void (*end)() = terminal().on_session_end) end();
  terminal_restore();
  // Skips atexit handlers and static destructors, so the terminal has to be restored explicitly
  // first.
  std::_Exit(4);
}

bool screen_size_is_good() {
  const terminal_state& t = terminal();
  // Can be false after a successful terminal_init, which takes its least row count from the
  // request alone.
  return t.screen_columns >= least_screen_columns && t.screen_rows >= least_screen_rows;
}
