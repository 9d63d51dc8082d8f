#include "terminal/output_model.h"

#include <algorithm>

#include "terminal/code_page_437.h"
#include "terminal/terminfo.h"

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int foreground_code(uint8_t attribute) {
  const int colour = attribute & 0x0F;
  return (colour >= 8 ? 90 : 30) + ansi_colour[colour & 7];
}

// The blink bit shows as a bright background.
int background_code(uint8_t attribute) {
  return ((attribute & 0x80) ? 100 : 40) + ansi_colour[(attribute >> 4) & 7];
}

bool is_blank(const screen_cell& cell, uint8_t attribute) {
  return cell.character == ' ' && cell.attribute == attribute;
}

// Cursor moves cheaper than an address only while they stay this short.
constexpr int repeat_limit = 4;

std::string repeated(const std::string& step, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += step;
  return out;
}

void keep_shorter(std::string& best, std::string candidate, bool usable) {
  if (usable && candidate.size() < best.size()) best = std::move(candidate);
}

} // namespace

void output_model::resize(uint16_t rows, uint16_t columns, uint16_t device_rows,
                          uint16_t device_columns) {
  cell_grid wanted(rows, columns);
  for (uint16_t row = 0; row < std::min(rows, wanted_.rows()); ++row)
    std::copy_n(wanted_.row_cells(row), std::min(columns, wanted_.columns()),
                wanted.row_cells(row));
  wanted_ = std::move(wanted);
  shown_ = cell_grid(rows, columns);
  device_rows_ = device_rows;
  device_columns_ = device_columns;
  wanted_row_ = std::min<uint16_t>(wanted_row_, rows ? rows - 1 : 0);
  wanted_column_ = std::min<uint16_t>(wanted_column_, columns ? columns - 1 : 0);
  forget_terminal();
}

void output_model::terminal_cleared(int attribute) {
  scrolls_.clear();
  if (attribute < 0) {
    std::fill(row_unknown_.begin(), row_unknown_.end(), true);
  } else {
    shown_.clear(0, 0, uint16_t(rows() - 1), uint16_t(columns() - 1), uint8_t(attribute));
    std::fill(row_unknown_.begin(), row_unknown_.end(), false);
  }
  cursor_row_ = cursor_column_ = 0;
}

void output_model::forget_terminal() {
  scrolls_.clear();
  row_unknown_.assign(rows(), true);
  cursor_row_ = cursor_column_ = unknown;
  attribute_ = unknown;
  region_top_ = region_bottom_ = unknown;
}

void output_model::put(uint16_t row, uint16_t column, std::u32string_view glyphs,
                       uint8_t attribute) {
  wanted_.put(row, column, glyphs, attribute);
}

void output_model::clear(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                         uint8_t attribute) {
  wanted_.clear(top, left, bottom, right, attribute);
}

// Scrolls in a row of the same kind add up to one step of many lines.
void output_model::scroll(bool down, uint16_t top, uint16_t bottom, uint8_t attribute) {
  if (rows() == 0) return;
  bottom = std::min<uint16_t>(bottom, uint16_t(rows() - 1));
  if (top > bottom) return;
  if (down)
    wanted_.scroll_down(top, bottom, attribute);
  else
    wanted_.scroll_up(top, bottom, attribute);
  if (!scrolls_.empty()) {
    scroll_step& last = scrolls_.back();
    if (last.down == down && last.top == top && last.bottom == bottom &&
        last.attribute == attribute) {
      ++last.count;
      return;
    }
  }
  scrolls_.push_back({down, top, bottom, attribute, 1});
}

void output_model::place_cursor(uint16_t row, uint16_t column) {
  wanted_row_ = row;
  wanted_column_ = column;
}

bool output_model::cell_differs(uint16_t row, uint16_t column) const {
  return row_unknown_[row] || !(wanted_.row_cells(row)[column] == shown_.row_cells(row)[column]);
}

