/*
 * Runs the text of an action: command names, each followed by its arguments. run_action copies the
 * text into the command state and calls run_command until the text ends or an exit is requested.
 * run_command looks the name up, has read_argument fill one slot per argument, written or asked
 * for, and then calls the handler, which takes no parameters. The readers share action_text and
 * scan_position, and each leaves the position after what it read. Code that follows an
 * editor_error call counts on that call not returning.
 */
#include "interpreter/action.h"

#include <array>
#include <string>
#include <vector>

#include "base/editor_error.h"
#include "base/utf8.h"
#include "interpreter/recovery_point.h"
#include "base/text_scan.h"
#include "display/prompt.h"
#include "interpreter/command_state.h"
#include "text/buffer.h"
#include "text/text_state.h"

namespace {

constexpr std::string_view nameless_buffer = "(no name)"; // how a buffer without a file is listed
// The position in this array is the number put in the slot ("always" gives 2), so the order
// matters.
constexpr std::array<std::string_view, 3> fold_entry_mode_names = {"never", "if_open", "always"};

std::string_view action() {
  return command().action_text;
}
// Returned by reference, so that the readers can move the position by assigning to it.
std::size_t& scan() {
  return command().scan_position;
}
bool at_end() {
  return scan() >= action().size();
}
// Does not check the end: callers must have ruled out at_end first.
char current_character() {
  return action()[scan()];
}

// Zero from a prompt means no answer; the error then keeps the code after the call from using an
// unset one.
void asked_or_aborted(int answered) {
  if (!answered) editor_error(error_aborted);
}

// Strings go into the area of their position; the slot points there.
void store_string(int position, std::string_view text) {
  // Each position has its own area, so one string argument does not overwrite another. The slot's
  // pointer holds until the same position is stored again.
  std::string& area = command().string_areas[position];
  area.assign(text);
  argument_value& slot = argument(position);
  slot.string = area.data();
  slot.string_length = area.size();
}

std::string read_word_argument() {
  std::string word;
  scan() = read_word(action(), scan(), word);
  return word;
}

std::string read_string_argument() {
  std::string text;
  auto after = read_quoted_string(action(), scan(), text);
  // The position moves only after a good string, so on an error it still stands at the argument's
  // start.
  if (!after) editor_error(error_bad_string);
  scan() = *after;
  return text;
}

// ---- Written forms -------------------------------------------------------

void read_written_number(argument_value& slot) {
  // Signs are not accepted: "-5" stops here.
  if (!is_decimal_digit(uint8_t(current_character()))) editor_error(error_bad_number);
  scan() = read_number(action(), scan(), slot.number);
}

// Takes a character in quotes or its decimal code, so 'a' and 97 give the same slot.
void read_written_character(argument_value& slot) {
  if (current_character() == '\'') {
    std::string_view text = action();
    std::size_t at = scan();
    // In UTF-8 mode the character between the quotes may be of several bytes.
    const std::size_t length = at + 1 < text.size() ? character_length(text, at + 1) : 0;
    // The closing quote must follow the character directly. With 'a' at 0 the length is 1, the
    // quote is looked for at 2 and the scan goes on at 3; a two-byte character moves both on by
    // one.
    if (length == 0 || at + 1 + length >= text.size() || text[at + 1 + length] != '\'')
      editor_error(error_bad_character);
    slot.set_character(text.substr(at + 1, length));
    scan() = at + 2 + length;
    return;
  }
  if (!is_decimal_digit(uint8_t(current_character()))) editor_error(error_bad_character);
  uint64_t code = 0;
  scan() = read_number(action(), scan(), code);
  // Only the low eight bits count: 321 gives 65, "A". Code 0 gives an empty character.
  const char byte = char(code & 0xFF);
  slot.set_character(byte ? std::string_view(&byte, 1) : std::string_view());
}

// The words must match exactly, in lower case.
void read_written_yes_no(argument_value& slot) {
  std::string word = read_word_argument();
  if (word == "yes")
    slot.number = 1;
  else if (word == "no")
    slot.number = 0;
  else
    editor_error(error_bad_yes_no);
}

void read_written_fold_entry_mode(argument_value& slot) {
  std::string word = read_word_argument();
  for (std::size_t mode = 0; mode < fold_entry_mode_names.size(); ++mode) {
    if (word == fold_entry_mode_names[mode]) {
      slot.number = uint16_t(mode);
      return;
    }
  }
  editor_error(error_bad_search_criterion);
}

// May be null; callers check before they use it.
buffer* the_current_buffer() {
  return text().current_buffer;
}

void read_written_buffer(argument_value& slot) {
  buffer* b = nullptr;
  if (current_character() == '.') {
    ++scan();
    b = the_current_buffer();
  } else {
    // An unknown name and a "." without a current buffer both leave b null and meet in the one
    // check below.
    b = find_buffer_by_name(read_string_argument());
  }
  if (!b) editor_error(error_bad_buffer);
  slot.buffer = b;
}

void read_written_language(argument_value& slot) {
  language* l = nullptr;
  if (current_character() == '.') {
    ++scan();
    buffer* b = the_current_buffer();
    // A null here, for want of a buffer or of its language, ends in the same error as an unknown
    // name.
    l = b ? b->lang : nullptr;
  } else {
    l = find_language(read_string_argument());
  }
  if (!l) editor_error(error_bad_language);
  slot.language = l;
}

// The end of the text must have been ruled out, since several of these readers look at the current
// character at once.
void read_written_argument(int position, argument_type type) {
  argument_value& slot = argument(position);
  switch (type) {
  case argument_type::number: read_written_number(slot); break;
  case argument_type::string: store_string(position, read_string_argument()); break;
  case argument_type::buffer: read_written_buffer(slot); break;
  case argument_type::language: read_written_language(slot); break;
  case argument_type::character: read_written_character(slot); break;
  case argument_type::yes_no: read_written_yes_no(slot); break;
  case argument_type::fold_entry_mode: read_written_fold_entry_mode(slot); break;
  }
}

// ---- Asking --------------------------------------------------------------

const choice_item* choose(std::string_view prompt, std::vector<choice_item>& items,
                          uint16_t initial) {
  // Callers use the result without a null check: they rely on the prompt setting it whenever it
  // reports an answer.
  const choice_item* chosen = nullptr;
  asked_or_aborted(prompt_choice(prompt, chosen, items.data(), uint16_t(items.size()), initial));
  return chosen;
}

void ask_fold_entry_mode(argument_value& slot, std::string_view prompt) {
  std::vector<choice_item> items;
  for (std::size_t mode = 0; mode < fold_entry_mode_names.size(); ++mode)
    items.push_back({fold_entry_mode_names[mode], uint16_t(mode)});
  // The values are array positions, so an answer gives the same number as the written word.
  slot.number = choose(prompt, items, 0)->value;
}

// The buffers in slot order, each by its file name, the current one first selected.
void ask_buffer(argument_value& slot, std::string_view prompt) {
  auto& buffers = text().buffers;
  std::vector<choice_item> items;
  uint16_t initial = 0;
  // Empty slots are left out, so item positions and slot numbers differ. With slots A, empty, B
  // and B current, the items carry the values 0 and 2; initial is item 1, and its value 2 finds B
  // again.
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    if (!buffers[i]) continue;
    if (buffers[i].get() == the_current_buffer()) initial = uint16_t(items.size());
    const std::string& name = buffers[i]->file_name;
    items.push_back({name.empty() ? std::string_view(nameless_buffer) : std::string_view(name), uint16_t(i)});
  }
  if (items.empty()) editor_error(error_bad_buffer);
  slot.buffer = buffers[choose(prompt, items, initial)->value].get();
}

