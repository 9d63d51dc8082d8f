#include "terminal/key_decoder.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "terminal/code_page_437.h"
#include "base/key_codes.h"
#include "base/utf8.h"

namespace {

// Terminfo names xterm's modified function keys kf13 to kf63. Hiding them
// lets libtermkey read those sequences as F1 to F12 with their modifiers.
const char* hide_modified_function_keys(const char* name, const char* value, void*) {
  if (std::strncmp(name, "key_f", 5) == 0 && std::atoi(name + 5) >= 13) return nullptr;
  return value;
}

bool has(const TermKeyKey& key, int modifier) {
  return (key.modifiers & modifier) != 0;
}

// Alt before Ctrl before Shift, as the PC keyboard ranks them.
key_code function_key_code(const TermKeyKey& key) {
  int n = key.code.number;
  int modifiers = key.modifiers;
  if (n > 12) { // a terminal that still numbers the modified keys on
    int group = (n - 1) / 12;
    n = (n - 1) % 12 + 1;
    static constexpr int group_modifiers[] = {
        0,
        TERMKEY_KEYMOD_SHIFT,
        TERMKEY_KEYMOD_CTRL,
        TERMKEY_KEYMOD_CTRL | TERMKEY_KEYMOD_SHIFT,
        TERMKEY_KEYMOD_ALT,
        TERMKEY_KEYMOD_ALT | TERMKEY_KEYMOD_SHIFT,
    };
    if (group > 5) return 0;
    modifiers |= group_modifiers[group];
  }
  if (modifiers & TERMKEY_KEYMOD_ALT) return key_alt_f(n);
  if (modifiers & TERMKEY_KEYMOD_CTRL) return key_ctrl_f(n);
  if (modifiers & TERMKEY_KEYMOD_SHIFT) return key_shift_f(n);
  return key_f(n);
}

struct cursor_key {
  TermKeySym sym;
  key_code plain, ctrl, alt;
};

// Shift does not change a cursor key's code.
constexpr cursor_key cursor_keys[] = {
    {TERMKEY_SYM_UP, key_up, key_ctrl_up, key_alt_up},
    {TERMKEY_SYM_DOWN, key_down, key_ctrl_down, key_alt_down},
    {TERMKEY_SYM_LEFT, key_left, key_ctrl_left, key_alt_left},
    {TERMKEY_SYM_RIGHT, key_right, key_ctrl_right, key_alt_right},
    {TERMKEY_SYM_PAGEUP, key_pgup, key_ctrl_pgup, key_alt_pgup},
    {TERMKEY_SYM_PAGEDOWN, key_pgdn, key_ctrl_pgdn, key_alt_pgdn},
    {TERMKEY_SYM_HOME, key_home, key_ctrl_home, key_alt_home},
    {TERMKEY_SYM_END, key_end, key_ctrl_end, key_alt_end},
    // CSI 1 ~ and CSI 4 ~, which tmux, screen and the console send for Home and End
    {TERMKEY_SYM_FIND, key_home, key_ctrl_home, key_alt_home},
    {TERMKEY_SYM_SELECT, key_end, key_ctrl_end, key_alt_end},
    {TERMKEY_SYM_INSERT, key_ins, key_ctrl_ins, key_alt_ins},
    {TERMKEY_SYM_DELETE, key_del, key_ctrl_del, key_alt_del},
};

key_code symbol_key_code(const TermKeyKey& key) {
  switch (key.code.sym) {
  case TERMKEY_SYM_BACKSPACE:
  case TERMKEY_SYM_DEL: return key_backspace;
  case TERMKEY_SYM_ENTER: return key_enter;
  case TERMKEY_SYM_ESCAPE: return key_escape;
  case TERMKEY_SYM_SPACE: return ' ';
  case TERMKEY_SYM_TAB:
    if (has(key, TERMKEY_KEYMOD_ALT)) return key_alt_tab;
    if (has(key, TERMKEY_KEYMOD_CTRL)) return key_ctrl_tab;
    if (has(key, TERMKEY_KEYMOD_SHIFT)) return key_shift_tab;
    return key_tab;
  default: break;
  }
  for (const cursor_key& cursor : cursor_keys) {
    if (cursor.sym != key.code.sym) continue;
    if (has(key, TERMKEY_KEYMOD_ALT)) return cursor.alt;
    if (has(key, TERMKEY_KEYMOD_CTRL)) return cursor.ctrl;
    return cursor.plain;
  }
  return 0;
}

key_code character_key_code(const TermKeyKey& key, bool utf8) {
  long c = key.code.codepoint;
  bool alt = has(key, TERMKEY_KEYMOD_ALT);
  bool ctrl = has(key, TERMKEY_KEYMOD_CTRL);
  if (alt && ctrl) return 0;
  if (c < 0x80 && (alt || ctrl)) {
    char ascii = static_cast<char>(c);
    if (alt) return key_alt(ascii);
    bool has_control_code = (ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z') ||
                            (ascii >= '\\' && ascii <= '_');
    return has_control_code ? key_ctrl(ascii) : 0;
  }
  if (alt || ctrl || c < 0 || c > 0x10FFFF) return 0;
  if (utf8 && c >= 0x80) return key_text;
  return code_page_437_code(static_cast<char32_t>(c));
}

} // namespace

key_code pc_key_code(const TermKeyKey& key, bool utf8) {
  switch (key.type) {
  case TERMKEY_TYPE_UNICODE: return character_key_code(key, utf8);
  case TERMKEY_TYPE_FUNCTION: return function_key_code(key);
  case TERMKEY_TYPE_KEYSYM: return symbol_key_code(key);
  default: return 0;
  }
}

namespace {
int decoder_flags(bool utf8) {
  return TERMKEY_FLAG_NOTERMIOS | TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_NOSTART |
         (utf8 ? TERMKEY_FLAG_UTF8 : TERMKEY_FLAG_RAW);
}
} // namespace

namespace {
const char* terminal_type() {
  const char* type = std::getenv("TERM");
  return type ? type : "";
}
} // namespace

// libtermkey is handed the bytes read, not the descriptor: with the descriptor
// it would also write the keypad mode there as it starts and stops, which the
// editor sends itself with the rest of taking and giving back the terminal.
key_decoder::key_decoder(int fd, bool utf8)
    : termkey_(termkey_new_abstract(terminal_type(), decoder_flags(utf8))), utf8_(utf8), fd_(fd) {
  start();
}

key_decoder::key_decoder(const char* terminal_type, bool utf8)
    : termkey_(termkey_new_abstract(terminal_type, decoder_flags(utf8))), utf8_(utf8) {
  start();
}

// Typed characters are UTF-8 text only when the editor works in UTF-8 too;
// otherwise they become code page 437 codes.
key_code key_decoder::code_of(const TermKeyKey& key) {
  const key_code code = pc_key_code(key, utf8_ && utf8_mode());
  if (code == key_text) typed_text_ = key.utf8;
  return code;
}

void key_decoder::start() {
  if (!termkey_) return;
  termkey_hook_terminfo_getstr(termkey_, hide_modified_function_keys, nullptr);
  termkey_set_canonflags(termkey_, termkey_get_canonflags(termkey_) | TERMKEY_CANON_DELBS);
  if (!termkey_start(termkey_)) {
    termkey_destroy(termkey_);
    termkey_ = nullptr;
  }
}

key_decoder::~key_decoder() {
  if (termkey_) termkey_destroy(termkey_);
}

// Bracketed paste: the terminal sends CSI 200 ~ before pasted text and
// CSI 201 ~ after it.
bool key_decoder::paste_bracket(const TermKeyKey& key) {
  if (key.type != TERMKEY_TYPE_UNKNOWN_CSI) return false;
  long arguments[1];
  size_t count = 1;
  unsigned long command = 0;
  if (termkey_interpret_csi(termkey_, &key, arguments, &count, &command) != TERMKEY_RES_KEY ||
      command != '~' || count != 1 || (arguments[0] != 200 && arguments[0] != 201))
    return false;
  pasting_ = arguments[0] == 200;
  return true;
}

// The wait is the decoder's own, not libtermkey's, so that the signals the
// editor keeps blocked (the terminal's resize, hang-up and termination, job
// control's stop and continue) are let in only while it waits: one that comes
// while a key is being handled is taken at the next wait, never lost.
namespace {
int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct timespec span_of(int64_t ms) {
  struct timespec span = {};
  span.tv_sec = time_t(ms / 1000);
  span.tv_nsec = long(ms % 1000) * 1000000L;
  return span;
}
} // namespace

std::optional<key_code> key_decoder::wait_key(const std::function<bool()>& on_signal,
                                             const std::function<void()>& before_waiting,
                                             int64_t idle_ms,
                                             const std::function<void()>& on_idle) {
  if (!termkey_) return std::nullopt;
  if (!let_in_known_) {
    sigprocmask(SIG_SETMASK, nullptr, &let_in_);
    for (int signal_number : {SIGWINCH, SIGHUP, SIGTERM, SIGTSTP, SIGCONT})
      sigdelset(&let_in_, signal_number);
    let_in_known_ = true;
  }
  int64_t idle_at = idle_ms >= 0 && on_idle ? steady_ms() + idle_ms : -1;
  TermKeyKey key;
  for (;;) {
    TermKeyResult result = termkey_getkey(termkey_, &key);
    if (result == TERMKEY_RES_KEY) {
      if (paste_bracket(key)) continue;
      return code_of(key);
    }
    if (result == TERMKEY_RES_ERROR && errno != EINTR) return std::nullopt;
    // NONE: nothing buffered; AGAIN: a sequence that may still go on, until
    // the escape delay has passed.
    struct pollfd input = {fd_, POLLIN, 0};
    struct timespec delay = {};
    const bool unfinished = result == TERMKEY_RES_AGAIN;
    if (!unfinished && before_waiting) {
      // More bytes already came: they are read before anything is shown.
      if (input_ready()) {
        if (!read_input()) return std::nullopt;
        continue;
      }
      before_waiting();
    }
    const bool idle_timer = !unfinished && idle_at >= 0;
    if (unfinished) delay = span_of(termkey_get_waittime(termkey_));
    if (idle_timer) delay = span_of(std::max<int64_t>(0, idle_at - steady_ms()));
    if (!unfinished) read_since_wait_ = 0; // a piece that broke off a sequence is no wait
    const int ready = ppoll(&input, 1, unfinished || idle_timer ? &delay : nullptr, &let_in_);
    none_waiting_ = false;
    if (ready < 0) {
      if (errno != EINTR) return std::nullopt;
      if (on_signal && on_signal()) return terminal_resized;
      continue;
    }
    if (ready == 0 && idle_timer) { // a pause: its work runs once
      idle_at = -1;
      on_idle();
      continue;
    }
    if (ready == 0) { // the escape delay is over: take the sequence as it stands
      if (termkey_getkey_force(termkey_, &key) == TERMKEY_RES_KEY && !paste_bracket(key))
        return code_of(key);
      continue;
    }
    if (!read_input()) return std::nullopt;
  }
}

void key_decoder::suspend() {
  if (termkey_) termkey_stop(termkey_);
}

void key_decoder::resume() {
  if (termkey_) termkey_start(termkey_);
  none_waiting_ = false;
  let_in_known_ = false;
}

namespace {
// Keys typed ahead in bulk (a paste, a script) reach the descriptor in pieces,
// the writer's next piece a moment after the last was read. Once this much has
// been read without a wait, an empty input is given a little while to fill
// again before it counts as empty, so that the screen held back goes out once
// for the whole run and not once a piece. A slow typist never reads so much
// between two waits; the signals of the terminal stay blocked meanwhile.
constexpr std::size_t bulk_input_bytes = 1024;
constexpr int bulk_pause_ms = 10;
} // namespace

// Each key is a wait, a read and, after it, one look for keys behind it;
// the looks that follow it until the next read or wait cost no system call.
bool key_decoder::input_ready() {
  if (none_waiting_) return false;
  struct pollfd input = {fd_, POLLIN, 0};
  const int pause = read_since_wait_ >= bulk_input_bytes ? bulk_pause_ms : 0;
  none_waiting_ = poll(&input, 1, pause) <= 0;
  if (none_waiting_) read_since_wait_ = 0; // the run has ended: one pause
  return !none_waiting_;
}

// False when the terminal is gone (the end of its input, or an error).
bool key_decoder::read_input() {
  none_waiting_ = false;
  char bytes[256];
  const std::size_t room = std::min(sizeof bytes, termkey_get_buffer_remaining(termkey_));
  if (room == 0) return true; // the keys buffered go first
  const ssize_t got = read(fd_, bytes, room);
  if (got > 0) {
    termkey_push_bytes(termkey_, bytes, std::size_t(got));
    read_since_wait_ += std::size_t(got);
    return true;
  }
  return got < 0 && (errno == EINTR || errno == EAGAIN);
}

bool key_decoder::keys_waiting() {
  if (!termkey_) return false;
  if (termkey_get_buffer_remaining(termkey_) < termkey_get_buffer_size(termkey_)) return true;
  return input_ready();
}

void key_decoder::push_bytes(std::string_view bytes) {
  if (termkey_) termkey_push_bytes(termkey_, bytes.data(), bytes.size());
}

std::optional<key_code> key_decoder::next_pushed_key() {
  if (!termkey_) return std::nullopt;
  TermKeyKey key;
  for (;;) {
    TermKeyResult result = termkey_getkey(termkey_, &key);
    if (result == TERMKEY_RES_AGAIN) result = termkey_getkey_force(termkey_, &key);
    if (result != TERMKEY_RES_KEY) return std::nullopt;
    if (!paste_bracket(key)) return code_of(key);
  }
}