// A wide character's two cells go out together (its glyph moves the cursor
// by two): when either differs, both do.
bool output_model::differs(uint16_t row, uint16_t column) const {
  if (cell_differs(row, column)) return true;
  const screen_cell* wanted = wanted_.row_cells(row);
  if (wanted[column].character == wide_right_half)
    return column > 0 && cell_differs(row, uint16_t(column - 1));
  return column + 1 < columns() && wanted[column + 1].character == wide_right_half &&
         cell_differs(row, uint16_t(column + 1));
}

bool output_model::row_has_wide_characters(uint16_t row) const {
  for (const cell_grid* grid : {&wanted_, &shown_}) {
    const screen_cell* cells = grid->row_cells(row);
    for (uint16_t column = 0; column < columns(); ++column)
      if (cells[column].character == wide_right_half) return true;
  }
  return false;
}

int output_model::differing_cells(uint16_t top, uint16_t bottom) const {
  int count = 0;
  for (uint32_t row = top; row <= bottom; ++row)
    for (uint16_t column = 0; column < columns(); ++column)
      count += differs(uint16_t(row), column) ? 1 : 0;
  return count;
}

bool output_model::up_to_date() const {
  if (cursor_row_ != wanted_row_ || cursor_column_ != wanted_column_) return false;
  for (uint16_t row = 0; row < rows(); ++row)
    for (uint16_t column = 0; column < columns(); ++column)
      if (differs(row, column)) return false;
  return true;
}

void output_model::apply_scroll(cell_grid& grid, const scroll_step& step) const {
  for (uint16_t k = 0; k < step.count; ++k) {
    if (step.down)
      grid.scroll_down(step.top, step.bottom, step.attribute);
    else
      grid.scroll_up(step.top, step.bottom, step.attribute);
  }
}

// A scroll is sent when the cells it brings into place outnumber its bytes;
// otherwise the rows that moved are simply written again.
void output_model::send_scrolls(std::string& out) {
  std::vector<scroll_step> steps;
  steps.swap(scrolls_);
  if (caps_.scroll_region.empty() || caps_.insert_lines.empty() || caps_.delete_lines.empty())
    return;
  for (const scroll_step& step : steps) {
    const int height = step.bottom - step.top + 1;
    if (step.count >= height) continue;
    bool known = true;
    for (uint32_t row = step.top; row <= step.bottom; ++row) known = known && !row_unknown_[row];
    if (!known) continue;
    cell_grid moved = shown_;
    apply_scroll(moved, step);
    int after = 0;
    for (uint32_t row = step.top; row <= step.bottom; ++row)
      for (uint16_t column = 0; column < columns(); ++column)
        after += wanted_.row_cells(uint16_t(row))[column] == moved.row_cells(uint16_t(row))[column]
                     ? 0
                     : 1;
    // Without bce the lines that come in are in the terminal's own colours.
    const uint16_t first_new = step.down ? step.top : uint16_t(step.bottom + 1 - step.count);
    if (!caps_.background_erase) after += step.count * columns();
    const int before = differing_cells(step.top, step.bottom);
    std::string bytes;
    if (region_top_ != 0 || region_bottom_ != step.bottom)
      bytes += terminfo_format(caps_.scroll_region, 0, step.bottom);
    const int saved_row = cursor_row_, saved_column = cursor_column_;
    if (!bytes.empty()) cursor_row_ = cursor_column_ = unknown; // setting the region homes it
    bytes += cheapest_move(step.top, 0);
    cursor_row_ = saved_row;
    cursor_column_ = saved_column;
    const int attribute_bytes = attribute_ == step.attribute ? 0 : 12;
    bytes += terminfo_format(step.down ? caps_.insert_lines : caps_.delete_lines, step.count);
    if (before - after <= int(bytes.size()) + attribute_bytes) continue;
    if (region_top_ != 0 || region_bottom_ != step.bottom) {
      out += terminfo_format(caps_.scroll_region, 0, step.bottom);
      region_top_ = 0;
      region_bottom_ = step.bottom;
      cursor_row_ = cursor_column_ = unknown;
    }
    move(out, step.top, 0);
    use_attribute(out, step.attribute); // the lines that come in take its background
    out += terminfo_format(step.down ? caps_.insert_lines : caps_.delete_lines, step.count);
    cursor_row_ = cursor_column_ = unknown;
    shown_ = std::move(moved);
    if (!caps_.background_erase)
      for (uint16_t k = 0; k < step.count; ++k) row_unknown_[first_new + k] = true;
  }
}

