#include "commands/search_walk.h"

#include <string.h>

#include <algorithm>
#include <string>

#include "base/editor_error.h"
#include "base/key_codes.h"
#include "base/utf8.h"
#include "commands/commands_state.h"
#include "commands/cursor_line.h"
#include "commands/file_questions.h"
#include "commands/fold_moves.h"
#include "display/prompt.h"
#include "display/window.h"
#include "interpreter/handlers.h"
#include "terminal/terminal.h"
#include "text/buffer.h"
#include "text/fold_entry.h"
#include "text/node.h"
#include "text/text_state.h"

namespace {

constexpr std::string_view searching_message = "searching ...";

search_line& line() {
  return commands().search.line;
}
fold* scope_fold() {
  return text().search_scope;
}

// The pattern of a plain search that ignores case: every character folded.
std::string folded_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const text_character c = character_at(text, at);
    if (c.decoded)
      append_utf8(out, fold_character_case(c));
    else
      out += char(fold_character_case(c));
    at += c.length;
  }
  return out;
}

// Stands for the wanted column of a fold whose cursor a match placed; any
// other placement of the cursor writes over it.
constexpr uint64_t wanted_column_unsettled = wanted_column_end - 1;

// The cursor at a match: with confirm the match is shown, so the wanted
// column is set at once; without, it waits for settle_wanted_column.
void place_match_cursor(uint64_t column) {
  if (last_search().confirm) {
    set_cursor_column(column);
    return;
  }
  place_cursor_column(column);
  fold& f = current_fold();
  f.wanted_column = wanted_column_unsettled;
  search_line& l = line();
  l.unsettled_fold = &f;
  l.unsettled_node = f.current;
  l.unsettled_column = f.cursor_column;
}

// The wanted column set_cursor_column would have given at the last match,
// unless the cursor has been placed since.
void settle_wanted_column() {
  search_line& l = line();
  fold* f = std::exchange(l.unsettled_fold, nullptr);
  if (!f || f->wanted_column != wanted_column_unsettled) return;
  f->wanted_column = display_column_in(*l.unsettled_node, l.unsettled_column);
}

// Settles the wanted column however the run ends, an error included.
class settled_at_end {
public:
  settled_at_end() = default;
  ~settled_at_end() {
    try {
      settle_wanted_column();
    } catch (...) { // out of memory measuring a long line: Up and Down then go to line ends
    }
  }
  settled_at_end(const settled_at_end&) = delete;
  settled_at_end& operator=(const settled_at_end&) = delete;
};

// A line's work areas keep their room from line to line within a run; past a
// megabyte (a very long line searched ignoring case) the room is given back
// when the run ends instead of being held until the next search.
class work_areas_released_at_end {
public:
  work_areas_released_at_end() = default;
  ~work_areas_released_at_end() {
    constexpr std::size_t kept_bytes = std::size_t(1) << 20;
    search_line& l = line();
    l.searched = {};
    if (l.lowered.capacity() > kept_bytes) std::string().swap(l.lowered);
    if (l.searched_at.capacity() * sizeof(uint64_t) > kept_bytes)
      std::vector<uint64_t>().swap(l.searched_at);
    if (l.text_at.capacity() * sizeof(uint64_t) > kept_bytes)
      std::vector<uint64_t>().swap(l.text_at);
  }
  work_areas_released_at_end(const work_areas_released_at_end&) = delete;
  work_areas_released_at_end& operator=(const work_areas_released_at_end&) = delete;
};

// Whether the scope buffer is reached from b through parent numbers, which
// can form a cycle: no chain without one is longer than the buffer table.
bool scope_buffer_above(const buffer& b) {
  const buffer* at = parent_of(b);
  for (uint64_t visited = 0; at && visited < text().buffers.size(); ++visited) {
    if (at->number == last_search().scope_buffer) return true;
    at = parent_of(*at);
  }
  return false;
}

// At the end (or start) of a buffer's top fold: the walk goes back out to the
// buffer the search entered it from, never past the scope's buffer.
bool may_leave_virtual_fold(const fold& f) {
  const buffer& b = current_buffer();
  return !f.parent && last_search().virtual_fold_mode != fold_entry::never &&
         b.number != last_search().scope_buffer && scope_buffer_above(b);
}

