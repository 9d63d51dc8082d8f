// Running other programs through the command interpreter, with the terminal
// handed over to them.
#include "shell/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "display/window.h"
#include "shell/shell_state.h"
#include "files/file_access.h"
#include "files/file_names.h"
#include "shell/standard_handles.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "text/buffer.h"
#include "text/text_state.h"

extern char** environ;

namespace {

constexpr std::string_view return_prompt = "\npress return to return to zu ... ";
constexpr const char* retry_question = "zu: cannot initialise screen, retry: ";
constexpr int screen_lost_status = 3;

// While a command runs in the editor's process group, Ctrl-C at the terminal
// reaches the editor as well: it is noted, not obeyed, and Ctrl-\ is ignored.
// The command gets both back in their default form, unless the editor itself
// was started with them ignored.
volatile sig_atomic_t interrupt_seen = 0;

void note_interrupt(int) {
  interrupt_seen = 1;
}

// Guards nest (the terminal handed over around a run, the run itself); the
// outermost one changes the dispositions and puts them back.
class interrupt_guard {
public:
  interrupt_guard() {
    if (depth_++ > 0) return;
    interrupt_seen = 0;
    sigemptyset(&for_command_);
    sigaction(SIGINT, nullptr, &saved_interrupt_);
    sigaction(SIGQUIT, nullptr, &saved_quit_);
    struct sigaction note = {};
    note.sa_handler = note_interrupt;
    sigemptyset(&note.sa_mask); // no SA_RESTART: a wait for Return ends at Ctrl-C
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (saved_interrupt_.sa_handler != SIG_IGN) {
      sigaction(SIGINT, &note, nullptr);
      sigaddset(&for_command_, SIGINT);
    }
    if (saved_quit_.sa_handler != SIG_IGN) {
      sigaction(SIGQUIT, &ignore, nullptr);
      sigaddset(&for_command_, SIGQUIT);
    }
  }
  ~interrupt_guard() {
    if (--depth_ > 0) return;
    sigaction(SIGINT, &saved_interrupt_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  interrupt_guard(const interrupt_guard&) = delete;
  interrupt_guard& operator=(const interrupt_guard&) = delete;

  // The signals a command gets back in their default form.
  static const sigset_t& defaults_for_command() { return for_command_; }

private:
  static inline int depth_ = 0;
  static inline struct sigaction saved_interrupt_ = {}, saved_quit_ = {};
  static inline sigset_t for_command_;
};

// The interpreter with "-c" and the line, or the interpreter alone.
std::vector<std::string> command_words(std::string_view line) {
  std::vector<std::string> words{command_interpreter()};
  if (!line.empty()) {
    words.emplace_back("-c");
    words.emplace_back(line);
  }
  return words;
}

// The command gets a process group of its own, so that it can be stopped
// whole (the interpreter and everything it started); when the editor's group
// has the terminal in the foreground, the command's group takes it for the run.
pid_t start_command(const std::vector<std::string>& words, const sigset_t& defaults,
                    int foreground_tty) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t nothing_blocked;
  sigemptyset(&nothing_blocked);
  posix_spawnattr_setsigmask(&attributes, &nothing_blocked);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  // Done in the child, after its group is made and before the command runs,
  // so that it never reads the terminal from the background.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (foreground_tty >= 0) posix_spawn_file_actions_addtcsetpgrp_np(&actions, foreground_tty);
  pid_t child = -1;
  const int failed = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return failed ? -1 : child;
}

int64_t now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Asks the command's group to end, and ends it when it does not within a
// moment; the command is reaped either way.
void stop_command_group(pid_t child) {
  constexpr int64_t grace_ms = 300;
  kill(-child, SIGTERM);
  kill(-child, SIGCONT);
  const int64_t deadline = now_ms() + grace_ms;
  int status = 0;
  while (now_ms() < deadline) {
    if (waitpid(child, &status, WNOHANG) == child) {
      kill(-child, SIGKILL); // whatever it started and left behind
      return;
    }
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  kill(-child, SIGKILL);
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// The command's wait status; -1 when it cannot be had. A hang-up or a
// termination of the editor meanwhile stops the command (session_ended).
int wait_for(pid_t child, bool& session_ended) {
  int status = 0;
  for (;;) {
    if (session_end_signal) {
      stop_command_group(child);
      session_ended = true;
      return -1;
    }
    if (waitpid(child, &status, 0) == child) return status;
    if (errno != EINTR) return -1;
  }
}

// The editor's group takes the terminal into the foreground again, so that it
// may read and write it (the wait for Return) without being stopped.
void take_foreground(int console) {
  if (tcgetpgrp(console) == getpgrp()) return;
  sigset_t stop_on_output, before;
  sigemptyset(&stop_on_output);
  sigaddset(&stop_on_output, SIGTTOU);
  sigprocmask(SIG_BLOCK, &stop_on_output, &before);
  tcsetpgrp(console, getpgrp());
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// The terminal a command's group may take into the foreground: the console
// when the editor's own group has it there now; -1 for none.
int foreground_terminal(int console) {
  return console >= 0 && tcgetpgrp(console) == getpgrp() ? console : -1;
}

// The standard system-command service's answer: the interpreter could not be
// started, or it could not find or run the command (127, 126). An interactive
// interpreter's exit status is that of the user's last command, so only a
// failed start counts for it.
command_result run_command_line(std::string_view line, int console) {
  if (interrupt_seen) return {command_outcome::interrupted, 0}; // before it could start
  const int foreground = foreground_terminal(console);
  const pid_t child =
      start_command(command_words(line), interrupt_guard::defaults_for_command(), foreground);
  if (child < 0) return {command_outcome::failed_to_start, 0};
  bool session_ended = false;
  const int status = wait_for(child, session_ended);
  if (foreground >= 0) take_foreground(foreground);
  if (session_ended) return {command_outcome::session_ended, 0};
  if (status < 0) return {command_outcome::failed_to_start, 0};
  if (interrupt_seen || (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT))
    return {command_outcome::interrupted, status};
  if (!line.empty() && WIFEXITED(status) &&
      (WEXITSTATUS(status) == 127 || WEXITSTATUS(status) == 126))
    return {command_outcome::failed_to_start, status};
  return {command_outcome::ran, status};
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(size_t(written));
  }
}

bool holds_line_end(const char* bytes, size_t length) {
  return std::memchr(bytes, '\n', length) || std::memchr(bytes, '\r', length);
}

// Reads the rest of the line the user types, so that none of it is left to
// be taken as keys; the end of the input or Ctrl-C ends the wait too. Return
// counts as a carriage return too, for a command that left the terminal raw.
void wait_for_return() {
  write_all(2, return_prompt);
  char typed[16];
  for (;;) {
    const ssize_t got = read(0, typed, sizeof typed);
    if (got <= 0 || holds_line_end(typed, size_t(got))) return;
  }
}

// Ctrl-C held back (blocked, not lost) for as long as this lives.
class interrupt_held {
public:
  interrupt_held() {
    sigset_t before;
    sigprocmask(SIG_BLOCK, &interrupt_only(), &before);
    was_blocked_ = sigismember(&before, SIGINT) == 1;
  }
  // Only Ctrl-C's own state comes back: what the terminal's handing over
  // changed meanwhile (the session's end let in) stays.
  ~interrupt_held() {
    if (!was_blocked_) sigprocmask(SIG_UNBLOCK, &interrupt_only(), nullptr);
  }
  interrupt_held(const interrupt_held&) = delete;
  interrupt_held& operator=(const interrupt_held&) = delete;

private:
  static const sigset_t& interrupt_only() {
    static const sigset_t set = [] {
      sigset_t made;
      sigemptyset(&made);
      sigaddset(&made, SIGINT);
      return made;
    }();
    return set;
  }
  bool was_blocked_ = false;
};

// The terminal given back while this lives, with Ctrl-C only noted.
class terminal_given_back {
public:
  terminal_given_back() {
    interrupt_held held;
    terminal_restore();
    interrupts_.emplace();
  }
  ~terminal_given_back() {
    interrupt_held held;
    interrupts_.reset();
    reinit_terminal();
  }
  terminal_given_back(const terminal_given_back&) = delete;
  terminal_given_back& operator=(const terminal_given_back&) = delete;

private:
  std::optional<interrupt_guard> interrupts_;
};

// An interactive interpreter with job control takes the terminal for its own
// process group and may leave it there; the editor's group gets it back.
class terminal_foreground {
public:
  explicit terminal_foreground(int console)
      : console_(console), group_(getpgrp()), was_foreground_(tcgetpgrp(console) == group_) {}
  ~terminal_foreground() {
    if (was_foreground_) take_foreground(console_);
  }
  terminal_foreground(const terminal_foreground&) = delete;
  terminal_foreground& operator=(const terminal_foreground&) = delete;

private:
  int console_;
  pid_t group_;
  bool was_foreground_;
};

// The terminal may have another size after the command: the cursor line of
// the fold on screen stays above the last row.
void keep_cursor_row_on_screen() {
  const buffer* b = text().current_buffer;
  if (!b || !b->current_fold) return;
  const auto bottom = uint16_t(terminal().screen_rows - 2);
  if (b->current_fold->window_row > bottom) b->current_fold->window_row = bottom;
}

bool retry_wanted() {
  std::fputs(retry_question, stderr);
  std::fflush(stderr);
  char answer[102];
  if (!std::fgets(answer, sizeof answer, stdin)) return false;
  if (!std::strchr(answer, '\n')) { // a longer answer: the rest of its line goes
    int c;
    do c = std::getchar();
    while (c != EOF && c != '\n');
  }
  return answer[0] != 'n';
}

} // namespace

std::string command_interpreter() {
  const char* shell = std::getenv("SHELL");
  return shell && *shell ? std::string(shell) : std::string("/bin/sh");
}

command_outcome run_shell_command(std::string_view line) {
  const int console = open(shell().console_device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (console < 0) return command_outcome::failed_to_start;
  command_outcome outcome;
  {
    terminal_foreground foreground(console);
    interrupt_guard interrupts;
    standard_handles handles;
    handles.redirect(console, console, console);
    outcome = run_command_line(line, console).outcome;
    if (!line.empty() && outcome != command_outcome::session_ended) wait_for_return();
  }
  close(console);
  remember_current_drive();
  return outcome;
}

namespace {
bool rewound(int fd) {
  return lseek(fd, 0, SEEK_SET) == 0;
}
bool emptied(int fd) {
  return ftruncate(fd, 0) == 0 && rewound(fd);
}

// A filter has done its work only when it exited 0; one that exited with
// another status or was ended by a signal has failed, whatever it wrote.
command_result judged_as_filter(command_result run) {
  if (run.outcome == command_outcome::failed_to_start && run.wait_status != 0)
    run.outcome = command_outcome::failed; // the interpreter ran and said why
  else if (run.outcome == command_outcome::ran &&
           !(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 0))
    run.outcome = command_outcome::failed;
  return run;
}
} // namespace

command_result run_filter_command(std::string_view line, int input_fd, int output_fd,
                                  int error_fd) {
  if (!rewound(input_fd) || !emptied(output_fd) || !emptied(error_fd))
    return {command_outcome::failed_to_start, 0};
  const int console = open(shell().console_device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  command_result result;
  {
    std::optional<terminal_foreground> foreground;
    if (console >= 0) foreground.emplace(console);
    interrupt_guard interrupts;
    standard_handles handles;
    handles.redirect(input_fd, output_fd, error_fd);
    result = judged_as_filter(run_command_line(line, console));
  }
  if (console >= 0) close(console);
  remember_current_drive();
  return result;
}

std::string describe_failure(const command_result& result) {
  const int status = result.wait_status;
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    std::string text = "killed by signal " + std::to_string(WTERMSIG(status));
    if (const char* name = sigabbrev_np(WTERMSIG(status)))
      text += std::string(" (SIG") + name + ")";
    return text;
  }
  return {};
}

command_outcome with_terminal_given_back(const std::function<command_outcome()>& run) {
  terminal_given_back given;
  const command_outcome outcome = run();
  // A hang-up or a termination while the command ran: the command is stopped
  // and the session ends now, the buffers as they were before it.
  if (session_end_signal) terminal_session_ended();
  return outcome;
}

void reinit_terminal() {
  for (;;) {
    if (terminal_init(terminal().mode_request) && screen_size_is_good()) {
      clear_screen_areas();
      invalidate_window();
      keep_cursor_row_on_screen();
      return;
    }
    terminal_restore();
    if (!retry_wanted()) {
      remove_temporary_files(); // a filter's, left behind by the exit
      std::exit(screen_lost_status);
    }
  }
}