int output_model::equal_cells(uint16_t wanted_row, uint16_t shown_row) const {
  if (row_unknown_[shown_row]) return 0;
  const screen_cell* wanted = wanted_.row_cells(wanted_row);
  const screen_cell* shown = shown_.row_cells(shown_row);
  int count = 0;
  for (uint16_t column = 0; column < columns(); ++column) count += wanted[column] == shown[column];
  return count;
}

// When most rows change, the terminal may already show many of them a few
// rows higher or lower (a page of text much like the last one, a fold opened
// below the look-ahead of the window): the best such move becomes a scroll,
// which send_scrolls makes only where it pays.
void output_model::find_moved_rows() {
  if (caps_.scroll_region.empty() || caps_.insert_lines.empty() || caps_.delete_lines.empty())
    return;
  int top = -1, changing = 0;
  for (uint16_t row = 0; row < rows(); ++row) {
    if (equal_cells(row, row) == columns()) continue;
    if (top < 0) top = row;
    ++changing;
  }
  const int bottom = rows() - 1;
  if (top < 0 || changing * 2 <= rows() || bottom - top < 4) return;
  constexpr int largest_move = 40;
  int best_gain = 0, best_move = 0;
  for (int move = -std::min(largest_move, (bottom - top) / 2);
       move <= std::min(largest_move, (bottom - top) / 2); ++move) {
    if (move == 0) continue;
    int gain = 0;
    for (int row = top; row <= bottom; ++row) {
      const int from = row - move; // the shown row that would come here
      if (from < top || from > bottom) continue;
      gain += equal_cells(uint16_t(row), uint16_t(from)) - equal_cells(uint16_t(row), uint16_t(row));
    }
    if (gain > best_gain) {
      best_gain = gain;
      best_move = move;
    }
  }
  if (best_gain < columns()) return;
  const uint8_t attribute = wanted_.row_cells(uint16_t(bottom))[columns() - 1].attribute;
  scrolls_.push_back({best_move > 0, uint16_t(top), uint16_t(bottom), attribute,
                      uint16_t(best_move > 0 ? best_move : -best_move)});
}

// Worth it when most rows change and end up mostly blank in one attribute:
// a new screen, a screen given back.
bool output_model::clear_all_pays() const {
  if (caps_.clear_all.empty() || !caps_.background_erase || rows() == 0) return false;
  int changing = 0;
  for (uint16_t row = 0; row < rows(); ++row)
    for (uint16_t column = 0; column < columns(); ++column)
      if (differs(row, column)) {
        ++changing;
        break;
      }
  return changing * 2 > rows();
}

void output_model::clear_everything(std::string& out, uint8_t attribute) {
  use_attribute(out, attribute);
  out += caps_.clear_all;
  terminal_cleared(attribute);
}

void output_model::use_attribute(std::string& out, uint8_t attribute) {
  if (attribute_ == attribute) return;
  std::string parameters;
  if (attribute_ == unknown) {
    parameters = "0;" + std::to_string(foreground_code(attribute)) + ';' +
                 std::to_string(background_code(attribute));
  } else {
    const uint8_t was = uint8_t(attribute_);
    if (foreground_code(was) != foreground_code(attribute))
      parameters = std::to_string(foreground_code(attribute));
    if (background_code(was) != background_code(attribute)) {
      if (!parameters.empty()) parameters += ';';
      parameters += std::to_string(background_code(attribute));
    }
  }
  out += "\x1b[" + parameters + 'm';
  attribute_ = attribute;
}

size_t output_model::glyph_bytes(const screen_cell& cell) const {
  std::string glyph;
  append_cell_glyph(glyph, cell.character, caps_.utf8);
  return glyph.size();
}

