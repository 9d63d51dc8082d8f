// The text window: building the wanted rows, drawing a row, bringing the
// screen to the wanted rows with the fewest writes, and the cursor helpers.
#include "display/window.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/base_state.h"
#include "display/display_width.h"
#include "display/line_columns.h"
#include "display/prompt.h"
#include "display/status_line.h"
#include "display/display_state.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "text/buffer.h"
#include "text/text_state.h"
#include "text/node.h"

uint16_t screen_rows() {
  return terminal().screen_rows;
}
uint16_t screen_columns() {
  return terminal().screen_columns;
}

namespace {

constexpr int look_ahead = 3;

void work_out_owed_rows();


// The window tables hold a row for every screen row, however large the
// screen; rows new to them show nothing known yet.
void window_tables_fit() {
  display_state& d = display();
  const size_t rows = screen_rows();
  if (d.shown_lines.size() < rows)
    d.shown_lines.resize(rows, screen_line{nullptr, 0, false, false, true});
  if (d.wanted_lines.size() < rows) d.wanted_lines.resize(rows);
}

uint16_t bottom_cursor_row() {
  return uint16_t(screen_rows() - 2);
}

struct open_level {
  node* fold_node;
  uint64_t index;
};

// What the rows walking away from an anchor share: the open folds around the
// walk and the index in the anchor's fold that a row's block mark goes by.
class row_walk {
protected:
  explicit row_walk(const window_anchor& from) : f_(*from.place) {}

  bool marked(uint64_t index) const {
    return f_.mark_1 != mark_unset && f_.mark_2 != mark_unset && f_.mark_1 <= index &&
           index < f_.mark_2;
  }
  // The index in the anchor's fold of the node that encloses the walk.
  uint64_t row_index(uint64_t index) const { return stack_.empty() ? index : stack_[0].index; }
  screen_line shown(node* n, uint64_t start, uint64_t index, bool tagged) const {
    return {n, start, marked(row_index(index)), tagged, false};
  }

  fold& f_;
  std::vector<open_level> stack_; // the open folds around the walk
  uint64_t indent_ = 0;
};

// The rows from the anchor's row down: its node, then those after it, and the
// fold's end marker last.
class rows_down : row_walk {
public:
  explicit rows_down(const window_anchor& from)
      : row_walk(from), n_(from.at), index_(from.index) {}

  // False once the end marker's row has been given: the rows below it are empty.
  bool next(screen_line& line) {
    if (ended_) return false;
    if (n_->is(node_kind::text_line)) { // the most of most rows
      line = shown(n_, indent_, index_, n_->tagged());
      n_ = n_->next;
      if (stack_.empty()) ++index_;
      return true;
    }
    if (n_->is(node_kind::end_marker)) {
      if (stack_.empty()) {
        ended_ = true;
        line = {f_.end_marker, 0, false, f_.end_marker->tagged(), false};
        return true;
      }
      line = shown(n_, indent_, index_, n_->tagged());
      const open_level left = stack_.back();
      stack_.pop_back();
      indent_ = uint64_t(indent_ - left.fold_node->fold_record()->indent);
      n_ = left.fold_node->next;
      if (stack_.empty()) index_ = uint64_t(left.index + 1);
      return true;
    }
    if (fold* inner = n_->fold_record(); inner && inner->open) {
      indent_ = uint64_t(indent_ + inner->indent);
      line = shown(n_, indent_, index_, n_->tagged());
      stack_.push_back({n_, index_});
      n_ = inner->first;
      return true;
    }
    const fold_heading* h = n_->heading();
    line = shown(n_, uint64_t(indent_ + (h ? h->indent : 0)), index_, n_->tagged());
    n_ = n_->next;
    if (stack_.empty()) ++index_;
    return true;
  }

private:
  node* n_;
  uint64_t index_;
  bool ended_ = false;
};

// The rows from the one above the anchor's row up: the nodes before its node,
// nearest first, an open fold's end marker before its lines and its heading.
class rows_up : row_walk {
public:
  explicit rows_up(const window_anchor& from)
      : row_walk(from), n_(from.at->prev), index_(uint64_t(from.index - 1)) {}

