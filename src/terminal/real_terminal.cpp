// The real terminal: termios raw mode, terminfo output, libtermkey input.
//
// What the terminal shows is kept in an output model; a flush sends only the
// cells that changed since the last one (output_model.cpp says how). Escape
// sequences sent, from the terminfo entry of TERM where it has them:
//   cup    cursor address (CSI row;col H)      home   CSI H
//   hpa/vpa column / row address (CSI n G, CSI n d)
//   cuf/cuf1, cub/cub1, cuu/cuu1, cud/cud1, cr  relative moves (CSI n C, BS, LF, CR, ...)
//   el     clear to end of line (CSI K)        il/dl  insert / delete n lines (CSI n L, CSI n M)
//   ich/dch insert / delete n characters, the rest of the row shifting (CSI n @, CSI n P)
//   csr    scroll region (CSI top;bottom r)    smcup/rmcup alternate screen (CSI ?1049 h/l)
//   ind/ri line feed / reverse index (LF, ESC M): at the region's bottom / top, they scroll it
//   civis  hide the cursor (CSI ?25 l)         cnorm  normal cursor (CSI ?12 l CSI ?25 h)
//   bel    the bell (BEL)                      sgr0   attributes off (CSI 0 m)
//   clear  clear the whole terminal (CSI H CSI 2 J), in the background colour in force
//          where the terminal has bce
//   smkx/rmkx  keypad (cursor keys) in application mode and back (CSI ?1 h ESC =,
//          CSI ?1 l ESC >): the key sequences of terminfo are those of that mode
// Sent as they stand, since terminfo has no entry for them:
//   CSI fg;bg m    colours of a PC attribute: fg 30-37 or bright 90-97, bg 40-47 or
//                  bright 100-107 (the blink bit shows as a bright background); only
//                  what changed, after one CSI 0;fg;bg m. Only on a terminal whose
//                  entry has colors#8 or more; without, sgr0 then smso (or rev) for
//                  an attribute with a background and bold for a bright foreground.
// From terminfo only, never without it:
//   Ss/Se          cursor style (DECSCUSR 2 steady block, 4 steady underline, 6 steady
//                  bar) and back to the terminal's own
//   CSI ?2004 h/l  bracketed paste on and off: pasted text then arrives between
//                  CSI 200 ~ and CSI 201 ~, so it is not autoindented again
//   CSI ?1036 h/l  xterm's "meta sends escape" on and off, on terminals whose
//                  terminfo entry has the XT flag: Alt keys then arrive as ESC
//                  and the key, not as eight-bit characters ("ó" for Alt-S)
// Without el, il/dl or csr the same effect is reached by writing the cells.
#include "terminal/real_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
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

constexpr int fatal_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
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

// The fatal-signal handler runs on a stack of its own, so that a stack
// overflow (SIGSEGV with no stack left) still gives the terminal back.
alignas(16) char alternate_stack[64 * 1024];

void use_alternate_signal_stack() {
  stack_t stack = {};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
}

void arm_fatal_restore(int fd, const struct termios& saved, const std::string& bytes) {
  fatal_restore.fd = fd;
  fatal_restore.saved = saved;
  fatal_restore.length = std::min(bytes.size(), sizeof fatal_restore.bytes);
  std::memcpy(fatal_restore.bytes, bytes.data(), fatal_restore.length);
  fatal_restore.armed = 1;
  use_alternate_signal_stack();
  struct sigaction action = {};
  action.sa_handler = on_fatal_signal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // A signal ignored when the editor started (nohup, a service manager) stays
  // ignored: catching it would give the terminal back to an editor still running.
  for (size_t i = 0; i < fatal_signal_count; ++i) {
    sigaction(fatal_signals[i], nullptr, &fatal_saved_actions[i]);
    if (fatal_saved_actions[i].sa_handler != SIG_IGN) sigaction(fatal_signals[i], &action, nullptr);
  }
}

