// The real terminal: termios raw mode, terminfo output, libtermkey input.
//
// Escape sequences sent, from the terminfo entry of TERM where it has them:
//   cup    cursor address (CSI row;col H)      el     clear to end of line (CSI K)
//   ech    erase n characters (CSI n X)        il1/dl1 insert / delete line (CSI L, CSI M)
//   csr    scroll region (CSI top;bottom r)    smcup/rmcup alternate screen (CSI ?1049 h/l)
//   civis  hide the cursor (CSI ?25 l)         cnorm  normal cursor (CSI ?12 l CSI ?25 h)
//   bel    the bell (BEL)                      sgr0   attributes off (CSI 0 m)
//   clear  clear the whole terminal (CSI H CSI 2 J)
//   rmkx   keypad back to normal mode (CSI ?1 l ESC >), for the fatal-signal restore;
//          libtermkey itself sends smkx/rmkx when it starts and stops.
// Sent as they stand, since terminfo has no entry for them:
//   CSI 0;fg;bg m  colours of a PC attribute: fg 30-37 or bright 90-97, bg 40-47 or
//                  bright 100-107 (the blink bit shows as a bright background)
//   CSI n SP q     DECSCUSR cursor style: 2 steady block, 4 steady underline,
//                  6 steady bar, 0 the terminal's own (unless terminfo has Ss/Se)
//   CSI ?2004 h/l  bracketed paste on and off: pasted text then arrives between
//                  CSI 200 ~ and CSI 201 ~, so it is not autoindented again
//   CSI ?1036 h/l  xterm's "meta sends escape" on and off, on terminals whose
//                  terminfo entry has the XT flag: Alt keys then arrive as ESC
//                  and the key, not as eight-bit characters ("ó" for Alt-S)
// Without el, ech, il1/dl1 or csr the same effect is reached by writing blanks or
// by repainting the rows that moved.
#include "terminal/real_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "entry/editor_state.h"
#include "terminal/code_page_437.h"
#include "terminal/locale_charset.h"
#include "terminal/terminfo.h"

namespace {

constexpr std::string_view bracketed_paste_on = "\x1b[?2004h";
constexpr std::string_view bracketed_paste_off = "\x1b[?2004l";
constexpr std::string_view meta_sends_escape_on = "\x1b[?1036h";
constexpr std::string_view meta_sends_escape_off = "\x1b[?1036l";

// What a fatal signal needs to give the terminal back, prepared while the
// terminal is taken so that the handler only calls write(2) and tcsetattr.
struct fatal_restore_record {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  struct termios saved = {};
  char bytes[512] = {};
  size_t length = 0;
};
fatal_restore_record fatal_restore;

constexpr int fatal_signals[] = {SIGSEGV, SIGABRT, SIGTERM, SIGHUP,
                                 SIGBUS,  SIGFPE,  SIGILL,  SIGQUIT};
constexpr size_t fatal_signal_count = sizeof fatal_signals / sizeof fatal_signals[0];
struct sigaction fatal_saved_actions[fatal_signal_count];

void on_fatal_signal(int signal_number) {
  if (fatal_restore.armed) {
    fatal_restore.armed = 0;
    ssize_t ignored = write(fatal_restore.fd, fatal_restore.bytes, fatal_restore.length);
    (void)ignored;
    tcsetattr(fatal_restore.fd, TCSANOW, &fatal_restore.saved);
  }
  for (size_t i = 0; i < fatal_signal_count; ++i)
    if (fatal_signals[i] == signal_number)
      sigaction(signal_number, &fatal_saved_actions[i], nullptr);
  raise(signal_number); // delivered with the old disposition once this returns
}

void arm_fatal_restore(int fd, const struct termios& saved, const std::string& bytes) {
  fatal_restore.fd = fd;
  fatal_restore.saved = saved;
  fatal_restore.length = std::min(bytes.size(), sizeof fatal_restore.bytes);
  std::memcpy(fatal_restore.bytes, bytes.data(), fatal_restore.length);
  fatal_restore.armed = 1;
  struct sigaction action = {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  // A signal ignored when the editor started (nohup, a service manager) stays
  // ignored: catching it would give the terminal back to an editor still running.
  for (size_t i = 0; i < fatal_signal_count; ++i) {
    sigaction(fatal_signals[i], nullptr, &fatal_saved_actions[i]);
    if (fatal_saved_actions[i].sa_handler != SIG_IGN) sigaction(fatal_signals[i], &action, nullptr);
  }
}

// A change of the terminal's size interrupts the key wait; the screen is then
// painted again from what the editor last drew, since a terminal that shrank
// and grew again has lost rows.
volatile sig_atomic_t resize_pending = 0;
struct sigaction saved_resize_action;

void on_resize(int) {
  resize_pending = 1;
}

// The signal stays blocked but while the key decoder waits (it lets it in
// then), so the repaint always happens in the wait, never in the middle of
// drawing.
sigset_t resize_signal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGWINCH);
  return set;
}