  // False above the fold's first node: the rows above it are empty.
  bool next(screen_line& line) {
    if (n_ && n_->is(node_kind::text_line)) {
      line = shown(n_, indent_, index_, n_->tagged());
      n_ = n_->prev;
      if (stack_.empty()) --index_;
      return true;
    }
    if (!n_) {
      if (stack_.empty()) return false;
      const open_level left = stack_.back();
      line = shown(left.fold_node, indent_, index_, left.fold_node->tagged());
      stack_.pop_back();
      indent_ = uint64_t(indent_ - left.fold_node->fold_record()->indent);
      n_ = left.fold_node->prev;
      if (stack_.empty()) index_ = uint64_t(left.index - 1);
      return true;
    }
    if (fold* inner = n_->fold_record(); inner && inner->open) {
      indent_ = uint64_t(indent_ + inner->indent);
      stack_.push_back({n_, index_});
      line = shown(inner->end_marker, indent_, index_, n_->tagged());
      n_ = inner->end_marker->prev;
      return true;
    }
    const fold_heading* h = n_->heading();
    line = shown(n_, uint64_t(indent_ + (h ? h->indent : 0)), index_, n_->tagged());
    n_ = n_->prev;
    if (stack_.empty()) --index_;
    return true;
  }

private:
  node* n_;
  uint64_t index_;
};

window_anchor cursor_anchor() {
  fold& f = current_fold();
  return {&f, f.current, f.cursor_index, f.window_row};
}

// The wanted rows laid out from an anchor.
void build_rows(const window_anchor& from) {
  window_tables_fit();
  auto& wanted = display().wanted_lines;
  const int rows = screen_rows();
  screen_line line;
  int row = from.row;
  for (rows_down down(from); row < rows && down.next(line); ++row) wanted[row] = line;
  for (; row < rows; ++row) wanted[row] = {};
  row = std::min(from.row - 1, rows - 1);
  for (rows_up up(from); row >= first_window_row && up.next(line); --row) wanted[row] = line;
  for (; row >= first_window_row; --row) wanted[row] = {};
}

// The row of a node in the rows laid out from an anchor, or -1: the walk goes
// down and up from the anchor by turns, so a node near it is found at once.
int row_in_rows_from(const window_anchor& from, const node* n) {
  const int rows = screen_rows();
  int below = from.row, above = std::min(from.row - 1, rows - 1);
  rows_down down(from);
  rows_up up(from);
  bool more_below = below < rows, more_above = above >= first_window_row;
  screen_line line;
  while (more_below || more_above) {
    if (more_below) {
      more_below = down.next(line);
      if (more_below && line.shown == n) return below;
      more_below = more_below && ++below < rows;
    }
    if (more_above) {
      more_above = up.next(line);
      if (more_above && line.shown == n) return above;
      more_above = more_above && --above >= first_window_row;
    }
  }
  return -1;
}

// A text line is drawn from the group at the window's left edge, found from
// what was measured of the line, not by walking it from its start. A line of
// printable ASCII alone that ends inside the row goes out with the blanks
// after it, and rest_blanked says so.
uint16_t draw_row_text(const node& n, uint64_t start, uint16_t width, uint64_t offset,
                       bool& rest_blanked);
std::size_t printable_run(std::string_view text, std::size_t at, std::size_t limit);
bool all_printable(std::string_view text);

// The row's text of a fold, a virtual fold or an end marker, made in the
// buffer given; a text line's row is its own text, read where it is.
std::string_view heading_row_text(const node& n, std::string& text) {
  if (n.is(node_kind::fold)) {
    text = n.fold_record()->open ? "{{{ " : "... ";
  } else if (n.is(node_kind::virtual_fold)) {
    text = n.virtual_record()->open ? ">>> " : "::: ";
  } else {
    return &n == current_fold().end_marker ? "^" : "}}}";
  }
  text += n.heading()->title.view();
  return text;
}

uint16_t row_attribute(const node& n, bool marked) {
  const display_state& d = display();
  if (n.is(node_kind::text_line)) return marked ? d.marked_text_colour : d.text_colour;
  return marked ? d.marked_fold_colour : d.fold_colour;
}

// Both rows show the same node (or nothing), and neither is to be drawn again.
bool same_node(const screen_line& a, const screen_line& b) {
  return a.shown == b.shown && !a.stale && !b.stale && !a.unpainted && !b.unpainted;
}

bool same_attributes(const screen_line& a, const screen_line& b) {
  return a.start_column == b.start_column && a.marked == b.marked && a.tagged == b.tagged;
}

// Distance (1 to 3) from the row to the first later row of the table showing
// the node, when that row also has the given attributes; otherwise -1.
int find_line_ahead(const screen_line& wanted, const std::vector<screen_line>& table, int row,
                    int rows) {
  for (int k = 1; k <= look_ahead && row + k < rows; ++k) {
    const screen_line& there = table[std::size_t(row + k)];
    if (same_node(there, wanted)) return same_attributes(there, wanted) ? k : -1;
  }
  return -1;
}

void open_screen_lines(int row, int count) {
  auto& shown = display().shown_lines;
  int rows = screen_rows();
  for (int i = rows - 1; i >= row + count; --i) shown[i] = shown[i - count];
  for (int k = 0; k < count; ++k, ++row) {
    terminal_move_row(uint16_t(row));
    terminal_set_attribute(display().text_colour);
    terminal_insert_line();
    draw_screen_line(uint16_t(row));
  }
}

void close_screen_lines(int row, int count) {
  auto& shown = display().shown_lines;
  int rows = screen_rows();
  for (int i = row; i + count < rows; ++i) shown[i] = shown[i + count];
  terminal_move_row(uint16_t(row));
  terminal_set_attribute(display().text_colour);
  for (int k = 0; k < count; ++k) {
    terminal_delete_line();
    shown[rows - 1 - k].stale = true;
  }
}

// The smallest multiple of 20 that keeps the cursor left of the last two columns.
uint64_t offset_for_column(uint64_t column) {
  const uint64_t limit = uint64_t(std::max(screen_columns() - 2, 0));
  if (column < limit) return 0;
  return ((column - limit) / horizontal_step + 1) * horizontal_step;
}

} // namespace