std::string output_model::horizontal_move(int from, uint16_t to) const {
  const int distance = int(to) - from;
  if (distance == 0) return {};
  std::string best = terminfo_format(caps_.column_address, to);
  if (best.empty()) best = std::string(64, 'x'); // longer than any address
  if (distance > 0) {
    keep_shorter(best, distance == 1 ? caps_.cursor_right : std::string(),
                 distance == 1 && !caps_.cursor_right.empty());
    keep_shorter(best, terminfo_format(caps_.cursor_right_n, distance),
                 !caps_.cursor_right_n.empty());
  } else {
    keep_shorter(best, repeated(caps_.cursor_left, -distance),
                 -distance <= repeat_limit && !caps_.cursor_left.empty());
    keep_shorter(best, terminfo_format(caps_.cursor_left_n, -distance),
                 !caps_.cursor_left_n.empty());
  }
  if (!caps_.carriage_return.empty()) {
    std::string from_start = caps_.carriage_return;
    if (to == 1 && !caps_.cursor_right.empty())
      from_start += caps_.cursor_right;
    else if (to > 0)
      from_start += terminfo_format(caps_.cursor_right_n, to);
    keep_shorter(best, from_start, to == 0 || !caps_.cursor_right_n.empty());
  }
  return best;
}

// A line feed moves down a row (output is not post-processed) but scrolls at
// the bottom of the scroll region, so it is used only where it cannot.
std::string output_model::vertical_move(int from, uint16_t to) const {
  const int distance = int(to) - from;
  if (distance == 0) return {};
  std::string best = terminfo_format(caps_.row_address, to);
  if (best.empty()) best = std::string(64, 'x');
  if (distance > 0) {
    const bool feed_is_safe =
        region_bottom_ != unknown && (from > region_bottom_ || to <= region_bottom_);
    keep_shorter(best, repeated(caps_.cursor_down, distance),
                 distance <= repeat_limit && feed_is_safe && !caps_.cursor_down.empty());
    keep_shorter(best, terminfo_format(caps_.cursor_down_n, distance),
                 !caps_.cursor_down_n.empty());
  } else {
    keep_shorter(best, repeated(caps_.cursor_up, -distance),
                 -distance <= 2 && !caps_.cursor_up.empty());
    keep_shorter(best, terminfo_format(caps_.cursor_up_n, -distance), !caps_.cursor_up_n.empty());
  }
  return best;
}

std::string output_model::cheapest_move(uint16_t row, uint16_t column) const {
  if (cursor_row_ == row && cursor_column_ == column) return {};
  std::string best = terminfo_format(caps_.cursor_address, row, column);
  if (row == 0 && column == 0) keep_shorter(best, caps_.cursor_home, !caps_.cursor_home.empty());
  if (cursor_row_ == unknown) return best;
  if (cursor_column_ == pending_wrap) {
    if (caps_.carriage_return.empty()) return best;
    keep_shorter(best,
                 caps_.carriage_return + vertical_move(cursor_row_, row) + horizontal_move(0, column),
                 true);
    return best;
  }
  keep_shorter(best, vertical_move(cursor_row_, row) + horizontal_move(cursor_column_, column),
               true);
  return best;
}

void output_model::move(std::string& out, uint16_t row, uint16_t column) {
  out += cheapest_move(row, column);
  cursor_row_ = row;
  cursor_column_ = column;
}

// A wide character is sent with its right half, which has no bytes of its
// own; a right half met alone was sent with its left half just before.
void output_model::send_cell(std::string& out, uint16_t row, uint16_t column) {
  const screen_cell* wanted = wanted_.row_cells(row);
  const screen_cell& cell = wanted[column];
  if (cell.character == wide_right_half) {
    shown_.row_cells(row)[column] = cell;
    return;
  }
  use_attribute(out, cell.attribute);
  append_cell_glyph(out, cell.character, caps_.utf8);
  shown_.row_cells(row)[column] = cell;
  int next = column + 1;
  if (next < columns() && wanted[next].character == wide_right_half) {
    shown_.row_cells(row)[next] = wanted[next];
    ++next;
  }
  cursor_column_ = next >= device_columns_ ? pending_wrap : next;
}

