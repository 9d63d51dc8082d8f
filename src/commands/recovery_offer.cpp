/*
 * Turns what recovery_look finds for a freshly read buffer into a keep-or-drop flag and one
 * message. A single switch on the kind of finding asks the user where there is a choice, then
 * replays the kept changes or moves them aside. offer_recovery only returns its message, leaving
 * the showing to its caller; offer_recovery_or_drop is such a caller, and it also deletes a
 * declined buffer.
 */
#include "commands/recovery_offer.h"

#include <algorithm>
#include <ctime>

#include "commands/fold_moves.h"
#include "base/editor_error.h"
#include "display/prompt.h"
#include "display/window.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "text/buffer.h"
#include "text/fold_entry.h"
#include "text/recovery.h"

namespace {

std::string date_time(int64_t seconds) {
  const std::time_t t = std::time_t(seconds);
  std::tm local {};
  localtime_r(&t, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The question with the file's whole name when the line has room for both,
// else with the name's last part: the question itself is never cut.
std::string question_about(const std::string& name, const std::string& question) {
  const std::size_t width = terminal().screen_columns;
  const std::size_t slash = name.rfind('/');
  // Lengths are in bytes, with 8 columns held back: at 80 columns a 40-byte name and a 32-byte
  // question just fit, while one byte more drops the directories. A name without a slash stays
  // whole however long.
  if (name.size() + question.size() + 8 <= width || slash == std::string::npos)
    return name + question;
  return name.substr(slash + 1) + question;
}

// Yes or no; Esc raises "aborted".
bool ask(const std::string& question) {
  bool answer = false;
  if (!prompt_yes_no(question, answer)) editor_error(error_aborted);
  return answer;
}

// Returns the message for either result, so a failed move replaces the reason in why instead of
// raising an error.
std::string set_aside(buffer& b, const recovery_finding& found, const std::string& why) {
  const std::string save = recovery_set_aside(b, found);
  if (save.empty()) return "cannot move the recovery file of " + b.file_name + " aside";
  return why + save;
}

} // namespace

recovery_offer_outcome offer_recovery(buffer& b) {
  recovery_offer_outcome outcome;
  const recovery_finding found = recovery_look(b);
  const std::string& name = b.file_name;
  switch (found.kind) {
  case recovery_found::nothing: break;
  case recovery_found::live_editor:
    outcome.keep_buffer =
        ask(question_about(name, " is being edited by process " + std::to_string(found.pid) +
                                     ", edit anyway: "));
    if (!outcome.keep_buffer) return outcome;
    break;
  case recovery_found::unsaved:
    if (ask(question_about(name, " has unsaved changes from " + date_time(found.time) +
                                     ", recover: "))) {
      uint64_t line = 0;
      if (recovery_restore(b, found, line)) {
        go_to_line(b, static_cast<decltype(b.line)>(line));
        fold& f = *b.current_fold; // the lines above the cursor in sight
        // The minimum is taken in 64 bits before narrowing, so a large cursor_index cannot wrap.
        // On 24 rows the cursor goes no lower than row 12, or top_cursor_row if that is greater.
        f.window_row = uint16_t(std::min<uint64_t>(top_cursor_row + uint64_t(f.cursor_index),
                                                   std::max(terminal().screen_rows / 2,
                                                            int(top_cursor_row))));
        outcome.message = "unsaved changes of " + name + " recovered";
      } else {
        outcome.message = set_aside(b, found, "unsaved changes could not be replayed, moved to ");
      }
    } else {
      outcome.message = set_aside(b, found, "unsaved changes moved to ");
    }
    return outcome;
  case recovery_found::stale:
    outcome.message = set_aside(b, found, name + " changed since its unsaved changes were kept, moved to ");
    return outcome;
  }
  // Reached only when nothing was found or the user chose to edit anyway; the other cases have
  // returned with their own message.
  if (found.newer_save) outcome.message = name + ".save is newer than the file";
  return outcome;
}

void offer_recovery_or_drop(buffer& b) {
  const recovery_offer_outcome outcome = offer_recovery(b);
  if (!outcome.keep_buffer) {
    // Deleted first, because raising the error leaves this function.
    delete_buffer(&b);
    editor_error(error_aborted);
  }
  if (!outcome.message.empty()) show_message(outcome.message);
}