void build_wanted_lines() {
  build_rows(cursor_anchor());
}

void draw_screen_line(uint16_t row) {
  display_state& d = display();
  const screen_line line = d.wanted_lines[row];
  d.shown_lines[row] = line;
  terminal_move_row(row);
  uint16_t columns = screen_columns();
  if (!line.shown) {
    terminal_set_attribute(d.text_colour);
    if (d.horizontal_offset == 0) terminal_put_string("~");
    terminal_clear_to_eol();
    return;
  }
  node& n = *line.shown;
  terminal_set_attribute(row_attribute(n, line.marked));
  uint16_t width = n.tagged() ? uint16_t(columns - 3) : columns;
  bool rest_blanked = false;
  uint16_t written = draw_row_text(n, line.start_column, width, d.horizontal_offset, rest_blanked);
  if (rest_blanked && !line.tagged) {
    n.set_changed(false);
    return;
  }
  if (line.tagged) {
    // A full row leaves the terminal on the next row: clear only what is left.
    if (written < columns) terminal_clear_to_eol();
    terminal_move(row, uint16_t(columns - 3));
    terminal_set_attribute(d.fold_colour);
    terminal_put_string(" T");
    written = uint16_t(columns - 1);
  }
  if (written < columns) terminal_clear_to_eol();
  n.set_changed(false);
}

void update_window() {
  build_wanted_lines();
  read_departures();
  display_state& d = display();
  int rows = screen_rows();
  for (int r = first_window_row; r < rows;) {
    const screen_line& wanted = d.wanted_lines[r];
    const screen_line& shown = d.shown_lines[r];
    if (same_node(wanted, shown)) {
      if ((wanted.shown && wanted.shown->changed()) || !same_attributes(wanted, shown)) {
        draw_screen_line(uint16_t(r));
      }
      ++r;
      continue;
    }
    int down = find_line_ahead(shown, d.wanted_lines, r, rows);
    int up = find_line_ahead(wanted, d.shown_lines, r, rows);
    if (down < 0 && up < 0) {
      draw_screen_line(uint16_t(r));
      ++r;
    } else if (up < 0 || (down >= 0 && down < up)) {
      open_screen_lines(r, down);
      r += down;
    } else {
      close_screen_lines(r, up);
    }
  }
}

