#pragma once
// Turns the bytes a terminal sends into PC key codes, through libtermkey.
#include <signal.h>
#include <termkey.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/terminal.h"

// The PC key code of a decoded key, or 0 when the PC keyboard has no code for
// it (a character outside code page 437, a mouse report, ...). With utf8 a
// character beyond ASCII is key_text: its bytes are the key's own UTF-8.
key_code pc_key_code(const TermKeyKey& key, bool utf8 = false);

class key_decoder {
public:
  // Reads the descriptor (which stays the caller's) as a terminal of type TERM.
  key_decoder(int fd, bool utf8);
  // Decodes bytes pushed by hand as a terminal of the given type would send them.
  key_decoder(const char* terminal_type, bool utf8);
  ~key_decoder();
  key_decoder(const key_decoder&) = delete;
  key_decoder& operator=(const key_decoder&) = delete;

  bool ready() const { return termkey_ != nullptr; }

  // Waits for the next key on the descriptor: its code (0 when it has none),
  // or nothing when the terminal is gone. A signal that interrupts the wait
  // runs on_signal; when that says so the wait ends with terminal_resized,
  // otherwise it goes on.
  // before_waiting runs each time the decoder is about to wait for input with
  // nothing left to decode: the moment held-back output must go out.
  // on_idle runs once when idle_ms (not negative) have passed without input.
  std::optional<key_code> wait_key(const std::function<bool()>& on_signal = {},
                                   const std::function<void()>& before_waiting = {},
                                   int64_t idle_ms = -1,
                                   const std::function<void()>& on_idle = {});
  // A key, or part of one, has arrived and not been read yet. A look that
  // found none stands until the decoder next reads or waits: a key that comes
  // meanwhile is seen a little later, as if it had come then.
  bool keys_waiting();

  // Between the brackets a terminal puts around pasted text.
  bool pasting() const { return pasting_; }
  // The UTF-8 bytes of the last key_text.
  const std::string& typed_text() const { return typed_text_; }

  // Around a stop for job control.
  void suspend();
  void resume();

  void push_bytes(std::string_view bytes);
  // The next key of the pushed bytes, a sequence left unfinished at the end
  // taken as it stands (as after the escape delay); nothing when none is left.
  std::optional<key_code> next_pushed_key();

private:
  void start();
  bool paste_bracket(const TermKeyKey& key);
  key_code code_of(const TermKeyKey& key);
  bool input_ready();
  bool read_input();
  TermKey* termkey_ = nullptr;
  bool utf8_ = false;
  int fd_ = -1; // read for the keys; -1: bytes are pushed by hand
  bool none_waiting_ = false; // the last look found no input, and none was read since
  std::size_t read_since_wait_ = 0; // bytes read since the last wait for input
  // The signals let in while waiting: those blocked at the first wait, but
  // for the terminal's own (the mask is the same at every wait).
  sigset_t let_in_ = {};
  bool let_in_known_ = false;
  bool pasting_ = false;
  std::string typed_text_;
};