bool may_leave_fold(const fold& f) {
  return f.parent && last_search().fold_mode != fold_entry::never && &f != scope_fold();
}

// The walk reading a virtual fold's file into a buffer of its own, unless
// that file is already open on the way down from the scope.
void enter_searched_virtual_fold(node& n) {
  const buffer& holder = current_buffer();
  if (file_in_ancestry(holder, virtual_fold_file(n, holder)))
    editor_error(error_infinite_recursion);
  enter_virtual_fold(n);
  show_notice(searching_message);
}

std::size_t encoded_length(char32_t code) {
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// Where each character of the line and of its folded copy starts in the other.
void map_folded_positions(search_line& l) {
  l.folded_length_differs = true;
  l.searched_at.assign(l.text.size() + 1, search_no_position);
  l.text_at.assign(l.lowered.size() + 1, search_no_position);
  std::size_t folded = 0;
  for (std::size_t at = 0; at < l.text.size();) {
    const text_character c = character_at(l.text, at);
    const std::size_t folded_length = c.decoded ? encoded_length(fold_character_case(c)) : c.length;
    l.searched_at[at] = folded;
    l.text_at[folded] = at;
    folded += folded_length;
    at += c.length;
  }
  l.searched_at[l.text.size()] = folded;
  l.text_at[folded] = l.text.size();
}

// The line state's searched text. A plain search that ignores case looks in a
// copy with every character folded, which may differ from the line in
// length (the Kelvin sign folds to "k"): the copy's character starts are
// then mapped to the line's. The work areas keep their capacity, so lines
// seldom allocate.
// The folded copy of the line; false when some character's folded form
// differs from it in length. Written through a pointer into room enough for
// the longest folding (two bytes to three), since this runs for every line.
bool fold_line(search_line& l) {
  const std::string_view text = l.text;
  l.lowered.resize(text.size() + text.size() / 2 + 4);
  char* out = l.lowered.data();
  const char16_t* table = utf8_mode() ? bmp_fold_table() : nullptr;
  bool lengths_kept = true;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = uint8_t(text[at]);
    if (byte < 0x80) { // the common case, without decoding
      *out++ = char(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
      ++at;
      continue;
    }
    if (table && byte >= 0xC2 && byte <= 0xDF && at + 1 < text.size() &&
        (uint8_t(text[at + 1]) & 0xC0) == 0x80) {
      const char32_t folded = table[char32_t(byte & 0x1F) << 6 | (uint8_t(text[at + 1]) & 0x3F)];
      if (folded >= 0x80 && folded < 0x800) { // most alphabets: two bytes stay two
        *out++ = char(0xC0 | (folded >> 6));
        *out++ = char(0x80 | (folded & 0x3F));
        at += 2;
        continue;
      }
    }
    const text_character c = character_at(text, at);
    std::string encoded;
    if (c.decoded)
      append_utf8(encoded, fold_character_case(c));
    else
      encoded += char(byte);
    lengths_kept = lengths_kept && encoded.size() == c.length;
    const std::size_t written = std::size_t(out - l.lowered.data());
    if (written + encoded.size() + (text.size() - at) * 2 > l.lowered.size()) {
      l.lowered.resize(written + encoded.size() + (text.size() - at) * 2 + 4);
      out = l.lowered.data() + written;
    }
    out = std::copy(encoded.begin(), encoded.end(), out);
    at += c.length;
  }
  l.lowered.resize(std::size_t(out - l.lowered.data()));
  return lengths_kept;
}

void fill_searched_text(search_line& l) {
  l.folded_length_differs = false;
  if (last_search().case_sensitive || last_search().compiled) {
    l.searched = l.text;
    return;
  }
  const bool lengths_kept = fold_line(l);
  l.searched = l.lowered;
  if (!lengths_kept) map_folded_positions(l);
}

// Positions between the line and its searched copy; search_no_position for
// a place inside a character of the other.
uint64_t searched_position(const search_line& l, std::size_t text_position) {
  return l.folded_length_differs ? l.searched_at[text_position] : uint64_t(text_position);
}
uint64_t text_position(const search_line& l, std::size_t searched_position) {
  return l.folded_length_differs ? l.text_at[searched_position] : uint64_t(searched_position);
}

// A plain match found in the searched copy, taken when both its ends are
// character starts of the line.
bool accept_plain_match(const search_line& l, std::size_t start, std::size_t end) {
  const uint64_t line_start = text_position(l, start), line_end = text_position(l, end);
  if (line_start == search_no_position || line_end == search_no_position) return false;
  return accept_match(uint64_t(line_start), uint64_t(line_end));
}

bool plain_forwards(const search_line& l) {
  const std::string_view pattern = last_search().pattern;
  for (std::size_t i = l.searched.find(pattern, searched_position(l, l.position));
       i != std::string_view::npos; i = l.searched.find(pattern, i + 1))
    if (accept_plain_match(l, i, i + pattern.size())) return true;
  return false;
}

// The expression matches whole characters, so it is tried at each
// character's start and its matches need no further check.
bool regex_forwards(search_line& l) {
  const search_record& s = last_search();
  if (l.position > l.length) return false;
  if (!regex_may_match_within(s.compiled.get(), l.text.substr(l.position))) return false;
  for (std::size_t i = l.position; i + s.pattern_length <= l.length;
       i += character_length(l.text, i)) {
    const int64_t end = regex_match(s.compiled.get(), l.text, i);
    if (end >= 0) {
      l.match_start = uint64_t(i);
      l.match_end = uint64_t(end);
      return true;
    }
  }
  return false;
}

// The start of the last occurrence of the pattern that ends at or before
// end, or npos. The pattern's last character is looked for with memrchr, as
// find looks for its first with memchr.
std::size_t last_occurrence(std::string_view text, std::string_view pattern, std::size_t end) {
  const std::size_t length = pattern.size();
  if (length == 0) return end;
  const char last = pattern.back();
  while (end >= length) {
    const void* hit = memrchr(text.data() + length - 1, last, end - length + 1);
    if (!hit) return std::string_view::npos;
    const std::size_t at = std::size_t(static_cast<const char*>(hit) - text.data());
    const std::size_t start = at + 1 - length;
    if (text.compare(start, length, pattern) == 0) return start;
    end = at; // the next candidate ends before this one
  }
  return std::string_view::npos;
}

// The match ending nearest before the cursor; a refused candidate gives way
// to the next one ending before it.
bool plain_backwards(const search_line& l) {
  const std::string_view pattern = last_search().pattern;
  for (std::size_t i = last_occurrence(l.searched, pattern, searched_position(l, l.position));
       i != std::string_view::npos;) {
    if (accept_plain_match(l, i, i + pattern.size())) return true;
    if (i + pattern.size() == 0) break;
    i = last_occurrence(l.searched, pattern, i + pattern.size() - 1);
  }
  return false;
}

// The expression was compiled backwards: it finds the longest match that
// ends at each character boundary, from the cursor towards the line's start.
bool regex_backwards(search_line& l) {
  const search_record& s = last_search();
  if (!regex_may_match_within(s.compiled.get(), l.text.substr(0, l.position))) return false;
  for (std::size_t i = l.position; i >= s.pattern_length;) {
    const int64_t start = regex_match(s.compiled.get(), l.text, i);
    if (start >= 0) {
      l.match_start = uint64_t(start);
      l.match_end = uint64_t(i);
      return true;
    }
    if (i == 0) break;
    i = previous_character_start(l.text, i);
  }
  return false;
}

// A regular-expression replacement: "\0" to "\9" put in what the match or
// its group took, "\\" a backslash; any other backslash stays as it is.
std::string expanded_replacement(const search_line& l) {
  const search_record& s = last_search();
  const std::string_view with = s.replacement;
  if (!s.compiled || with.find('\\') == std::string_view::npos) return s.replacement;
  const regex_groups groups =
      regex_match_groups(s.compiled.get(), l.text, l.match_start, l.match_end);
  std::string out;
  for (std::size_t at = 0; at < with.size(); ++at) {
    const char next = at + 1 < with.size() ? with[at + 1] : 0;
    if (with[at] == '\\' && next >= '0' && next <= '9') {
      const regex_group& g = groups.group[next - '0'];
      if (g.start >= 0) out.append(l.text.substr(std::size_t(g.start), std::size_t(g.end - g.start)));
      ++at;
    } else if (with[at] == '\\' && next == '\\') {
      out += '\\';
      ++at;
    } else {
      out += with[at];
    }
  }
  return out;
}

void put_replacement() {
  const search_record& s = last_search();
  search_line& l = line();
  node& n = *current_fold().current;
  const uint64_t match_length = uint64_t(l.match_end - l.match_start);
  const std::string replacement = expanded_replacement(l);
  std::string work;
  work.reserve(l.length - match_length + replacement.size());
  work.append(l.text.substr(0, l.match_start))
      .append(replacement)
      .append(l.text.substr(l.match_end));
  set_node_text(n, duplicate_text(work));
  n.set_changed(true);
  if (s.forwards)
    place_match_cursor(uint64_t(current_fold().cursor_column - match_length + replacement.size()));
  load_search_line();
  current_buffer().modified = true;
}

// Stopping at a match: Esc ends the search, a replacement waits for "sure: ".
// Returns whether the match is to be replaced.
bool confirmed() {
  const search_record& s = last_search();
  redraw();
  bool answer = true;
  if (s.replacing) {
    if (!prompt_yes_no("sure: ", answer)) editor_error(error_aborted);
  } else {
    show_message("press a key ...");
    if (terminal_read_key() == key_escape) editor_error(error_aborted);
  }
  show_notice(searching_message);
  return answer;
}

void abort_on_break() {
  if (terminal_break_pending()) editor_error(error_aborted);
}

// One match forwards from the cursor; false when the scope ended first.
bool next_match_forwards() {
  fold& f = current_fold();
  if (last_search().last_match_empty) {
    if (f.cursor_column < line_length()) {
      set_cursor_column(column_after_character(*f.current, f.cursor_column));
    } else {
      if (!search_next_line()) return false; // the end of the scope, reported
      line_start();
    }
  }
  while (!search_line_forwards()) {
    if (!search_next_line()) return false; // the end of the scope, reported
    line_start();
    abort_on_break();
  }
  search_found(line().match_end);
  return true;
}

bool next_match_backwards() {
  if (last_search().last_match_empty) {
    const bool on_line = load_search_line();
    fold& f = current_fold();
    if (on_line && f.cursor_column > line().text_start) {
      set_cursor_column(column_before_character(*f.current, f.cursor_column));
    } else {
      if (!search_previous_line()) return false;
      line_end();
    }
  }
  while (!search_line_backwards()) {
    if (!search_previous_line()) return false;
    line_end();
    abort_on_break();
  }
  search_found(line().match_start);
  return true;
}

} // namespace