namespace {
// The rows owed are no longer wanted: the next update lays out rows afresh.
void forget_owed_rows() {
  display().rows_owed = false;
  if (text().before_layout_change == work_out_owed_rows) text().before_layout_change = nullptr;
}
} // namespace

void redraw() {
  display_state& d = display();
  forget_owed_rows();
  d.window_held = false;
  if (terminal().before_output == draw_held_window) terminal().before_output = nullptr;
  const uint64_t column = cursor_display_column();
  const uint64_t offset = offset_for_column(column);
  if (offset != d.horizontal_offset) {
    d.horizontal_offset = offset;
    invalidate_window();
  }
  terminal_set_cursor_shape(3);
  update_window();
  update_status();
  place_edit_cursor(current_fold().window_row, uint16_t(column - offset),
                    base().insert_mode ? 0 : 1);
}

// The rows a held key leaves are owed, known by their anchor: moves and
// anchoring then see the rows redraw would have laid out, whatever the pace
// of the keys, without a walk of the whole window for every key. Drawing them
// (and the status lines) waits for the redraw that follows the last waiting key.
void hold_window() {
  display_state& d = display();
  read_departures();
  d.owed_rows = cursor_anchor();
  d.rows_owed = true;
  text().before_layout_change = work_out_owed_rows;
  d.window_held = true;
  terminal().before_output = draw_held_window;
}

namespace {
// The owed rows are laid out and compared with those shown: a row that
// changed is only noted as unpainted, for the redraw to draw.
void work_out_owed_rows() {
  display_state& d = display();
  if (!d.rows_owed) return;
  forget_owed_rows();
  try {
    build_rows(d.owed_rows);
  } catch (const std::bad_alloc&) {
    invalidate_window(); // the rows are not known: every one is drawn again
    return;
  }
  read_departures();
  for (int r = first_window_row; r < screen_rows(); ++r) {
    const screen_line& wanted = d.wanted_lines[r];
    screen_line& shown = d.shown_lines[r];
    if (same_node(wanted, shown) && same_attributes(wanted, shown) &&
        !(wanted.shown && wanted.shown->changed()))
      continue;
    shown = wanted;
    shown.unpainted = true;
  }
}
} // namespace

void redraw_after_key() {
  if (terminal_output_held())
    hold_window();
  else
    redraw();
}

// Output is about to go out with the window held: it is drawn first. A
// prompt on the message line keeps the cursor in its field.
void draw_held_window() {
  if (!display().window_held || !text().current_buffer) return;
  const terminal_state& t = terminal();
  const uint16_t row = t.terminal_row, column = t.terminal_column;
  const int shape = t.cursor_shape;
  redraw();
  if (row >= first_window_row) return;
  terminal_move(row, column);
  terminal_set_cursor_shape(shape);
}

void redraw_after_resize() {
  if (!text().current_buffer) {
    clear_screen_areas();
    return;
  }
  fold& f = current_fold();
  f.window_row = std::clamp(f.window_row, top_cursor_row, bottom_cursor_row());
  full_redraw();
  redraw_message_line();
}

void full_redraw() {
  invalidate_window();
  forget_status();
  clear_screen_areas();
  redraw();
}

void clear_screen_areas() {
  const display_state& d = display();
  terminal_set_attribute(d.text_colour);
  terminal_clear_screen();
  terminal_set_attribute(d.status_colour);
  for (uint16_t row = 0; row < first_window_row; ++row) {
    terminal_move_row(row);
    terminal_clear_to_eol();
  }
  terminal_set_attribute(d.text_colour);
}

