/*
 * Runs a program on the slave side of a pseudo-terminal and feeds what it writes there to
 * libvterm, so tests can ask about the resulting screen. Standard error comes through a pipe of
 * its own and never reaches the emulator. There is no background reader: screen, output and exit
 * state move on only while a wait, a resize or a hang-up reads. wait_until drives this, testing
 * its condition between rounds of read_available and check_exit. The slave stays open here too,
 * for writing to the terminal and reading its settings.
 */
#include "e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

// Encodes one code point, with the lead byte's high bits telling the length: 0x263A takes the
// three-byte branch and becomes E2 98 BA.
void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Later layers win: the test's own variables, then the fixed ones, then options.environment.
// Removal comes last, so a name both set and unset is absent.
std::vector<std::string> child_environment(const pty_options& options) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    size_t equals = text.find('=');
    // Splits at the first equals sign, so "A=b=c" gives the name A and the value "b=c".
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  variables["TERM"] = "xterm";
  variables["LC_ALL"] = "C.UTF-8";
  // The shipped configuration beside the executable, never the tester's own.
  variables["XDG_CONFIG_HOME"] = "/nonexistent/zu-test-config";
  for (const auto& [name, value] : options.environment) variables[name] = value;
  for (const std::string& name : options.unset) variables.erase(name);
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

} // namespace

pty_session::pty_session(const pty_options& options)
    : rows_(options.rows), columns_(options.columns) {
  struct winsize size = {};
  size.ws_row = options.rows;
  size.ws_col = options.columns;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  int error_pipe[2];
  if (pipe(error_pipe) != 0) throw std::runtime_error("pipe failed");
  stderr_read_ = error_pipe[0];

  std::vector<std::string> words = {options.executable};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment = child_environment(options);
  // These pointers lead into the strings of words and environment, which must stay unchanged until
  // execve; both arrays end in the null pointer it requires.
  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    // Only a session leader without a terminal can take one as its controlling terminal, so setsid
    // comes before TIOCSCTTY.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(error_pipe[1], 2);
    // The copies on 0 to 2 stay open. A master left open in the child would keep the terminal
    // alive after hang_up closes ours.
    close(master_);
    close(slave_);
    close(error_pipe[0]);
    close(error_pipe[1]);
    // _exit skips the exit handlers and buffered output inherited from the test process. A test
    // sees 126 for a failed chdir and 127 for a failed execve through exit_status.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    // An ignored signal stays ignored across execve, whereas a handler would be reset. The :: is
    // needed because the member signal hides the library function.
    for (int ignored : options.ignored_signals) ::signal(ignored, SIG_IGN);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(error_pipe[1]);
  // read_available reads until nothing is left; on blocking descriptors its last read would hang.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(stderr_read_, F_SETFL, fcntl(stderr_read_, F_GETFL) | O_NONBLOCK);

  vterm_ = vterm_new(options.rows, options.columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, on_output, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  callbacks_.settermprop = on_termprop;
  // libvterm keeps the pointer to callbacks_, which is why the table is a member and not a local.
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_reset(screen_, 1);
}

void pty_session::resize(uint16_t rows, uint16_t columns) {
  // Output already waiting was drawn for the old size, so the emulator takes it in before its own
  // size changes.
  read_available(0);
  struct winsize size = {};
  size.ws_row = rows;
  size.ws_col = columns;
  vterm_set_size(vterm_, rows, columns);
  rows_ = rows;
  columns_ = columns;
  ioctl(master_, TIOCSWINSZ, &size); // the editor is told by SIGWINCH
}

pty_session::~pty_session() {
  // Once exited_ is set the child has been reaped and its pid may belong to another process, so it
  // is neither killed nor waited for.
  if (!exited_ && child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (vterm_) vterm_free(vterm_);
  for (int fd : {master_, slave_, stderr_read_})
    if (fd >= 0) close(fd);
}

int pty_session::on_termprop(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<pty_session*>(user);
  switch (prop) {
  case VTERM_PROP_ALTSCREEN:
    self->alternate_screen_ = value->boolean;
    if (value->boolean) self->ever_alternate_ = true;
    break;
  case VTERM_PROP_CURSORVISIBLE: self->cursor_visible_ = value->boolean; break;
  case VTERM_PROP_CURSORSHAPE: self->cursor_shape_ = value->number; break;
  default: break;
  }
  return 1;
}

// Called by libvterm from within vterm_input_write; written to the master, the answer reaches the
// program as if typed.
void pty_session::on_output(const char* bytes, size_t length, void* user) {
  auto* self = static_cast<pty_session*>(user);
  ssize_t ignored = write(self->master_, bytes, length); // answers to the program's queries
  (void)ignored;
}

void pty_session::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(master_, bytes.data(), bytes.size());
    // The master is non-blocking, so a full input queue gives EAGAIN and the same bytes are tried
    // again. Any other error ends the sending, with no report to the caller.
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) return;
    bytes.remove_prefix(size_t(written));
  }
}

