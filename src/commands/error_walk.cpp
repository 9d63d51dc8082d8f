#include "commands/error_walk.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "base/editor_error.h"
#include "base/text_scan.h"
#include "commands/buffer_files.h"
#include "commands/commands_state.h"
#include "commands/cursor_line.h"
#include "commands/fold_moves.h"
#include "display/prompt.h"
#include "display/window.h"
#include "files/file_access.h"
#include "files/file_names.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "text/buffer.h"
#include "text/fold_entry.h"
#include "text/node.h"
#include "text/text_state.h"

namespace {

// The file name of a message ends at white space or at "(" (file(12)), and at
// ":" for this system's compilers (file:12:5: error).
bool ends_file_name(char c) {
  return is_white_space(c) || c == '(' || c == ':';
}

// Digits from at on, into 64 bits, staying at the largest value rather than
// wrapping.
uint64_t read_digits(std::string_view text, std::size_t& at) {
  constexpr uint64_t largest = std::numeric_limits<uint64_t>::max();
  uint64_t value = 0;
  for (; at < text.size() && is_decimal_digit(text[at]); ++at) {
    const uint64_t digit = uint64_t(text[at] - '0');
    value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
  }
  return value;
}

error_walk_state& walk() {
  return commands().error_walk;
}

// The buffer holding the file, found by its name or, written another way
// ("./main.c", a full path), by the file itself.
buffer* find_buffer_for_file(std::string_view name) {
  if (buffer* b = find_buffer_by_name(name)) return b;
  for (const auto& slot : text().buffers)
    if (slot && same_file(slot->file_name, name)) return slot.get();
  return nullptr;
}

// Where a message leads: a file a buffer holds or one that exists.
struct error_target {
  buffer* holder = nullptr; // nullptr: the file is to be opened
  std::string file_name;
  uint64_t line = 0;   // 0-based
  uint64_t column = 0; // 1-based display column, 0 for none
  std::string_view text;
};

std::optional<error_target> target_of(std::string_view line_text) {
  const error_message m = read_error_message(line_text);
  if (m.file_name.empty() || !m.has_line || m.line_number == 0) return std::nullopt;
  std::optional<std::string> name = canonical_name(m.file_name);
  if (!name || name->empty()) return std::nullopt;
  buffer* holder = find_buffer_for_file(*name);
  if (!holder && !regular_file_exists(*name)) return std::nullopt;
  return error_target{holder, std::move(*name), m.line_number - 1, m.column_number, m.text};
}

buffer& message_buffer() {
  const error_walk_state& w = walk();
  if (w.has_buffer)
    if (buffer* b = find_buffer_by_number(w.buffer_number)) return *b;
  remember_message_buffer(current_buffer());
  return current_buffer();
}

// One line along the message buffer's current fold; false at its end (or
// start), where nothing moved.
bool step_message_line(buffer& b, bool forwards) {
  fold& f = *b.current_fold;
  if (forwards) {
    if (f.current == f.end_marker) return false;
    b.line = uint64_t(int64_t(b.line) + step_forward(f));
    return f.current != f.end_marker;
  }
  if (f.current == f.first) return false;
  b.line = uint64_t(int64_t(b.line) + step_back(f));
  return true;
}

// The walk goes on from the message it took last, unless nothing was taken
// yet or the user has since put the message buffer's cursor elsewhere (the
// buffer on screen, its cursor not where the walk left it): then from there.
bool starts_at_cursor(const buffer& messages) {
  const error_walk_state& w = walk();
  if (!w.has_taken) return true;
  if (&messages != text().current_buffer) return false;
  return messages.line != (w.landed_in_messages ? w.landed_line : w.taken_line);
}

void put_cursor_back(buffer& b, uint64_t line, const fold* f, uint64_t index, uint64_t column) {
  go_to_line(b, line);
  if (b.current_fold != f) return;
  b.line = uint64_t(int64_t(b.line) + seek_index(*b.current_fold, index));
  b.current_fold->cursor_column = column;
}

// The next message line of the message buffer, its cursor left on it; from
// the cursor on, the cursor line itself first. Nothing found: the cursor goes
// back and "no more errors".
error_target find_message(buffer& messages, bool forwards) {
  const fold* was_fold = messages.current_fold;
  const uint64_t was_line = messages.line, was_index = was_fold->cursor_index,
                 was_column = was_fold->cursor_column;
  const bool at_cursor = starts_at_cursor(messages);
  if (!at_cursor) go_to_line(messages, uint64_t(walk().taken_line));
  bool look_here = forwards && at_cursor;
  for (;;) {
    if (!look_here && !step_message_line(messages, forwards)) {
      put_cursor_back(messages, was_line, was_fold, was_index, was_column);
      editor_error_message("no more errors");
    }
    look_here = false;
    const node& n = *messages.current_fold->current;
    if (!n.is(node_kind::text_line)) continue;
    if (std::optional<error_target> target = target_of(n.text())) {
      messages.current_fold->cursor_column = 0;
      return std::move(*target);
    }
  }
}

// A row for a cursor that jumped: the one it stands on when its line is on the
// screen already, else the middle of the window, or higher when fewer lines
// stand above it, so that a short file shows from its top.
void place_window_row(bool was_shown, bool forwards) {
  fold& f = current_fold();
  if (was_shown && row_of_node(f.current) >= 0) {
    if (forwards)
      anchor_row_below();
    else
      anchor_row_above();
    return;
  }
  const uint64_t bottom = terminal().screen_rows - 2u;
  const uint64_t middle = (top_cursor_row + bottom) / 2;
  const uint64_t below_the_lines_above = first_window_row + f.cursor_index;
  f.window_row = uint16_t(std::max<uint64_t>(top_cursor_row, std::min(middle, below_the_lines_above)));
}

buffer& go_to_target(const error_target& target, bool forwards) {
  buffer& holder = target.holder ? *target.holder : open_file_buffer(target.file_name);
  const bool was_shown = &holder == text().current_buffer;
  text().current_buffer = &holder;
  const uint64_t last = uint64_t(holder.top_fold->line_count) - 1;
  go_to_line(holder, uint64_t(std::min(target.line, last)));
  const node& n = *holder.current_fold->current;
  if (n.is(node_kind::text_line) && target.column > 0) {
    const uint64_t column = std::min<uint64_t>(target.column - 1, 0xFFFF);
    set_cursor_column(position_for_goal(uint64_t(column)));
  } else {
    set_cursor_column(0);
  }
  place_window_row(was_shown, forwards);
  return holder;
}

} // namespace