void invalidate_window() {
  forget_owed_rows(); // none of them would be taken as shown
  window_tables_fit();
  auto& shown = display().shown_lines;
  for (int r = first_window_row; r < screen_rows(); ++r) shown[r].stale = true;
}

int row_of_node(const node* n) {
  window_tables_fit();
  const display_state& d = display();
  if (d.rows_owed && n && text().departures.count == 0 && !text().departures.overflowed)
    return row_in_rows_from(d.owed_rows, n);
  work_out_owed_rows();
  read_departures();
  const auto& shown = display().shown_lines;
  for (int r = first_window_row; r < screen_rows(); ++r) {
    if (!shown[r].stale && shown[r].shown == n) return r;
  }
  return -1;
}

void read_departures() {
  window_tables_fit();
  node_departures& gone = text().departures;
  if (gone.overflowed) {
    invalidate_window();
  } else {
    auto& shown = display().shown_lines;
    for (std::size_t k = 0; k < gone.count; ++k) {
      for (int r = first_window_row; r < screen_rows(); ++r)
        if (shown[r].shown == gone.nodes[k]) shown[r].stale = true;
    }
  }
  gone.count = 0;
  gone.overflowed = false;
}

void anchor_row_above() {
  fold& f = current_fold();
  int row = row_of_node(f.current);
  f.window_row = row < top_cursor_row ? top_cursor_row : uint16_t(row);
}

void anchor_row_below() {
  fold& f = current_fold();
  int row = row_of_node(f.current);
  uint16_t bottom = bottom_cursor_row();
  f.window_row = (row < 0 || row > bottom) ? bottom : uint16_t(row);
}

void place_edit_cursor(uint16_t row, uint16_t column, int shape) {
  display_state& d = display();
  d.cursor_column = column;
  d.cursor_row = row;
  d.cursor_shape = shape;
  terminal_move(row, column);
  terminal_set_cursor_shape(shape);
}

void restore_edit_cursor() {
  const display_state& d = display();
  terminal_move(d.cursor_row, d.cursor_column);
  terminal_set_cursor_shape(d.cursor_shape);
}

void set_visible_mode(bool flag) {
  display_state& d = display();
  d.visible_mode = flag;
  d.space_glyph = flag ? 0xFA : ' ';
  d.tab_end_glyph = flag ? 0x1A : ' ';
}

glyph placeholder_glyph() {
  return unicode_glyph(U'\uFFFD');
}

void expand_character(std::u32string& out, const text_character& character, uint64_t column) {
  const display_state& d = display();
  if (character.decoded) {
    if (!is_printable_character(character)) {
      out.push_back(placeholder_glyph());
      return;
    }
    out.push_back(unicode_glyph(character.code));
    if (character_columns(character) == 2) out.push_back(wide_right_half);
    return;
  }
  const auto byte = uint8_t(character.code);
  if (byte == '\t') {
    out.append(tab_stop - 1 - column % tab_stop, U' ');
    out.push_back(d.tab_end_glyph);
  } else if (byte == ' ') {
    out.push_back(d.space_glyph);
  } else if (utf8_mode() && (byte < 0x20 || byte == 0x7F)) {
    out.push_back(placeholder_glyph()); // a control character, not a stray byte
  } else {
    out.push_back(byte);
  }
}

void expand_group(std::u32string& out, std::string_view text, std::size_t at, std::size_t length,
                  uint64_t column) {
  const text_character c = character_at(text, at);
  if (length == c.length) {
    expand_character(out, c, column);
    return;
  }
  std::u32string codes;
  for (std::size_t i = at; i < at + length; i += character_length(text, i))
    codes.push_back(character_at(text, i).code);
  out.push_back(cell_group_glyph(codes));
  if (character_columns(c) == 2) out.push_back(wide_right_half);
}

namespace {
// Part of a character's expansion: the columns [from, to). A wide character
// cut by an edge shows its remaining column as a placeholder.
void append_columns(std::u32string& out, const text_character& character, uint64_t column,
                    std::size_t from, std::size_t to) {
  // The whole expansion goes on the end of out, and what lies outside the
  // columns wanted is taken off again.
  const std::size_t at = out.size();
  expand_character(out, character, column);
  const std::size_t size = out.size() - at;
  to = std::min(to, size);
  if (from >= to) {
    out.resize(at);
    return;
  }
  const bool wide = size == 2 && out[at + 1] == wide_right_half;
  out.resize(at + to);
  out.erase(at, from);
  if (wide && to - from == 1) out[at] = placeholder_glyph();
}
} // namespace