void pty_session::write_to_terminal(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(slave_, bytes.data(), bytes.size());
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) return;
    bytes.remove_prefix(size_t(written));
  }
}

void pty_session::read_available(int timeout_ms) {
  // After hang_up master_ is -1, which poll skips, so standard error can still be read.
  struct pollfd fds[2] = {{master_, POLLIN, 0}, {stderr_read_, POLLIN, 0}};
  if (poll(fds, 2, timeout_ms) <= 0) return;
  char buffer[4096];
  if (fds[0].revents & POLLIN) {
    ssize_t got;
    while ((got = read(master_, buffer, sizeof buffer)) > 0) {
      output_.append(buffer, size_t(got));
      vterm_input_write(vterm_, buffer, size_t(got));
    }
  }
  if (fds[1].revents & POLLIN) {
    ssize_t got;
    while ((got = read(stderr_read_, buffer, sizeof buffer)) > 0)
      stderr_.append(buffer, size_t(got));
  }
}

void pty_session::check_exit() {
  // A child can be reaped only once; wait_status_ then keeps its result for exit_status and
  // terminating_signal.
  if (exited_) return;
  if (waitpid(child_, &wait_status_, WNOHANG) == child_) exited_ = true;
}

bool pty_session::wait_until(const std::function<bool()>& condition,
                             std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Noted before reading: a child may write and exit between the read and check_exit, so an exit
    // first seen in this round gets one more round to collect its last output.
    bool had_exited = exited_;
    read_available(had_exited ? 0 : 20);
    check_exit();
    if (had_exited) { // everything written is read: nothing will change
      read_available(0);
      return condition();
    }
  }
}

bool pty_session::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
  return wait_until([&] { return screen_contains(text); }, timeout);
}

bool pty_session::wait_for_exit(std::chrono::milliseconds timeout) {
  bool done = wait_until([&] { return exited_; }, timeout);
  // The wait ends as soon as the exit is seen, possibly with last output still unread.
  read_available(0);
  read_available(0);
  return done;
}

bool pty_session::wait_for_exit_unread(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exited_ && std::chrono::steady_clock::now() < deadline) {
    // Standard error is drained so that a full pipe can't block the child; the master is left out
    // of the poll on purpose.
    struct pollfd error_output = {stderr_read_, POLLIN, 0};
    if (poll(&error_output, 1, 10) > 0 && (error_output.revents & POLLIN)) {
      char buffer[4096];
      const ssize_t got = read(stderr_read_, buffer, sizeof buffer);
      if (got > 0) stderr_.append(buffer, size_t(got));
    }
    check_exit();
  }
  return exited_;
}

std::string pty_session::row(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    VTermScreenCell c = cell(row, column);
    if (c.chars[0] == 0) {
      text += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) append_utf8(text, c.chars[i]);
    // A double-width character at column 4 also covers column 5; adding 1 here, before the loop's
    // own step, goes on at column 6.
    if (c.width > 1) column += c.width - 1;
  }
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Rows are searched one by one, so text wrapped onto the next row isn't found, nor are blanks at a
// row's end, which row() cuts.
bool pty_session::screen_contains(std::string_view text) const {
  for (int r = 0; r < rows_; ++r)
    if (row(r).find(text) != std::string::npos) return true;
  return false;
}

VTermScreenCell pty_session::cell(int row, int column) const {
  VTermScreenCell c = {};
  VTermPos position = {row, column};
  vterm_screen_get_cell(screen_, position, &c);
  return c;
}

VTermPos pty_session::cursor() const {
  VTermPos position = {};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position;
}

// A child ended by a signal gives -1 here and its signal number from terminating_signal; one still
// running gives -1 and 0.
int pty_session::exit_status() const {
  return exited_ && WIFEXITED(wait_status_) ? WEXITSTATUS(wait_status_) : -1;
}

int pty_session::terminating_signal() const {
  return exited_ && WIFSIGNALED(wait_status_) ? WTERMSIG(wait_status_) : 0;
}

// The settings belong to the terminal, not to a descriptor, so our slave shows what the child set.
// A failed query also gives false.
bool pty_session::echo_on() const {
  struct termios settings = {};
  return tcgetattr(slave_, &settings) == 0 && (settings.c_lflag & ECHO);
}

bool pty_session::canonical_input() const {
  struct termios settings = {};
  return tcgetattr(slave_, &settings) == 0 && (settings.c_lflag & ICANON);
}

void pty_session::signal(int signal_number) {
  if (!exited_) kill(child_, signal_number);
}

void pty_session::hang_up() {
  // Output still unread would be lost with the master, so it is taken first.
  read_available(0);
  if (master_ >= 0) close(master_);
  master_ = -1;
}