void search_setup(std::string_view pattern, const search_options& options) {
  search_record& s = last_search();
  std::string text(pattern);
  if (options.regular_expression) {
    uint16_t error = 0;
    regex_options how;
    how.characters = utf8_mode();
    how.ignore_case = !options.case_sensitive;
    how.word_separators = current_language().word_separators;
    regex_ptr compiled(regex_compile(text, options.forwards, error, how));
    if (!compiled) editor_error_message(regex_messages[error]);
    s.pattern_length = regex_min_length(compiled.get());
    s.compiled = std::move(compiled);
  } else {
    if (!options.case_sensitive) text = folded_text(text);
    s.pattern_length = uint64_t(text.size());
    s.compiled.reset();
  }
  s.pattern = std::move(text);
  s.case_sensitive = options.case_sensitive;
  s.forwards = options.forwards;
  s.times = options.times; // 0: no limit
  s.fold_mode = options.fold_mode;
  s.virtual_fold_mode = options.virtual_fold_mode;
  s.confirm = options.confirm;
  s.pattern_given = true;
  s.last_match_empty = false;
}

void set_search_scope() {
  text().search_scope = &current_fold();
  last_search().scope_buffer = current_buffer().number;
}

void search_run() {
  search_record& s = last_search();
  s.match_count = 0;
  work_areas_released_at_end released;
  settled_at_end settled;
  terminal_break_pending(); // a Ctrl-Break from before the search does not count
  show_notice(searching_message);
  for (uint64_t handled = 0; s.times == 0 || handled < s.times; ++handled) {
    const bool found = s.forwards ? next_match_forwards() : next_match_backwards();
    if (!found) return;
  }
  if (s.forwards)
    anchor_row_below();
  else
    anchor_row_above();
  show_message("");
}