void arm_resize_repaint() {
  struct sigaction action = {};
  action.sa_handler = on_resize;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, &saved_resize_action);
  const sigset_t set = resize_signal();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void disarm_resize_repaint() {
  const sigset_t set = resize_signal();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  sigaction(SIGWINCH, &saved_resize_action, nullptr);
  resize_pending = 0;
}

// Job control: SIGTSTP gives the terminal back and stops, SIGCONT takes it
// again. Both stay blocked but while the key decoder waits, like the resize.
volatile sig_atomic_t stop_pending = 0;
volatile sig_atomic_t continue_pending = 0;
struct sigaction saved_stop_action, saved_continue_action;

void on_stop(int) {
  stop_pending = 1;
}

void on_continue(int) {
  continue_pending = 1;
}

sigset_t job_control_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  return set;
}

void arm_job_control() {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_stop;
  sigaction(SIGTSTP, &action, &saved_stop_action);
  action.sa_handler = on_continue;
  sigaction(SIGCONT, &action, &saved_continue_action);
  const sigset_t set = job_control_signals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void disarm_job_control() {
  const sigset_t set = job_control_signals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  sigaction(SIGTSTP, &saved_stop_action, nullptr);
  sigaction(SIGCONT, &saved_continue_action, nullptr);
  stop_pending = 0;
  continue_pending = 0;
}

// Stops the process as SIGTSTP would have; returns once it is continued.
void stop_for_job_control() {
  struct sigaction stop_default = {};
  stop_default.sa_handler = SIG_DFL;
  sigemptyset(&stop_default.sa_mask);
  struct sigaction ours;
  sigaction(SIGTSTP, &stop_default, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  raise(SIGTSTP); // pending while blocked; delivered as the mask opens
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
}

void disarm_fatal_restore() {
  if (!fatal_restore.armed) return;
  fatal_restore.armed = 0;
  for (size_t i = 0; i < fatal_signal_count; ++i)
    sigaction(fatal_signals[i], &fatal_saved_actions[i], nullptr);
}

std::string capability(const char* name) {
  return terminfo_string(name);
}

std::string with_parameters(const std::string& capability_string, long first, long second = 0) {
  return terminfo_format(capability_string, first, second);
}

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string attribute_sequence(uint8_t attribute) {
  int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
  bool bright_background = attribute & 0x80;
  std::string sequence = "\x1b[0;";
  sequence += std::to_string((foreground >= 8 ? 90 : 30) + ansi_colour[foreground & 7]);
  sequence += ';';
  sequence += std::to_string((bright_background ? 100 : 40) + ansi_colour[background]);
  sequence += 'm';
  return sequence;
}

constexpr uint16_t largest_screen_rows = 60;
constexpr uint16_t editor_columns = 80;

} // namespace

real_terminal::real_terminal() = default;

real_terminal::real_terminal(int input_fd, int output_fd)
    : input_fd_(input_fd), output_fd_(output_fd) {}

real_terminal::~real_terminal() {
  if (taken_over_) give_back();
  if (usable_) terminfo_release();
  if (owns_descriptor_) close(input_fd_);
}

bool real_terminal::probe() {
  if (probed_) return usable_;
  probed_ = true;
  if (input_fd_ < 0) {
    input_fd_ = output_fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    owns_descriptor_ = input_fd_ >= 0;
  }
  if (input_fd_ < 0 || !isatty(input_fd_) || !isatty(output_fd_)) {
    failure_ = "not on a terminal";
    return false;
  }
  const char* type = std::getenv("TERM");
  if (!type || !*type) {
    failure_ = "TERM is not set";
    return false;
  }
  if (!terminfo_load(output_fd_)) {
    failure_ = std::string("terminal type ") + type + " unknown";
    return false;
  }
  caps_.cursor_address = capability("cup");
  if (caps_.cursor_address.empty()) {
    failure_ = std::string("terminal type ") + type + " has no cursor addressing";
    terminfo_release();
    return false;
  }
  caps_.clear_eol = capability("el");
  caps_.erase_chars = capability("ech");
  caps_.insert_line = capability("il1");
  caps_.delete_line = capability("dl1");
  caps_.scroll_region = capability("csr");
  caps_.enter_alternate = capability("smcup");
  caps_.leave_alternate = capability("rmcup");
  caps_.cursor_hidden = capability("civis");
  caps_.cursor_normal = capability("cnorm");
  caps_.cursor_style = capability("Ss");
  caps_.cursor_style_reset = capability("Se");
  caps_.bell = capability("bel");
  if (caps_.bell.empty()) caps_.bell.assign(1, '\a');
  caps_.attributes_off = capability("sgr0");
  if (caps_.attributes_off.empty()) caps_.attributes_off = "\x1b[0m";
  caps_.clear_all = capability("clear");
  caps_.keypad_off = capability("rmkx");
  xterm_compatible_ = terminfo_flag("XT");
  utf8_ = locale_is_utf8();
  usable_ = true;
  return true;
}

void real_terminal::read_device_size() {
  struct winsize size = {};
  if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    device_rows_ = size.ws_row;
    device_columns_ = size.ws_col;
    return;
  }
  int rows = terminfo_number("lines"), columns = terminfo_number("cols");
  device_rows_ = rows > 0 ? uint16_t(rows) : 0;
  device_columns_ = columns > 0 ? uint16_t(columns) : 0;
}