// A hang-up or a termination request only sets a flag: the key wait sees it
// and saves every modified buffer before the editor ends, outside the handler.
// Both signals stay blocked but while the key decoder waits, so a save never
// starts in the middle of a change to a buffer.
constexpr int session_end_signals[] = {SIGHUP, SIGTERM};
struct sigaction saved_session_end_actions[2];
bool session_end_armed = false;

// From the end of the session on, a timer interrupts every blocking call a
// few times a second, so that a write to a terminal that no longer reads (or
// a wait for a command) cannot hold up the emergency save and the exit.
constexpr long session_end_tick_us = 50 * 1000;

void on_interrupting_tick(int) {}

void on_session_end_signal(int signal_number) {
  session_end_signal = signal_number;
  const itimerval tick{{0, session_end_tick_us}, {0, session_end_tick_us}};
  setitimer(ITIMER_REAL, &tick, nullptr);
}

sigset_t session_end_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : session_end_signals) sigaddset(&set, signal_number);
  return set;
}

// Installed once and left installed, so that a hang-up while the terminal is
// given back (around an external command) is still seen at the next wait.
// A signal ignored when the editor started stays ignored.
void arm_session_end() {
  if (!session_end_armed) {
    session_end_armed = true;
    struct sigaction action = {};
    action.sa_handler = on_session_end_signal;
    sigemptyset(&action.sa_mask);
    for (int k = 0; k < 2; ++k) {
      sigaction(session_end_signals[k], nullptr, &saved_session_end_actions[k]);
      if (saved_session_end_actions[k].sa_handler != SIG_IGN)
        sigaction(session_end_signals[k], &action, nullptr);
    }
    struct sigaction tick = {};
    tick.sa_handler = on_interrupting_tick; // no SA_RESTART: the call returns EINTR
    sigemptyset(&tick.sa_mask);
    sigaction(SIGALRM, &tick, nullptr);
  }
  const sigset_t set = session_end_set();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void unblock_session_end() {
  const sigset_t set = session_end_set();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// A change of the terminal's size ends the key wait with terminal_resized.
volatile sig_atomic_t resize_pending = 0;
struct sigaction saved_resize_action;

void on_resize(int) {
  resize_pending = 1;
}

// The signal stays blocked but while the key decoder waits (it lets it in
// then), so a resize is always taken in the wait, never in the middle of
// drawing.
sigset_t resize_signal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGWINCH);
  return set;
}

