#pragma once
// The real editor (build/zu) on a pseudo-terminal of a given size, its output
// read by libvterm: what a user of a terminal emulator would see.
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct pty_options {
  std::vector<std::string> arguments;             // after the executable's path
  std::map<std::string, std::string> environment; // set over the test's own
  std::vector<std::string> unset;                 // taken out of it
  std::string directory;                          // working directory; empty: the test's
  std::vector<int> ignored_signals;               // ignored when the editor starts (as nohup does)
  uint16_t rows = 25, columns = 80;
  std::string executable = ZU_EXECUTABLE;
};

class pty_session {
public:
  explicit pty_session(const pty_options& options);
  ~pty_session(); // a process still running is killed
  pty_session(const pty_session&) = delete;
  pty_session& operator=(const pty_session&) = delete;

  void send(std::string_view bytes);
  // Writes to the terminal as another program on it would (a background job,
  // a message from the system), behind the editor's back.
  void write_to_terminal(std::string_view bytes);
  // Gives the terminal a new size, as a terminal emulator's window does.
  void resize(uint16_t rows, uint16_t columns);
  // Reads output until the condition holds or the time is up; false then.
  bool wait_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool wait_for_text(std::string_view text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The same without reading anything the editor writes to the terminal, as
  // a terminal that no longer reads; standard error is still taken.
  bool wait_for_exit_unread(std::chrono::milliseconds timeout);

  bool screen_contains(std::string_view text) const;
  std::string row(int row) const; // as UTF-8, trailing blanks cut
  VTermScreenCell cell(int row, int column) const;
  VTermPos cursor() const;

  bool exited() const { return exited_; }
  int exit_status() const;        // the status of a normal exit, -1 otherwise (or still running)
  int terminating_signal() const; // the signal that ended it, 0 if none
  const std::string& output() const { return output_; }         // all bytes written to the terminal
  const std::string& standard_error() const { return stderr_; } // kept apart
  bool on_alternate_screen() const { return alternate_screen_; }
  bool was_on_alternate_screen() const { return ever_alternate_; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; } // VTERM_PROP_CURSORSHAPE_*
  // The terminal's line discipline as the editor left it: echo and canonical input.
  bool echo_on() const;
  bool canonical_input() const;
  void signal(int signal_number);
  // Closes the terminal's master side, as a terminal emulator's window that
  // is closed does: the editor's terminal is gone.
  void hang_up();

private:
  void read_available(int timeout_ms);
  void check_exit();
  static int on_termprop(VTermProp prop, VTermValue* value, void* user);
  static void on_output(const char* bytes, size_t length, void* user);

  int master_ = -1, slave_ = -1, stderr_read_ = -1;
  pid_t child_ = -1;
  bool exited_ = false;
  int wait_status_ = 0;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_ = {};
  std::string output_, stderr_;
  bool alternate_screen_ = false, ever_alternate_ = false, cursor_visible_ = true;
  int cursor_shape_ = 0;
  int rows_, columns_;
};