namespace {
// The line state holding a text whose first character stands at display
// column text_start, with its searched copy.
void load_text(search_line& l, std::string_view text, uint64_t text_start) {
  l.text = text;
  l.text_start = text_start;
  l.length = uint64_t(text.size());
  fill_searched_text(l);
}

// The first match from the line's position on, in the direction given.
bool match_from_position(search_line& l, bool forwards) {
  const bool regex = last_search().compiled != nullptr;
  if (forwards) return regex ? regex_forwards(l) : plain_forwards(l);
  return regex ? regex_backwards(l) : plain_backwards(l);
}
} // namespace

bool load_search_line() {
  fold& f = current_fold();
  const node& n = *f.current;
  if (n.is(node_kind::end_marker)) return false;
  search_line& l = line();
  load_text(l, node_text(n), text_start_column(n));
  // On a fold line the search starts at the tag's first character.
  if (f.cursor_column < l.text_start) set_cursor_column(l.text_start);
  l.position = std::min<uint64_t>(f.cursor_column - l.text_start, l.length);
  return true;
}

bool search_line_forwards() {
  return load_search_line() && match_from_position(line(), true);
}

bool search_line_backwards() {
  return load_search_line() && match_from_position(line(), false);
}

// A plain search compares bytes, so its match counts only when it starts and
// ends on character boundaries and the cursor always lands on a character.
bool accept_match(uint64_t start, uint64_t end) {
  search_line& l = line();
  if (!is_character_boundary(l.text, start) || !is_character_boundary(l.text, end)) return false;
  l.match_start = start;
  l.match_end = end;
  return true;
}