error_message read_error_message(std::string_view text) {
  error_message m;
  std::size_t at = 0;
  while (at < text.size() && is_white_space(text[at])) ++at;
  const std::size_t name_start = at;
  while (at < text.size() && !ends_file_name(text[at])) ++at;
  m.file_name = text.substr(name_start, at - name_start);
  while (at < text.size() && ends_file_name(text[at])) ++at;
  if (at == text.size() || !is_decimal_digit(text[at])) return m;
  m.has_line = true;
  m.line_number = read_digits(text, at);
  if (at + 1 < text.size() && (text[at] == ':' || text[at] == ',') &&
      is_decimal_digit(text[at + 1])) {
    ++at;
    m.column_number = read_digits(text, at);
  }
  while (at < text.size() && (is_white_space(text[at]) || text[at] == ':' || text[at] == ')'))
    ++at;
  m.text = text.substr(at);
  return m;
}

void remember_message_buffer(buffer& b) {
  error_walk_state& w = walk();
  w.has_buffer = true;
  w.buffer_number = b.number;
  w.has_taken = false;
}

void walk_errors(bool forwards) {
  buffer& messages = message_buffer();
  const error_target target = find_message(messages, forwards);
  error_walk_state& w = walk();
  w.has_taken = true; // taken even when its file cannot be read: the next goes on
  w.taken_line = messages.line;
  w.landed_in_messages = false;
  const std::string said(target.text);
  const buffer& landed = go_to_target(target, forwards);
  w.landed_in_messages = &landed == &messages;
  w.landed_line = landed.line;
  show_message(said);
}