void ask_language(argument_value& slot, std::string_view prompt) {
  auto& languages = text().languages;
  buffer* current = the_current_buffer();
  // Null when there is no current buffer or it has no language; it then matches no item, and the
  // first one stays selected.
  language* in_force = current ? current->lang : nullptr;
  std::vector<choice_item> items;
  uint16_t initial = 0;
  for (std::size_t i = 0; i < languages.size(); ++i) {
    if (!languages[i]) continue;
    if (languages[i].get() == in_force) initial = uint16_t(items.size());
    items.push_back({languages[i]->name, uint16_t(i)});
  }
  if (items.empty()) editor_error(error_bad_language);
  slot.language = languages[choose(prompt, items, initial)->value].get();
}

void ask_argument(int position, const argument_descriptor& descriptor) {
  argument_value& slot = argument(position);
  std::string_view prompt = descriptor.prompt;
  switch (descriptor.type) {
  case argument_type::number: asked_or_aborted(prompt_number(prompt, slot.number)); break;
  case argument_type::string: {
    std::string answer;
    asked_or_aborted(prompt_string(prompt, answer));
    // answer ends with this block, so the text is copied to the area of its position before the
    // slot points at it.
    store_string(position, answer);
    break;
  }
  case argument_type::buffer: ask_buffer(slot, prompt); break;
  case argument_type::language: ask_language(slot, prompt); break;
  case argument_type::character: {
    // A string and not a char, as one character may take several bytes.
    std::string answer;
    asked_or_aborted(prompt_character(prompt, answer));
    slot.set_character(answer);
    break;
  }
  case argument_type::yes_no: {
    bool yes = false;
    asked_or_aborted(prompt_yes_no(prompt, yes));
    slot.number = yes ? 1 : 0;
    break;
  }
  case argument_type::fold_entry_mode: ask_fold_entry_mode(slot, prompt); break;
  }
}
} // namespace

void read_argument(int position, const argument_descriptor& descriptor) {
  if (at_end()) editor_error(error_insufficient_arguments);
  // Only a bare "?" asks. In "?" with its quotes the first character is the quote, so it is read
  // as a written string.
  if (current_character() == '?') {
    ++scan();
    ask_argument(position, descriptor);
  } else {
    read_written_argument(position, descriptor.type);
  }
}

void run_command() {
  std::string name = read_word_argument();
  // This local hides the function command() for the rest of the body; the state is reached through
  // scan() and action() instead.
  const command_descriptor* command = find_command(name);
  if (!command) editor_error(error_command_not_found);
  // All arguments are read before the handler runs, so an error or an abandoned prompt in the last
  // one means that the command does nothing.
  for (int j = 0; j < command->argument_count; ++j) {
    scan() = skip_blanks(action(), scan());
    if (at_end()) editor_error(error_insufficient_arguments);
    read_argument(j, command->arguments[j]);
  }
  command->handler();
}

bool run_action(std::string_view text) {
  // The recovery point surrounds the whole loop: an error in one command also drops those after
  // it, while the effects of earlier ones stay.
  bool completed = run_at_recovery_point([&] {
    auto& state = command();
    // A copy, so the scan does not depend on the caller's text lasting while handlers run.
    state.action_text.assign(text);
    state.scan_position = 0;
    // Looked at between commands: one that requests the exit still finishes, and the rest of the
    // text is not run.
    while (!state.exit_requested) {
      scan() = skip_blanks(action(), scan());
      // An empty or blank action ends here at once, without an error.
      if (at_end()) return;
      run_command();
    }
  });
  return completed;
}