// The line state holds the text alone, as if the cursor stood in a text line;
// the moves between matches are those of search_run's.
void find_matches_in_text(std::string_view text, std::vector<text_match>& matches) {
  search_line& l = line();
  load_text(l, text, 0);
  const bool forwards = last_search().forwards;
  l.position = forwards ? 0 : l.length;
  for (bool after_empty = false;;) {
    if (after_empty) {
      if (forwards ? l.position >= l.length : l.position == 0) return;
      l.position = uint64_t(forwards ? l.position + character_length(text, l.position)
                                     : previous_character_start(text, l.position));
    }
    if (!match_from_position(l, forwards)) return;
    matches.push_back({l.match_start, l.match_end});
    l.position = forwards ? l.match_end : l.match_start;
    after_empty = l.match_start == l.match_end;
  }
}

namespace {
// Whether a text line holds a match, looked for as the search looks in a line
// it comes to: from its start forwards, from its end backwards.
bool text_line_holds_match(std::string_view text) {
  search_line& l = line();
  load_text(l, text, 0);
  const bool forwards = last_search().forwards;
  l.position = forwards ? 0 : l.length;
  return match_from_position(l, forwards);
}

// The lines of a run that the search passes without a match are looked at in
// the run's block, and the cursor goes straight to the first line that holds
// one, or past the run: a search through a file read whole makes no node for
// a line it only passes.
int64_t step_to_next_searched(fold& f) {
  const node& after = *f.current->next.raw();
  if (!after.is_run()) return step_forward(f);
  uint64_t k = 0;
  while (k < after.run_lines() && !text_line_holds_match(after.run_line(k))) ++k;
  return seek_index(f, f.cursor_index + 1 + k);
}

int64_t step_to_previous_searched(fold& f) {
  const node* before = f.current->prev.raw();
  if (!before->is_run()) return step_back(f);
  const uint64_t lines = before->run_lines();
  uint64_t k = 0;
  while (k < lines && !text_line_holds_match(before->run_line(lines - 1 - k))) ++k;
  // With no match in the run, to the node before it, or to its first line
  // when it begins the fold (that line is searched once more, in vain).
  const uint64_t back = k < lines ? k + 1 : f.cursor_index > lines ? lines + 1 : lines;
  return seek_index(f, f.cursor_index - back);
}
} // namespace

