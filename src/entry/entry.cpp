#include "entry/entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/utf8.h"
#include "display/window.h"
#include "base/base_state.h"
#include "entry/entry_state.h"
#include "interpreter/command_state.h"
#include "shell/shell_state.h"
#include "entry/startup.h"
#include "files/file_access.h"
#include "options/options.h"
#include "terminal/locale_charset.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "text/emergency_save.h"
#include "text/buffer.h"

namespace {

constexpr const char* program_name = "zu";
constexpr int startup_failure_status = 2;
constexpr int session_lost_status = 4;

} // namespace

namespace {

// The session ended under the editor (hang-up, termination, the terminal
// gone): the changes are saved to new files, the terminal is given back and
// standard error says where everything went.
[[noreturn]] void end_lost_session() {
  const emergency_outcome outcome = emergency_save_all();
  remove_temporary_files();
  shut_down();
  std::string report;
  for (const emergency_failure& failure : outcome.failed)
    report += std::string(program_name) + ": could not save to " +
              escaped_for_terminal(failure.place) + " (" + std::strerror(failure.error) + ")\n";
  for (const std::string& name : outcome.written)
    report += std::string(program_name) + ": unsaved changes written to " +
              escaped_for_terminal(name) + "\n";
  for (const std::string& name : outcome.lost)
    report += std::string(program_name) + ": unsaved changes lost: " +
              (name.empty() ? std::string("buffer without a file") : escaped_for_terminal(name)) +
              "\n";
  write_unless_stalled(2, report);
  std::_Exit(session_lost_status);
}

} // namespace

void shut_down() {
  terminal_restore();
}

void abort_startup(const char* message) {
  shut_down();
  std::fprintf(stderr, "%s: %s\n", program_name, message);
  std::exit(startup_failure_status);
}

void show_usage_and_exit() {
  std::fprintf(stderr, "usage: %s [-lrt] {filename}\n", program_name);
  std::exit(startup_failure_status);
}

int zu_main(int argc, char** argv) {
  if (!parse_options(argc, argv, "lrt", "")) show_usage_and_exit();
  // The current drive needs no remembering: file names here have no drives.
  entry().terminal_mode_request = option_value("t") ? terminal_mode_25_rows : terminal_mode_keep_rows;
  shell().restricted = option_value("r");

  base().utf8_mode = locale_is_utf8();
  if (!terminal().platform) use_real_terminal();
  terminal().on_session_end = end_lost_session;
  if (!terminal_init(entry().terminal_mode_request)) {
    const std::string why = terminal_failure_reason();
    abort_startup(("unable to initialise screen" + (why.empty() ? "" : ": " + why)).c_str());
  }
  if (!screen_size_is_good()) abort_startup("bad screen size");
  terminal().resized = redraw_after_resize;

  // The buffer and language tables of a new editor state are already empty.
  clear_screen_areas();
  invalidate_window();

  if (!start_editor(argc, argv, option_value("l"))) abort_startup("initialisation error");
  shut_down();
  return command().exit_code;
}
