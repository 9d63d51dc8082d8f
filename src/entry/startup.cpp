#include "entry/startup.h"

#include <sys/utsname.h>

#include <new>
#include <optional>
#include <string>

#include "base/editor_error.h"
#include "commands/file_questions.h"
#include "commands/recovery_offer.h"
#include "interpreter/main_loop.h"
#include "display/display_state.h"
#include "display/prompt.h"
#include "display/window.h"
#include "entry/configuration.h"
#include "entry/entry_state.h"
#include "files/file_access.h"
#include "files/file_names.h"
#include "terminal/terminal.h"
#include "text/buffer.h"
#include "text/text_state.h"
#include "text/folded_file.h"
#include "text/node.h"
#include "text/recovery.h"

namespace {

constexpr std::string_view top_name = "top";

language* make_top_language() {
  return make_language(top_name, "/*...", "*/", ".*\\.top", "_", true, 0);
}

// The canonical form of a command-line word; an empty or invalid word gives
// nothing.
std::optional<std::string> argument_name(const char* word) {
  if (!word || !*word) return std::nullopt;
  auto name = canonical_name(word);
  if (!name || name->empty()) return std::nullopt;
  return name;
}

// A word that names no file is said so, with a key wait, and then skipped.
void report_bad_name(const char* word) {
  show_file_message("bad filename ", word);
  terminal_read_key();
  show_message("");
}

// One open virtual-fold line per valid name, in command-line order, with the
// cursor back on the first of them.
void list_argument_files(buffer& top, int count, char** words) {
  fold& list = *top.top_fold;
  for (int j = 1; j < count; ++j) {
    auto name = argument_name(words[j]);
    if (!name) {
      if (words[j] && *words[j]) report_bad_name(words[j]);
      continue;
    }
    insert_node(list, make_virtual_fold_node(virtual_fold_name(*name), 0, true));
    top.line = uint64_t(int64_t(top.line) + step_forward(list));
  }
  top.line = uint64_t(int64_t(top.line) + rewind_fold(list));
}

bool language_in_table(const language* wanted) {
  for (const auto& slot : text().languages)
    if (slot.get() == wanted) return true;
  return false;
}

// The language of a file read at start-up: the one its name deduces, else the
// one named "top"; when the configuration renamed or replaced that, the
// built-in record if it still exists, else the language in force.
language& language_for_file(std::string_view name) {
  if (language* deduced = deduce_language(name)) return *deduced;
  if (language* top = find_language(top_name)) return *top;
  if (language* built_in = entry().built_in_language; built_in && language_in_table(built_in))
    return *built_in;
  return current_language();
}

// What the files read at start-up leave for the first message.
struct opening_notes {
  bool new_file = false; // a file did not exist yet: "new file"
  std::string note;      // the last note of a question about a recovery file
};

// The files named on the command line get buffers of their own; nothing when
// a buffer could not be made.
std::optional<opening_notes> read_argument_files(int count, char** words) {
  opening_notes notes;
  int opened = 0;
  std::string first_name;
  for (int j = 1; j < count; ++j) {
    auto name = argument_name(words[j]);
    if (!name) continue;
    argument_file_opening opening = open_argument_file(*name, int64_t(current_buffer().number));
    if (!opening.buffer_made) return std::nullopt;
    if (opening.new_file) notes.new_file = true;
    if (!opening.note.empty()) notes.note = std::move(opening.note);
    if (opened++ == 0) first_name = *name;
  }
  if (opened == 1) {
    if (buffer* only = find_buffer_by_name(first_name)) text().current_buffer = only;
  }
  return notes;
}

int file_word_count(int count, char** words) {
  int files = 0;
  for (int j = 1; j < count; ++j)
    if (words[j]) ++files;
  return files;
}

std::string banner() {
  std::string system = "Linux";
  struct utsname about {};
  if (::uname(&about) == 0 && about.sysname[0]) system = about.sysname;
  return "Zuvo Editor for " + system + ", release " ZU_VERSION;
}

// Everything before the main loop, with what the files read left for the
// first message; nothing when memory or buffers ran out.
std::optional<opening_notes> prepare_editor(int count, char** words, bool read_all) {
  language* top_language = make_top_language();
  if (!top_language) return std::nullopt;
  entry().built_in_language = top_language;

  buffer* top = make_buffer("", -1, top_language);
  if (!top) return std::nullopt;
  text().current_buffer = top;
  list_argument_files(*top, count, words);

  display().first_screen_pending = true;
  read_configuration(count > 0 && words[0] ? words[0] : "zu");

  if (read_all || file_word_count(count, words) == 1) return read_argument_files(count, words);
  return opening_notes{};
}

// A file that cannot be opened says "cannot read"; one whose fold structure
// is broken says where.
void show_read_failure(std::string_view name, const read_result& read) {
  if (read.error != error_fold_structure_corrupt) {
    show_file_message("cannot read ", name);
    return;
  }
  try {
    raise_read_error(read);
  } catch (const editor_exception& error) {
    show_message(error.message());
  }
}

} // namespace

namespace {
// Start-up raises no error: an Esc at the question keeps the file as read
// and its recovery file as it is. What is left to say, or nothing.
std::string ask_about_recovery(buffer& b) {
  try {
    const recovery_offer_outcome outcome = offer_recovery(b);
    if (!outcome.keep_buffer) {
      delete_buffer(&b);
      return error_table[error_aborted];
    }
    return outcome.message;
  } catch (const editor_exception& error) {
    return error.message();
  }
}
} // namespace

argument_file_opening open_argument_file(std::string_view name, int64_t parent_number) {
  argument_file_opening opening;
  buffer* b = make_buffer(name, parent_number, &language_for_file(name));
  if (!b) return opening;
  opening.buffer_made = true;
  show_file_message("reading ", name);
  if (const read_result read = read_buffer_file(*b, name); !read) {
    if (file_is_missing(name)) {
      opening.new_file = true; // said instead of the banner
    } else {
      show_read_failure(name, read);
      terminal_read_key();
    }
  }
  show_message("");
  b->modified = false;
  opening.note = ask_about_recovery(*b);
  return opening;
}

bool begin_editor(int argument_count, char** argument_vector, bool read_all_files) {
  std::optional<opening_notes> notes;
  try {
    notes = prepare_editor(argument_count, argument_vector, read_all_files);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const editor_exception&) {
    return false; // start-up raises no error; one that escapes is a failed start
  }
  if (!notes) return false;
  // What start-up put into the buffers is where their histories begin.
  for (auto& slot : text().buffers)
    if (slot) clear_history(*slot);
  display().first_screen_pending = false;
  full_redraw();
  if (!notes->note.empty())
    show_message(notes->note);
  else
    show_message(notes->new_file ? std::string("new file") : banner());
  return true;
}

bool start_editor(int argument_count, char** argument_vector, bool read_all_files) {
  if (!begin_editor(argument_count, argument_vector, read_all_files)) return false;
  main_loop();
  recovery_discard_all(); // a normal end: every change is saved or left on purpose
  return true;
}