bool search_next_line() {
  fold& f = current_fold();
  node& n = *f.current;
  const search_record& s = last_search();
  if (n.is(node_kind::end_marker)) {
    if (may_leave_fold(f)) {
      settle_wanted_column();
      leave_fold();
      add_to_line(step_forward(current_fold()));
      return true;
    }
    if (may_leave_virtual_fold(f)) {
      settle_wanted_column();
      confirm_write_over_changed_file(current_buffer());
      leave_virtual_fold(true);
      show_notice(searching_message);
      fold& back = current_fold();
      if (back.current->is(node_kind::virtual_fold)) add_to_line(step_forward(back));
      return true;
    }
    line_end();
    anchor_row_below();
    report_matches();
    return false;
  }
  if (n.is(node_kind::fold) && fold_entry_allowed(s.fold_mode, n)) {
    settle_wanted_column();
    enter_fold_at_start(n);
  } else if (n.is(node_kind::virtual_fold) && fold_entry_allowed(s.virtual_fold_mode, n)) {
    settle_wanted_column();
    enter_searched_virtual_fold(n);
  } else {
    add_to_line(step_to_next_searched(f));
  }
  return true;
}

bool search_previous_line() {
  fold& f = current_fold();
  const search_record& s = last_search();
  if (f.current == f.first) {
    if (may_leave_fold(f)) {
      settle_wanted_column();
      leave_fold(); // the fold's own line is searched next
      return true;
    }
    if (may_leave_virtual_fold(f)) {
      settle_wanted_column();
      confirm_write_over_changed_file(current_buffer());
      leave_virtual_fold(true);
      show_notice(searching_message);
      return true;
    }
    line_start();
    anchor_row_above();
    report_matches();
    return false;
  }
  add_to_line(step_to_previous_searched(f));
  node& n = *f.current;
  if (n.is(node_kind::fold) && fold_entry_allowed(s.fold_mode, n)) {
    settle_wanted_column();
    enter_fold_at_start(n);
    add_to_line(go_to_fold_end(current_fold()));
  } else if (n.is(node_kind::virtual_fold) && fold_entry_allowed(s.virtual_fold_mode, n)) {
    settle_wanted_column();
    enter_searched_virtual_fold(n);
    add_to_line(go_to_fold_end(current_fold()));
  }
  return true;
}

void search_found(uint64_t position) {
  search_record& s = last_search();
  ++s.match_count;
  if (s.forwards)
    anchor_row_below();
  else
    anchor_row_above();
  place_match_cursor(uint64_t(position + line().text_start));
  const bool replace = s.confirm ? confirmed() && s.replacing : s.replacing != 0;
  if (replace) put_replacement();
  if (s.confirm && s.replacing) redraw();
  s.last_match_empty = line().match_start == line().match_end;
}

void report_matches() {
  const uint64_t count = last_search().match_count;
  if (count == 0) editor_error(error_not_found);
  show_message(std::to_string(count) + " matches");
}

bool in_search_scope() {
  const search_record& s = last_search();
  const buffer* b = &current_buffer();
  for (uint64_t visited = 0; b->number != s.scope_buffer; ++visited) {
    if (s.virtual_fold_mode == fold_entry::never || visited >= text().buffers.size()) return false;
    b = parent_of(*b);
    if (!b) return false;
  }
  for (const fold* f = b->current_fold; f; f = f->parent) {
    if (f == scope_fold()) return true;
    if (s.fold_mode == fold_entry::never) return false;
  }
  return false;
}

bool fold_entry_allowed(fold_entry mode, const node& n) {
  if (mode == fold_entry::always) return true;
  return mode == fold_entry::if_open && n.heading()->open;
}
