#pragma once
// The terminal handler: the only code that touches the screen and the keyboard.
// The operations work on the platform installed in the editor's terminal state:
// the real terminal (termios, terminfo, libtermkey) or the in-memory screen of
// the tests.
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/key_codes.h"

// Not a key: what a platform's read_key gives when the terminal's size changed.
constexpr key_code terminal_resized = 0xFFFF;

// The screen is the terminal's size, however large; below the least the
// editor waits for the terminal to grow.
constexpr uint16_t least_screen_columns = 80;
constexpr uint16_t least_screen_rows = 10;
// The screen the terminal handler set is one the editor can lay out.
bool screen_size_is_good();

// The narrow seam below the handler. Positions are 0-based (row, column).
// Writes, clears and scrolls reaching outside the device are cut to it.
class terminal_platform {
public:
  virtual ~terminal_platform() = default;
  virtual int current_rows() = 0;    // rows of the device as found, 0 when there is none
  virtual int current_columns() = 0; // its columns, 0 when there is none
  // Accepts a screen of that many rows and columns? Afterwards the platform
  // knows nothing of what the terminal shows and sends everything again.
  virtual bool set_mode(uint16_t rows, uint16_t columns) = 0;
  virtual void take_over() = 0;             // raw keys, alternate screen, ...
  virtual void give_back() = 0;             // everything as found
  // Whether giving the terminal back throws away what the editor showed (it
  // drew on a screen of its own): then the picture need not be cleared first.
  virtual bool give_back_discards_screen() const { return false; }
  // Writes the glyphs, one a cell, on one row; they never pass its end.
  virtual void put_cells(uint16_t row, uint16_t column, std::u32string_view glyphs,
                         uint8_t attribute) = 0;
  // The same for bytes, each the code page 437 glyph of its value (printable
  // ASCII as itself), written without being widened to glyphs first.
  virtual void put_bytes(uint16_t row, uint16_t column, std::string_view bytes,
                         uint8_t attribute);
  // The same, and the rest of the row blank in the attribute.
  virtual void put_bytes_to_end(uint16_t row, uint16_t column, std::string_view bytes,
                                uint8_t attribute);
  virtual void clear_rectangle(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                               uint8_t attribute) = 0;
  // Rows top to bottom of the editor's columns move down (an inserted line at
  // top) or up (the line at top deleted); the row that comes in is blank.
  virtual void scroll_down(uint16_t top, uint16_t bottom, uint8_t attribute) = 0;
  virtual void scroll_up(uint16_t top, uint16_t bottom, uint8_t attribute) = 0;
  virtual void place_cursor(uint16_t row, uint16_t column) = 0;
  virtual void
  set_cursor_shape(int shape) = 0; // 0 block, 1 underline, 2 half, 3 hidden, else as found
  virtual void beep() = 0;
  virtual void flush() = 0; // send buffered output
  // Send what changed on these rows now; the rest may wait for the next flush.
  virtual void flush_rows(uint16_t, uint16_t) { flush(); }
  // Waits; never 0; terminal_resized when the terminal's size has changed.
  virtual key_code read_key() = 0;
  virtual bool pasting() const { return false; } // the last key came from a paste
  // Why no mode could be set (terminal_init failed), for the user.
  virtual std::string failure_reason() const { return {}; }
  // The bytes of the character behind the last key_text read.
  virtual std::string typed_text() const { return {}; }
  virtual bool keys_waiting() { return false; }  // typed ahead: a key can be read at once
  // Blanks the whole terminal and says so, for a terminal below the least size.
  virtual void show_too_small() = 0;
  // Another program may have written over the screen: nothing of what the
  // terminal shows is known any more, so the next flush sends everything.
  virtual void forget_shown() {}
};

// A typed character of more than one byte (UTF-8 mode): its bytes come with
// the key (typed_key::text). Never a PC key code.
constexpr key_code key_text = 0xFFFE;
// Pasted text held a character with no code (code page 437 lacks it): the
// paste cannot be typed as it is. Never a PC key code.
constexpr key_code key_not_storable = 0xFFFD;

// Set by SIGINT; process-wide because a signal handler writes it.
extern std::atomic<int> break_pending;
// Set to the signal (SIGHUP, SIGTERM) that ended the session; the key wait
// sees it and calls on_session_end.
extern volatile sig_atomic_t session_end_signal;

// Writes all the bytes to the descriptor, unless the session has ended and
// the writes stall (a terminal that no longer reads): then it gives up.
void write_unless_stalled(int fd, std::string_view bytes);

// Ends the editor's session: on_session_end when one is set, else the
// terminal given back and exit status 4. Does not return.
[[noreturn]] void terminal_session_ended();

// A mode request's low byte: screen rows wanted (0xFF: the rows the terminal
// has); high byte: the fewest rows acceptable.
constexpr uint16_t terminal_mode_keep_rows = 0x0AFF;
constexpr uint16_t terminal_mode_25_rows = 0x0A19;
bool terminal_init(uint16_t terminal_mode_request); // false when no mode fits
std::string terminal_failure_reason();             // why terminal_init failed; may be empty
void terminal_restore();
void terminal_move(uint16_t row, uint16_t column);
void terminal_move_row(uint16_t row);
void terminal_clear_screen();
// The next flush paints the whole screen, whatever the terminal shows now.
void terminal_forget_shown();
void terminal_set_attribute(uint16_t attribute);
void terminal_set_cursor_shape(int shape);
void terminal_insert_line();
void terminal_delete_line();
void terminal_clear_to_eol();
void terminal_put_char(uint8_t ch);
void terminal_put_string(std::string_view s); // code page 437 bytes, one a cell
// The bytes from the cursor on, cut at the row's end, and blanks after them to
// the end of the row: the row terminal_put_string and terminal_clear_to_eol
// leave, in one write. The cursor ends after the bytes.
void terminal_put_line(std::string_view s);
void terminal_put_glyphs(std::u32string_view glyphs);
void terminal_tty_char(uint8_t ch);
void terminal_tty_string(std::string_view s);
void terminal_beep();
// Sends pending output first, unless keys are already waiting (type-ahead)
// and the key just handled took less than output_hold_ms: a run of keys
// sends its last screen only, a key that runs long shows what it did before
// the next is handled. Follows resizes.
key_code terminal_read_key();
// A key as read, with the bytes of its character when it is key_text.
struct typed_key {
  key_code code = 0;
  std::string text; // empty unless code is key_text
};
// The same wait as terminal_read_key, keeping a key_text's character.
typed_key terminal_read_typed_key();
constexpr int64_t output_hold_ms = 50;
// The next key's read will not send output: keys are waiting and the key
// just handled was short. What the screen shows may then wait too.
bool terminal_output_held();
bool terminal_break_pending(); // a Ctrl-Break came since the last call
void terminal_flush(); // write buffered output now
// Writes what changed on these rows now, the rest with the next flush: a
// notice of long work goes out without the screen it will change.
void terminal_flush_rows(uint16_t top, uint16_t bottom);

// Installs the real terminal as the platform (the program's entry does this):
// the controlling terminal, or the given pair of descriptors (for example a
// pseudo-terminal's slave), which stay the caller's to close.
void use_real_terminal();
void use_real_terminal_on(int input_fd, int output_fd);