void real_terminal::note_too_small() {
  failure_ = "terminal of " + std::to_string(device_columns_) + " columns and " +
             std::to_string(device_rows_) + " rows, too small (at least 80 columns and 10 rows)";
}

// The reason stands until a mode is set: a terminal of fewer rows than any
// mode accepts is never asked for one.
int real_terminal::current_rows() {
  if (!probe()) return 0;
  read_device_size();
  note_too_small();
  return device_rows_;
}

// A mode fits in the terminal's leftmost 80 columns and at most 60 rows.
bool real_terminal::set_mode(uint16_t rows) {
  if (!probe()) return false;
  read_device_size();
  if (device_columns_ < editor_columns || rows == 0 || rows > device_rows_ ||
      rows > largest_screen_rows) {
    note_too_small();
    return false;
  }
  rows_ = rows;
  grid_ = cell_grid(rows, editor_columns);
  failure_.clear();
  return true;
}

std::string real_terminal::restore_bytes() const {
  std::string bytes = caps_.attributes_off;
  bytes += with_parameters(caps_.scroll_region, 0, device_rows_ - 1);
  bytes += caps_.cursor_normal;
  bytes += caps_.cursor_style_reset.empty() ? std::string("\x1b[0 q") : caps_.cursor_style_reset;
  bytes += caps_.keypad_off;
  bytes += bracketed_paste_off;
  if (xterm_compatible_) bytes += meta_sends_escape_off;
  bytes += caps_.leave_alternate;
  return bytes;
}

void real_terminal::take_over() {
  if (taken_over_ || !usable_) return;
  // The settings found when the editor first took the terminal are the ones
  // given back, also after a command that left the terminal in another state.
  if (!termios_saved_) termios_saved_ = tcgetattr(input_fd_, &saved_termios_) == 0;
  arm_fatal_restore(output_fd_, saved_termios_, restore_bytes());
  enter_raw_mode();
  arm_resize_repaint();
  arm_job_control();
  taken_over_ = true;
  send_take_over_bytes();
  keys_ = std::make_unique<key_decoder>(input_fd_, utf8_);
}

// Raw mode made from the settings found when the terminal was first taken.
void real_terminal::enter_raw_mode() {
  struct termios raw = saved_termios_;
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~tcflag_t(OPOST);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(input_fd_, TCSAFLUSH, &raw);
}

void real_terminal::send_take_over_bytes() {
  sent_row_ = sent_column_ = -1;
  sent_attribute_ = -1;
  sent_shape_ = -2;
  region_top_ = region_bottom_ = -1;
  emit(caps_.enter_alternate);
  emit(bracketed_paste_on);
  if (xterm_compatible_) emit(meta_sends_escape_on);
  emit(caps_.attributes_off);
  emit(caps_.clear_all);
  flush();
}

// SIGTSTP: the terminal goes back as found and the editor stops; SIGCONT
// (after that stop or after any other) takes it again and repaints it.
void real_terminal::handle_job_control() {
  if (!taken_over_) return;
  if (stop_pending) {
    stop_pending = 0;
    flush();
    keys_->suspend();
    write_all(restore_bytes());
    tcsetattr(input_fd_, TCSADRAIN, &saved_termios_);
    stop_for_job_control();
    continue_pending = 1;
  }
  if (!continue_pending) return;
  continue_pending = 0;
  enter_raw_mode();
  send_take_over_bytes();
  keys_->resume();
  read_device_size();
  const uint16_t rows = std::min(rows_, device_rows_);
  if (rows > 0) repaint_rows(0, uint16_t(rows - 1));
  flush();
}