namespace {
// The bytes of a line a row shows from the byte `from` on: a prefix reaching a
// little past the row's last group (every group takes a column at least), or
// the whole text, so that a long line's gap moves no further than the row
// (text/line_text.h).
std::string_view row_bytes(line_text_view text, std::size_t from, uint16_t width) {
  for (std::size_t margin = 4096;; margin *= 2) {
    const std::string_view bytes = text.prefix(from + margin);
    if (bytes.size() == text.size()) return bytes;
    std::size_t at = from;
    for (uint32_t groups = 0; groups <= uint32_t(width) + 1 && at < bytes.size(); ++groups)
      at += cell_group_length(bytes, at);
    if (at + 8 <= bytes.size()) return bytes;
  }
}

uint16_t draw_row_text(const node& n, uint64_t start, uint16_t width, uint64_t offset,
                       bool& rest_blanked) {
  if (!n.is(node_kind::text_line))
    return draw_text(heading_row_text(n, display().row_heading), start, width, offset);
  const line_text_view text = node_text_ref(n);
  if (start >= offset) {
    const std::string_view bytes = row_bytes(text, 0, width);
    if (start == offset && bytes.size() < width && display().space_glyph == ' ' &&
        all_printable(bytes)) {
      terminal_put_line(bytes);
      rest_blanked = true;
      return uint16_t(bytes.size());
    }
    return draw_text(bytes, start, width, offset);
  }
  const column_point from = point_at_column(text, start, offset);
  return draw_text_from(row_bytes(text, from.byte, width), start, from, width, offset);
}
} // namespace

uint16_t draw_text(std::string_view text, uint64_t start, uint16_t width, uint64_t offset) {
  return draw_text_from(text, start, {0, start}, width, offset);
}