// Typing or deleting inside a line moves the rest of it: when a few
// characters inserted or deleted at the first change bring most of the row
// into place, the terminal shifts it (ich, dch) instead of being sent it.
void output_model::shift_row(std::string& out, uint16_t row) {
  const int width = columns();
  // Shifting could split a wide character in two.
  if (row_unknown_[row] || attribute_ == unknown || !caps_.background_erase ||
      width != device_columns_ || caps_.insert_characters.empty() ||
      caps_.delete_characters.empty() || row_has_wide_characters(row))
    return;
  int first = 0;
  while (first < width && !differs(row, uint16_t(first))) ++first;
  if (first == width) return;
  const screen_cell* wanted = wanted_.row_cells(row);
  screen_cell* shown = shown_.row_cells(row);
  int before = 0;
  for (int column = first; column < width; ++column) before += differs(row, uint16_t(column));
  constexpr int largest_shift = 4;
  int best_shift = 0, best_after = before;
  for (int shift = -largest_shift; shift <= largest_shift; ++shift) {
    if (shift == 0) continue;
    int after = 0;
    for (int column = first; column < width; ++column) {
      const int from = column - shift; // where the cell comes from after the shift
      const bool comes_in = shift > 0 ? from < first : from >= width;
      after += comes_in || !(wanted[column] == shown[from]) ? 1 : 0;
    }
    if (after < best_after) {
      best_after = after;
      best_shift = shift;
    }
  }
  std::string bytes = cheapest_move(row, uint16_t(first));
  bytes += terminfo_format(best_shift > 0 ? caps_.insert_characters : caps_.delete_characters,
                           best_shift > 0 ? best_shift : -best_shift);
  if (best_shift == 0 || before - best_after <= int(bytes.size()) + 2) return;
  out += bytes;
  cursor_row_ = row;
  cursor_column_ = first;
  const screen_cell blank = {' ', uint8_t(attribute_)};
  if (best_shift > 0) {
    std::copy_backward(shown + first, shown + width - best_shift, shown + width);
    std::fill(shown + first, shown + first + best_shift, blank);
  } else {
    std::copy(shown + first - best_shift, shown + width, shown + first);
    std::fill(shown + width + best_shift, shown + width, blank);
  }
}

void output_model::send_row(std::string& out, uint16_t row) {
  const uint16_t width = columns();
  shift_row(out, row);
  const screen_cell* wanted = wanted_.row_cells(row);
  int first = 0;
  while (first < width && !differs(row, uint16_t(first))) ++first;
  if (first == width) return;
  int last = width - 1;
  while (!differs(row, uint16_t(last))) --last;

  // The blank tail of the row, and whether one clear to the end of the row
  // is shorter than writing the blanks that differ in it.
  const uint8_t tail_attribute = wanted[width - 1].attribute;
  int tail = width;
  if (wanted[width - 1].character == ' ')
    while (tail > 0 && is_blank(wanted[tail - 1], tail_attribute)) --tail;
  int clear_from = width;
  if (tail < width && caps_.background_erase && !caps_.clear_eol.empty()) {
    int start = std::max(tail, first);
    int blanks_to_send = 0;
    for (int column = start; column <= last; ++column)
      blanks_to_send += differs(row, uint16_t(column)) ? 1 : 0;
    if (blanks_to_send > int(caps_.clear_eol.size()) + 1) clear_from = start;
  }

  const int end = std::min(last + 1, clear_from);
  for (int column = first; column < end; ++column) {
    if (!differs(row, uint16_t(column))) continue;
    // Rewriting the unchanged cells up to here may be shorter than a move.
    if (cursor_row_ == row && cursor_column_ >= 0 && cursor_column_ < column) {
      size_t gap_bytes = 0;
      bool same_attribute = true;
      for (int k = cursor_column_; k < column; ++k) {
        gap_bytes += glyph_bytes(wanted[k]);
        same_attribute = same_attribute && wanted[k].attribute == attribute_;
      }
      if (same_attribute && gap_bytes <= cheapest_move(row, uint16_t(column)).size()) {
        for (int k = cursor_column_; k < column; ++k) send_cell(out, row, uint16_t(k));
      }
    }
    if (wanted[column].character == wide_right_half && cursor_row_ == row &&
        cursor_column_ == column + 1) {
      continue; // sent just now with its left half
    }
    move(out, row, uint16_t(column));
    send_cell(out, row, uint16_t(column));
  }
  if (clear_from < width) {
    move(out, row, uint16_t(clear_from));
    use_attribute(out, tail_attribute);
    out += caps_.clear_eol;
    shown_.clear(row, uint16_t(clear_from), row, uint16_t(width - 1), tail_attribute);
  }
  row_unknown_[row] = false;
}