void real_terminal::give_back() {
  if (!taken_over_) return;
  flush();
  keys_.reset(); // libtermkey sends rmkx as it stops
  write_all(restore_bytes());
  tcsetattr(input_fd_, TCSADRAIN, &saved_termios_);
  disarm_job_control();
  disarm_resize_repaint();
  disarm_fatal_restore();
  taken_over_ = false;
}

void real_terminal::move_to(uint16_t row, uint16_t column) {
  if (sent_row_ == row && sent_column_ == column) return;
  emit(with_parameters(caps_.cursor_address, row, column));
  sent_row_ = row;
  sent_column_ = column;
}

void real_terminal::use_attribute(uint8_t attribute) {
  if (sent_attribute_ == attribute) return;
  emit(attribute_sequence(attribute));
  sent_attribute_ = attribute;
}

void real_terminal::put_cells(uint16_t row, uint16_t column, std::u32string_view glyphs,
                              uint8_t attribute) {
  if (!grid_.contains(row, column) || glyphs.empty()) return;
  glyphs = glyphs.substr(0, editor_columns - column);
  // A wide character's right half alone is sent as a blank: the terminal
  // clears the half it overwrites.
  if (glyphs.front() == wide_right_half) {
    grid_.put(row, column, U" ", attribute);
    glyphs.remove_prefix(1);
    move_to(row, column);
    use_attribute(attribute);
    emit(" ");
    ++sent_column_;
    if (glyphs.empty()) return;
    ++column;
  }
  grid_.put(row, column, glyphs, attribute);
  move_to(row, column);
  use_attribute(attribute);
  for (char32_t g : glyphs) append_cell_glyph(output_, g, utf8_);
  sent_column_ += int(glyphs.size());
  if (sent_column_ >= device_columns_) sent_row_ = sent_column_ = -1; // pending wrap
}

void real_terminal::blank_cells(uint16_t row, uint16_t left, uint16_t right) {
  move_to(row, left);
  uint16_t count = uint16_t(right - left + 1);
  if (right == device_columns_ - 1 && !caps_.clear_eol.empty()) {
    emit(caps_.clear_eol);
  } else if (!caps_.erase_chars.empty()) {
    emit(with_parameters(caps_.erase_chars, count));
  } else {
    emit(std::string(count, ' '));
    sent_column_ += count;
    if (sent_column_ >= device_columns_) sent_row_ = sent_column_ = -1;
  }
}

void real_terminal::clear_rectangle(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                                    uint8_t attribute) {
  if (rows_ == 0 || left >= editor_columns) return;
  bottom = std::min<uint16_t>(bottom, rows_ - 1);
  right = std::min<uint16_t>(right, editor_columns - 1);
  if (top > bottom || left > right) return;
  grid_.clear(top, left, bottom, right, attribute);
  use_attribute(attribute);
  for (uint32_t row = top; row <= bottom; ++row) blank_cells(uint16_t(row), left, right);
}

void real_terminal::use_region(uint16_t top, uint16_t bottom) {
  if (region_top_ == top && region_bottom_ == bottom) return;
  emit(with_parameters(caps_.scroll_region, top, bottom));
  region_top_ = top;
  region_bottom_ = bottom;
  sent_row_ = sent_column_ = -1; // setting the region homes the cursor
}

void real_terminal::repaint_rows(uint16_t top, uint16_t bottom) {
  const uint16_t columns = std::min(editor_columns, device_columns_);
  for (uint32_t row = top; row <= bottom; ++row) {
    for (uint16_t column = 0; column < columns; ++column) {
      const screen_cell& cell = grid_.cell(uint16_t(row), column);
      if (cell.character == wide_right_half) continue; // sent with its left half
      const bool wide = column + 1 < columns &&
                        grid_.cell(uint16_t(row), uint16_t(column + 1)).character == wide_right_half;
      move_to(uint16_t(row), column);
      use_attribute(cell.attribute);
      append_cell_glyph(output_, cell.character, utf8_);
      const int next = column + (wide ? 2 : 1);
      sent_column_ = next >= device_columns_ ? -1 : next;
      if (sent_column_ < 0) sent_row_ = -1;
    }
  }
}