namespace {
// Whether all eight bytes of a word are printable ASCII (0x20 to 0x7E): none
// below 0x20 and none above 0x7E, tested on the whole word at once.
bool all_printable(uint64_t word) {
  constexpr uint64_t ones = 0x0101010101010101u, high_bits = 0x8080808080808080u;
  const uint64_t below_space = (word - ones * 0x20) & ~word & high_bits;
  const uint64_t above_tilde = ((word + ones * (0x7F - 0x7E)) | word) & high_bits;
  return (below_space | above_tilde) == 0;
}

// Whether every byte of the text is printable ASCII, eight at a time: the
// last eight overlap those before them when the length is not a multiple.
bool all_printable(std::string_view text) {
  if (text.size() < 8) return printable_run(text, 0, text.size()) == text.size();
  uint64_t word;
  for (std::size_t k = 0; k + 8 <= text.size(); k += 8) {
    std::memcpy(&word, text.data() + k, 8);
    if (!all_printable(word)) return false;
  }
  std::memcpy(&word, text.data() + text.size() - 8, 8);
  return all_printable(word);
}

// How many bytes from `at` on, at most `limit`, are printable ASCII each a
// cell of its own: the last of them is left out when a byte of 0x80 or more
// follows it, as a mark may join it.
std::size_t printable_run(std::string_view text, std::size_t at, std::size_t limit) {
  const std::size_t end = std::min(text.size(), at + limit);
  std::size_t k = at;
  for (uint64_t word; k + 8 <= end; k += 8) {
    std::memcpy(&word, text.data() + k, 8);
    if (!all_printable(word)) break;
  }
  while (k < end && uint8_t(text[k]) >= 0x20 && uint8_t(text[k]) < 0x7F) ++k;
  if (k > at && k < text.size() && uint8_t(text[k]) >= 0x80) --k;
  return k - at;
}

// Appends a run of printable ASCII, a space as the space glyph.
void append_printable(std::u32string& out, std::string_view run, glyph space) {
  const std::size_t at = out.size();
  out.resize(at + run.size());
  glyph* cells = out.data() + at;
  const auto* bytes = reinterpret_cast<const uint8_t*>(run.data());
  std::size_t k = 0;
  if (space == ' ') {
    // Eight at a step, each byte widened to its glyph.
    for (; k + 8 <= run.size(); k += 8) {
      cells[k] = bytes[k];
      cells[k + 1] = bytes[k + 1];
      cells[k + 2] = bytes[k + 2];
      cells[k + 3] = bytes[k + 3];
      cells[k + 4] = bytes[k + 4];
      cells[k + 5] = bytes[k + 5];
      cells[k + 6] = bytes[k + 6];
      cells[k + 7] = bytes[k + 7];
    }
    for (; k < run.size(); ++k) cells[k] = bytes[k];
    return;
  }
  for (; k < run.size(); ++k) cells[k] = bytes[k] == ' ' ? space : bytes[k];
}

// The same where every cell so far is a byte, a space glyph of one byte.
void append_printable(std::string& out, std::string_view run, char space) {
  const std::size_t at = out.size();
  out += run;
  if (space != ' ') std::replace(out.begin() + std::ptrdiff_t(at), out.end(), ' ', space);
}

// The cells of a row as it is drawn: bytes while every cell is a code page
// 437 glyph (the text of most rows), which the terminal takes as they are,
// and glyphs from the first cell that is not. Sent bytes first.
class row_output {
public:
  explicit row_output(display_state& d) : bytes_(d.row_bytes), glyphs_(d.row_glyphs) {
    bytes_.clear();
    glyphs_.clear();
  }
  bool in_bytes() const { return in_bytes_; }
  std::string& bytes() { return bytes_; } // while in_bytes()
  std::u32string& glyphs() {
    in_bytes_ = false;
    return glyphs_;
  }
  std::size_t size() const { return bytes_.size() + glyphs_.size(); }
  void send() const {
    if (!bytes_.empty()) terminal_put_string(bytes_);
    if (!glyphs_.empty()) terminal_put_glyphs(glyphs_);
  }

private:
  std::string& bytes_;
  std::u32string& glyphs_;
  bool in_bytes_ = true;
};
} // namespace

namespace {
// expand_character for a character of a group by itself whose width is known.
void expand_alone(std::u32string& out, const text_character& c, uint64_t column, uint64_t w) {
  if (!c.decoded) {
    expand_character(out, c, column);
  } else if (!is_printable_character(c)) {
    out.push_back(placeholder_glyph());
  } else {
    out.push_back(unicode_glyph(c.code));
    if (w == 2) out.push_back(wide_right_half);
  }
}
} // namespace

