/*
 * Start-up settings are run here as ordinary actions. read_configuration picks a path,
 * run_configuration_file loads the whole file, splits it into lines and hands them one by one to
 * run_action. A file that cannot be read or a line that fails is shown to the user and waits for a
 * key; neither stops start-up. The path search also serves to locate the running executable, whose
 * directory supplies the fallback file.
 */
#include "entry/configuration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "display/prompt.h"
#include "interpreter/command_state.h"
#include "files/file_access.h"
#include "files/file_names.h"
#include "interpreter/action.h"
#include "base/text_scan.h"
#include "terminal/terminal.h"

namespace {

constexpr char end_of_file_character = 26; // Ctrl-Z

// Tested by really opening the file, with the same call read_whole_file uses, so both judge a path
// alike.
bool readable_regular_file(const std::string& path) {
  int fd = open_regular_descriptor(path, open_mode::read);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// An empty file gives an empty string, not nullopt. A read error drops what was already read, so
// half a configuration is never run.
std::optional<std::string> read_whole_file(const std::string& path) {
  int fd = open_regular_descriptor(path, open_mode::read);
  if (fd < 0) return std::nullopt;
  std::string contents;
  char chunk[8192];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue; // a Ctrl-Break signal, not a fault
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    contents.append(chunk, std::size_t(got));
  }
  ::close(fd);
  return contents;
}

void show_and_wait(std::string_view message) {
  show_message(message);
  terminal_read_key();
}

void report_line_error(uint16_t line_number) {
  std::string message;
  append_text(message, "error at line ");
  append_decimal(message, line_number);
  append_text(message, ", press a key ... ");
  show_and_wait(message);
}

// A variable set to nothing counts as unset, so an empty XDG_CONFIG_HOME falls through to HOME.
const char* non_empty_environment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

} // namespace

std::vector<std::string> configuration_lines(std::string_view contents) {
  std::size_t end = contents.find(end_of_file_character);
  if (end != std::string_view::npos) contents = contents.substr(0, end);

  std::vector<std::string> lines;
  std::size_t start = 0;
  // Blank lines are kept so that numbering matches the file, but a final LF adds none: "a\n\nb\n"
  // gives "a", "" and "b".
  while (start < contents.size()) {
    std::size_t line_feed = contents.find('\n', start);
    bool ended = line_feed != std::string_view::npos;
    std::size_t stop = ended ? line_feed : contents.size();
    std::string_view line = contents.substr(start, stop - start);
    if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = ended ? line_feed + 1 : contents.size();
  }
  return lines;
}

std::optional<std::string> search_path(std::string_view name, const char* variable) {
  std::string own(name);
  if (own.empty()) return std::nullopt;
  if (own.find('/') != std::string::npos)
    return readable_regular_file(own) ? std::optional<std::string>(own) : std::nullopt;

  const char* list = std::getenv(variable);
  if (!list) return std::nullopt;
  std::string_view directories(list);
  std::size_t start = 0;
  // For "/a:/b" start goes 0, 3, then 6, past the size of 5, which ends the loop. Empty entries
  // are skipped and do not mean the current directory.
  while (start <= directories.size()) {
    std::size_t colon = directories.find(':', start);
    std::size_t stop = colon == std::string_view::npos ? directories.size() : colon;
    std::string_view directory = directories.substr(start, stop - start);
    if (!directory.empty()) {
      std::string candidate(directory);
      if (candidate.back() != '/') candidate += '/';
      candidate += own;
      if (candidate.size() <= max_file_name_length && readable_regular_file(candidate))
        return candidate;
    }
    start = stop + 1;
  }
  return std::nullopt;
}

std::string running_executable(std::string_view executable_path) {
  char target[4096];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t length = ::readlink("/proc/self/exe", target, sizeof target - 1);
  if (length > 0) return std::string(target, std::size_t(length));
  if (auto found = search_path(executable_path, "PATH")) return *found;
  return std::string(executable_path);
}

std::string configuration_beside(std::string_view executable) {
  std::string directory(directory_part(executable));
  if (directory.back() != '/') directory += '/';
  return directory + "zu.ini";
}

// Only one place is tried: with XDG_CONFIG_HOME set, HOME is not consulted even if the file is
// absent. Existence alone decides, so an unreadable file is still chosen and then reported.
std::optional<std::string> user_configuration_path() {
  std::string path;
  if (const char* config_home = non_empty_environment("XDG_CONFIG_HOME"))
    path = std::string(config_home) + "/zu/zu.ini";
  else if (const char* home = non_empty_environment("HOME"))
    path = std::string(home) + "/.config/zu/zu.ini";
  else
    return std::nullopt;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return path;
}

std::string configuration_path(std::string_view executable_path) {
  if (auto own = user_configuration_path()) return *own;
  return configuration_beside(running_executable(executable_path));
}

void run_configuration_file(std::string_view path) {
  auto contents = read_whole_file(std::string(path));
  if (!contents) {
    show_and_wait("cannot open configuration file, press a key ... ");
    return;
  }
  uint16_t line_number = 1;
  for (const std::string& line : configuration_lines(*contents)) {
    if (command().exit_requested) break; // every later line would run nothing
    // The empty test must come first, since front() needs a character. Only a ';' in the very
    // first column makes a comment; blank lines do reach run_action.
    if (line.empty() || line.front() != ';') {
      if (!run_action(line)) report_line_error(line_number);
    }
    // Comment lines are counted too, so a reported number is the line's place in the file.
    ++line_number;
  }
}

void read_configuration(std::string_view executable_path) {
  run_configuration_file(configuration_path(executable_path));
}