// The region runs from the top row to the bottom of the moving rows, so that
// lines below it stay and lines above are not in it; the cursor row is in it.
void real_terminal::scroll(bool down, uint16_t top, uint16_t bottom, uint8_t attribute) {
  if (rows_ == 0) return;
  bottom = std::min<uint16_t>(bottom, rows_ - 1);
  if (top > bottom) return;
  if (down)
    grid_.scroll_down(top, bottom, attribute);
  else
    grid_.scroll_up(top, bottom, attribute);
  const std::string& line_capability = down ? caps_.insert_line : caps_.delete_line;
  bool whole_width = device_columns_ == editor_columns || device_columns_ > editor_columns;
  if (line_capability.empty() || caps_.scroll_region.empty() || !whole_width) {
    repaint_rows(top, bottom);
    return;
  }
  use_region(0, bottom);
  move_to(top, 0);
  use_attribute(attribute); // the new row takes the background colour
  emit(line_capability);
  sent_row_ = sent_column_ = -1;
}

void real_terminal::scroll_down(uint16_t top, uint16_t bottom, uint8_t attribute) {
  scroll(true, top, bottom, attribute);
}

void real_terminal::scroll_up(uint16_t top, uint16_t bottom, uint8_t attribute) {
  scroll(false, top, bottom, attribute);
}

void real_terminal::place_cursor(uint16_t row, uint16_t column) {
  cursor_row_ = row;
  cursor_column_ = column;
}

// The shape is sent with the next flush, and only when it differs from what the
// terminal shows: an update that hides the cursor while it draws and shows it
// again costs nothing on the wire, since the whole update goes out in one write.
void real_terminal::set_cursor_shape(int shape) {
  wanted_shape_ = shape < 0 || shape > 3 ? -1 : shape;
}

void real_terminal::send_cursor_shape() {
  const int shape = wanted_shape_;
  if (shape == sent_shape_ || !taken_over_) return;
  sent_shape_ = shape;
  if (shape == 3) {
    emit(caps_.cursor_hidden);
    return;
  }
  emit(caps_.cursor_normal);
  if (shape < 0) {
    emit(caps_.cursor_style_reset.empty() ? std::string("\x1b[0 q") : caps_.cursor_style_reset);
    return;
  }
  static constexpr int decscusr_style[3] = {2, 4, 6};
  if (!caps_.cursor_style.empty())
    emit(with_parameters(caps_.cursor_style, decscusr_style[shape]));
  else
    emit("\x1b[" + std::to_string(decscusr_style[shape]) + " q");
}

void real_terminal::beep() {
  emit(caps_.bell);
}

void real_terminal::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(output_fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return; // the terminal is gone; nothing more to show
    bytes.remove_prefix(size_t(written));
  }
}

void real_terminal::flush() {
  if (!taken_over_) {
    output_.clear();
    return;
  }
  if (rows_ > 0) {
    uint16_t row = std::min<uint16_t>(cursor_row_, rows_ - 1);
    uint16_t column = std::min<uint16_t>(cursor_column_, editor_columns - 1);
    move_to(row, column);
  }
  send_cursor_shape();
  write_all(output_);
  output_.clear();
}

void real_terminal::repaint_after_resize() {
  if (!resize_pending || !taken_over_) return;
  resize_pending = 0;
  read_device_size();
  region_top_ = region_bottom_ = -1;
  sent_row_ = sent_column_ = sent_attribute_ = -1;
  emit(caps_.attributes_off);
  emit(caps_.clear_all);
  const uint16_t rows = std::min(rows_, device_rows_);
  if (rows > 0) repaint_rows(0, uint16_t(rows - 1));
  flush();
}

key_code real_terminal::read_key() {
  for (;;) {
    flush();
    std::optional<key_code> key =
        keys_ ? keys_->wait_key([this] {
          handle_job_control();
          repaint_after_resize();
        })
              : std::nullopt;
    if (!key) {
      // The terminal has gone away: there is no one left to edit for.
      raise(SIGHUP);
      give_back();
      std::_Exit(1);
    }
    if (*key != 0) return *key;
    if (keys_->pasting()) return key_not_storable; // never dropped one by one
    beep(); // a key the PC keyboard has no code for
  }
}

void use_real_terminal() {
  ed().terminal.platform = std::make_unique<real_terminal>();
}

void use_real_terminal_on(int input_fd, int output_fd) {
  ed().terminal.platform = std::make_unique<real_terminal>(input_fd, output_fd);
}