// A row whose blanks change colour is often shorter cleared first and its
// characters written after: both ways are tried and the shorter one is kept.
void output_model::send_row_shortest(std::string& out, uint16_t row) {
  const uint16_t width = columns();
  const screen_cell& last = wanted_.row_cells(row)[width - 1];
  if (!caps_.background_erase || caps_.clear_eol.empty() || last.character != ' ') {
    send_row(out, row);
    return;
  }
  int first = 0;
  while (first < width && !differs(row, uint16_t(first))) ++first;
  if (first == width) return;

  const std::vector<screen_cell> shown_before(shown_.row_cells(row), shown_.row_cells(row) + width);
  const bool unknown_before = row_unknown_[row];
  const int cursor_row = cursor_row_, cursor_column = cursor_column_, attribute = attribute_;
  std::string plain;
  send_row(plain, row);

  std::vector<screen_cell> shown_plain(shown_.row_cells(row), shown_.row_cells(row) + width);
  const int plain_row = cursor_row_, plain_column = cursor_column_, plain_attribute = attribute_;
  std::copy(shown_before.begin(), shown_before.end(), shown_.row_cells(row));
  row_unknown_[row] = unknown_before;
  cursor_row_ = cursor_row;
  cursor_column_ = cursor_column;
  attribute_ = attribute;

  std::string cleared;
  move(cleared, row, uint16_t(first));
  use_attribute(cleared, last.attribute);
  cleared += caps_.clear_eol;
  // An unknown row differs from its first cell on: cleared, all of it is known.
  shown_.clear(row, uint16_t(first), row, uint16_t(width - 1), last.attribute);
  row_unknown_[row] = false;
  send_row(cleared, row);
  if (cleared.size() < plain.size()) {
    out += cleared;
    return;
  }
  std::copy(shown_plain.begin(), shown_plain.end(), shown_.row_cells(row));
  row_unknown_[row] = false;
  cursor_row_ = plain_row;
  cursor_column_ = plain_column;
  attribute_ = plain_attribute;
  out += plain;
}

void output_model::encode(std::string& out) {
  if (rows() == 0 || columns() == 0) return;
  if (!scrolls_.empty()) send_scrolls(out);
  find_moved_rows();
  if (!scrolls_.empty()) send_scrolls(out);
  if (clear_all_pays()) {
    // Tried both ways: a clear first, or the rows as they stand.
    output_model cleared = *this;
    std::string with_clear;
    cleared.clear_everything(with_clear, wanted_.row_cells(uint16_t(rows() - 1))[columns() - 1].attribute);
    for (uint16_t row = 0; row < rows(); ++row) cleared.send_row_shortest(with_clear, row);
    output_model plain = *this;
    std::string without;
    for (uint16_t row = 0; row < rows(); ++row) plain.send_row_shortest(without, row);
    if (with_clear.size() < without.size()) {
      *this = std::move(cleared);
      out += with_clear;
    } else {
      *this = std::move(plain);
      out += without;
    }
  } else {
    for (uint16_t row = 0; row < rows(); ++row) send_row_shortest(out, row);
  }
  move(out, wanted_row_, wanted_column_);
}

void output_model::encode_rows(std::string& out, uint16_t top, uint16_t bottom) {
  if (!scrolls_.empty()) {
    encode(out);
    return;
  }
  for (uint32_t row = top; row <= bottom && row < rows(); ++row)
    send_row_shortest(out, uint16_t(row));
  move(out, wanted_row_, wanted_column_);
}