uint16_t draw_text_from(std::string_view text, uint64_t start, column_point from, uint16_t width,
                        uint64_t offset) {
  if (start >= offset + width) {
    terminal_clear_to_eol();
    return 0;
  }
  display_state& d = display();
  if (start == offset && from.byte == 0 && d.space_glyph == ' ') {
    // A row of printable ASCII alone, up to its end or the width, goes to
    // the terminal from the text itself.
    const std::size_t run = printable_run(text, 0, width);
    if (run == text.size() || run == width) {
      if (run > 0) terminal_put_string(text.substr(0, run));
      return uint16_t(run);
    }
  }
  row_output out(d);
  uint64_t column = from.column;
  uint64_t written = 0;
  std::size_t i = from.byte;
  if (start > offset) {
    written = start - offset;
    out.bytes().append(std::size_t(written), ' ');
  } else if (start < offset) {
    for (; i < text.size(); i += cell_group_length(text, i)) {
      const uint64_t w = display_width_at(text, i, column);
      if (column + w > offset) break;
      column += w;
    }
    if (i < text.size() && column < offset) {
      // A tab or a wide character begins left of the offset and ends right of it.
      const text_character c = character_at(text, i);
      const uint64_t w = display_width(c, column);
      append_columns(out.glyphs(), c, column, std::size_t(offset - column), std::size_t(w));
      written = out.size();
      column += w;
      i += cell_group_length(text, i);
    }
  }
  // The blank glyphs are code page 437 bytes: they go among bytes as bytes.
  const uint8_t space = d.space_glyph, tab_end = d.tab_end_glyph;
  text_character ahead; // the character at ahead_at, read already
  std::size_t ahead_at = std::string_view::npos;
  for (; i < text.size();) {
    // Printable ASCII with no mark after it (the most of most text) goes a
    // run at a time.
    if (const std::size_t run = printable_run(text, i, std::size_t(width - written)); run > 0) {
      if (out.in_bytes())
        append_printable(out.bytes(), text.substr(i, run), char(space));
      else
        append_printable(out.glyphs(), text.substr(i, run), space);
      column += run;
      written += run;
      i += run;
      continue;
    }
    if (text[i] == '\t') {
      // A tab is a group of its own, in either mode: blanks to the last
      // column before the tab stop, then the tab's glyph.
      const uint64_t w = tab_stop - column % tab_stop;
      if (written + w > width) break;
      if (out.in_bytes()) {
        out.bytes().append(std::size_t(w - 1), ' ');
        out.bytes().push_back(char(tab_end));
      } else {
        out.glyphs().append(std::size_t(w - 1), U' ');
        out.glyphs().push_back(tab_end);
      }
      column += w;
      written += w;
      ++i;
      continue;
    }
    const text_character c = ahead_at == i ? ahead : character_at(text, i);
    const uint64_t w = display_width(c, column);
    if (written + w > width) break;
    // A character is a cell group by itself unless a zero-width mark follows
    // it (one that does may join it, as cell_group_length decides); the
    // character after it, when read to tell, is read no second time.
    bool alone = true;
    ahead_at = std::string_view::npos;
    const std::size_t after = i + c.length;
    if (after < text.size() && uint8_t(text[after]) >= 0x80) {
      ahead = character_at(text, after);
      ahead_at = after;
      alone = !is_zero_width_mark(ahead);
    }
    const std::size_t group = alone ? c.length : cell_group_length(text, i);
    if (group == c.length)
      expand_alone(out.glyphs(), c, column, w);
    else
      expand_group(out.glyphs(), text, i, group, column);
    column += w;
    written += w;
    i += group;
  }
  if (i < text.size()) {
    append_columns(out.glyphs(), character_at(text, i), column, 0, std::size_t(width - written));
    written = width;
  }
  out.send();
  return uint16_t(written);
}

uint64_t column_of_position(std::string_view text, uint64_t start, uint64_t position) {
  if (position < start) return position;
  std::size_t end = std::min<std::size_t>(position - start, text.size());
  uint64_t column = start;
  for (std::size_t i = 0; i < end; i += cell_group_length(text, i)) {
    column += display_width_at(text, i, column);
  }
  return column;
}

uint64_t position_of_column(std::string_view text, uint64_t start, uint64_t column) {
  if (column < start) return column;
  uint64_t x = start;
  std::size_t i = 0;
  while (i < text.size()) {
    const text_character c = character_at(text, i);
    uint64_t w = display_width(c, x);
    if (x + w > column) break;
    x += w;
    i += cell_group_length(text, i);
  }
  return start + i;
}

uint64_t position_for_goal(uint64_t goal_column) {
  const node& n = *current_fold().current;
  const uint64_t start = text_start_column(n);
  if (goal_column < start) return goal_column;
  return start + point_at_column(node_text_ref(n), start, goal_column).byte;
}

uint64_t display_column_in(const node& n, uint64_t cursor_column) {
  if (n.is(node_kind::end_marker)) return 0;
  const uint64_t start = text_start_column(n);
  if (cursor_column < start) return cursor_column;
  return measured_column(node_text_ref(n), start, std::size_t(cursor_column - start));
}

uint64_t cursor_display_column() {
  const fold& f = current_fold();
  return display_column_in(*f.current, f.cursor_column);
}

uint64_t line_length() {
  const node& n = *current_fold().current;
  // The length alone: reading the text would close a long line's gap on every key.
  return text_start_column(n) + node_text_size(n);
}