void arm_resize_signal() {
  struct sigaction action = {};
  action.sa_handler = on_resize;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, &saved_resize_action);
  const sigset_t set = resize_signal();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void disarm_resize_signal() {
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

output_capabilities output_capabilities_of_terminal(bool utf8) {
  output_capabilities caps;
  caps.cursor_address = capability("cup");
  caps.cursor_home = capability("home");
  caps.carriage_return = capability("cr");
  caps.column_address = capability("hpa");
  caps.row_address = capability("vpa");
  caps.cursor_right = capability("cuf1");
  caps.cursor_right_n = capability("cuf");
  caps.cursor_left = capability("cub1");
  caps.cursor_left_n = capability("cub");
  caps.cursor_up = capability("cuu1");
  caps.cursor_up_n = capability("cuu");
  caps.cursor_down = capability("cud1");
  caps.cursor_down_n = capability("cud");
  caps.clear_eol = capability("el");
  caps.clear_all = capability("clear");
  caps.insert_lines = capability("il");
  caps.delete_lines = capability("dl");
  caps.scroll_region = capability("csr");
  caps.scroll_forward = capability("ind");
  caps.scroll_reverse = capability("ri");
  caps.insert_characters = capability("ich");
  caps.delete_characters = capability("dch");
  caps.background_erase = terminfo_flag("bce");
  caps.utf8 = utf8;
  caps.colours = terminfo_number("colors") >= 8;
  caps.attributes_off = capability("sgr0");
  if (caps.attributes_off.empty()) caps.attributes_off = "\x1b[0m";
  caps.standout = capability("smso");
  if (caps.standout.empty()) caps.standout = capability("rev");
  caps.bold = capability("bold");
  return caps;
}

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
  if (capability("cup").empty()) {
    failure_ = std::string("terminal type ") + type + " has no cursor addressing";
    terminfo_release();
    return false;
  }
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
  caps_.keypad_on = capability("smkx");
  caps_.keypad_off = capability("rmkx");
  xterm_compatible_ = terminfo_flag("XT");
  utf8_ = locale_is_utf8();
  model_.set_capabilities(output_capabilities_of_terminal(utf8_));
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

int real_terminal::current_columns() {
  if (!probe()) return 0;
  read_device_size();
  return device_columns_;
}

// A mode fits in the terminal as it is now.
bool real_terminal::set_mode(uint16_t rows, uint16_t columns) {
  if (!probe()) return false;
  read_device_size();
  if (rows == 0 || columns == 0 || rows > device_rows_ || columns > device_columns_) {
    note_too_small();
    return false;
  }
  model_.resize(rows, columns, device_rows_, device_columns_);
  too_small_ = false;
  if (taken_over_) reset_region();
  failure_.clear();
  return true;
}

// The whole terminal scrolls; known, it lets line feeds move the cursor.
void real_terminal::reset_region() {
  if (caps_.scroll_region.empty() || device_rows_ == 0) return;
  emit(with_parameters(caps_.scroll_region, 0, device_rows_ - 1));
  model_.region_set(0, device_rows_ - 1);
}

std::string real_terminal::restore_bytes() const {
  std::string bytes = caps_.attributes_off;
  bytes += with_parameters(caps_.scroll_region, 0, device_rows_ - 1);
  bytes += caps_.cursor_normal;
  bytes += caps_.cursor_style_reset;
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
  arm_resize_signal();
  arm_session_end();
  arm_job_control();
  taken_over_ = true;
  send_take_over_bytes();
}

bool real_terminal::input_ready() const {
  struct pollfd input = {input_fd_, POLLIN, 0};
  return poll(&input, 1, 0) > 0;
}

// libtermkey reads the terminal's terminfo entry again and builds its tables
// of key sequences as it starts, which neither shows nor sends anything: it
// starts with the first key read, after what is drawn has gone out (unless
// keys wait already, which are read first, as ever).
void real_terminal::start_key_decoder() {
  if (!input_ready()) {
    if (void (*draw_held)() = std::exchange(terminal().before_output, nullptr)) draw_held();
    flush();
  }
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
  sent_shape_ = -2;
  emit(caps_.enter_alternate);
  emit(caps_.keypad_on);
  emit(bracketed_paste_on);
  if (xterm_compatible_) emit(meta_sends_escape_on);
  // The alternate screen starts blank in the terminal's own colours: a clear
  // paints it in the editor's where the terminal clears in the colour in
  // force, else the first flush writes every cell. The clear waits for the
  // first full update, whose colours are known then; rows sent before it
  // (a notice) are written whole.
  model_.forget_terminal();
  reset_region();
  clear_pending_ = true;
  if (!session_end_signal) write_all(output_);
  output_.clear();
}

void real_terminal::send_pending_clear() {
  if (!clear_pending_) return;
  clear_pending_ = false;
  if (!model_.clear_terminal(output_)) model_.terminal_cleared(-1);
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
  keys_->resume();
  send_take_over_bytes();
  // The size may have changed meanwhile: the editor follows it as after a
  // resize, which draws everything again.
  resize_pending = 1;
}

void real_terminal::give_back() {
  if (!taken_over_) return;
  // Leaving the alternate screen throws its last picture away unseen.
  if (caps_.leave_alternate.empty())
    flush();
  else
    output_.clear();
  bells_ = 0;
  keys_.reset();
  write_all(restore_bytes());
  // Draining output a terminal no longer reads would never end.
  tcsetattr(input_fd_, session_end_signal ? TCSANOW : TCSADRAIN, &saved_termios_);
  disarm_job_control();
  disarm_resize_signal();
  unblock_session_end();
  disarm_fatal_restore();
  taken_over_ = false;
}

void real_terminal::put_cells(uint16_t row, uint16_t column, std::u32string_view glyphs,
                              uint8_t attribute) {
  model_.put(row, column, glyphs, attribute);
}

void real_terminal::clear_rectangle(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                                    uint8_t attribute) {
  model_.clear(top, left, bottom, right, attribute);
}

void real_terminal::scroll_down(uint16_t top, uint16_t bottom, uint8_t attribute) {
  model_.scroll(true, top, bottom, attribute);
}

void real_terminal::scroll_up(uint16_t top, uint16_t bottom, uint8_t attribute) {
  model_.scroll(false, top, bottom, attribute);
}

void real_terminal::place_cursor(uint16_t row, uint16_t column) {
  model_.place_cursor(row, column);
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
  // A terminal whose entry has no Ss keeps its own cursor for every shape.
  if (shape < 0) {
    emit(caps_.cursor_style_reset);
    return;
  }
  static constexpr int decscusr_style[3] = {2, 4, 6};
  if (!caps_.cursor_style.empty()) emit(with_parameters(caps_.cursor_style, decscusr_style[shape]));
}

void real_terminal::beep() {
  ++bells_;
}

// A hang-up or a termination is let in while the write waits, so that it ends
// a write to a terminal that does not read; the write then gives up.
void real_terminal::write_all(std::string_view bytes) {
  const sigset_t set = session_end_set();
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &set, &before);
  write_unless_stalled(output_fd_, bytes);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void real_terminal::flush() {
  if (!taken_over_ || session_end_signal) { // the session is over: nobody may be looking
    output_.clear();
    bells_ = 0;
    return;
  }
  if (!too_small_) {
    send_pending_clear();
    model_.encode(output_);
  }
  send_cursor_shape();
  for (; bells_ > 0; --bells_) emit(caps_.bell);
  if (output_.empty()) return; // nothing changed: no system call
  write_all(output_);
  output_.clear();
}

void real_terminal::flush_rows(uint16_t top, uint16_t bottom) {
  if (!taken_over_ || too_small_) {
    flush();
    return;
  }
  model_.encode_rows(output_, top, bottom);
  send_cursor_shape();
  if (output_.empty()) return;
  write_all(output_);
  output_.clear();
}

void real_terminal::show_too_small() {
  if (!taken_over_) return;
  read_device_size();
  emit(caps_.attributes_off);
  emit(caps_.clear_all);
  emit("terminal too small");
  model_.forget_terminal();
  too_small_ = true;
  write_all(output_);
  output_.clear();
}

void real_terminal::forget_shown() {
  model_.forget_terminal();
}

key_code real_terminal::read_key() {
  if (!keys_ && taken_over_) start_key_decoder();
  for (;;) {
    if (session_end_signal) terminal_session_ended();
    // Output held back while keys were waiting goes out once none are left,
    // also when the last bytes waiting were no key (the end of a paste).
    std::optional<key_code> key = keys_ ? keys_->wait_key(
                                              [this] {
                                                if (session_end_signal) terminal_session_ended();
                                                handle_job_control();
                                                return resize_pending != 0;
                                              },
                                              [this] {
                                                if (void (*draw_held)() = std::exchange(
                                                        terminal().before_output, nullptr))
                                                  draw_held();
                                                flush();
                                              },
                                              terminal().idle_work ? terminal().idle_after_ms : -1,
                                              [] {
                                                void (*work)() = terminal().idle_work;
                                                terminal().idle_work = nullptr;
                                                if (work) work();
                                              })
                                        : std::nullopt;
    // The terminal has gone away: there is no one left to edit for.
    if (!key) terminal_session_ended();
    if (*key == terminal_resized) {
      resize_pending = 0;
      return terminal_resized;
    }
    if (*key != 0) return *key;
    if (keys_->pasting()) return key_not_storable; // never dropped one by one
    beep(); // a key the PC keyboard has no code for
    flush();
  }
}

void use_real_terminal() {
  terminal().platform = std::make_unique<real_terminal>();
}

void use_real_terminal_on(int input_fd, int output_fd) {
  terminal().platform = std::make_unique<real_terminal>(input_fd, output_fd);
}
