#include "terminal/output_model.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <new>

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

// The bytes of a capability with the parameter markers of a decimal
// program (see decimal_programs_) put in, appended.
template <typename output> void run_decimal_program(output& out, std::string_view program, long first,
                                                     long second) {
  size_t literal = 0; // where the literal bytes not yet appended start
  for (size_t k = 0; k < program.size(); ++k) {
    const char c = program[k];
    if (c < 1 || c > 4) continue;
    out.append(program.substr(literal, k - literal));
    literal = k + 1;
    const long value = (c == 1 || c == 3 ? first : second) + (c >= 3 ? 1 : 0);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(std::string_view(digits, size_t(end - digits)));
  }
  out.append(program.substr(literal));
}

// The decimal program of a capability, empty where it does more than put its
// parameters in decimal (after %i, which adds one to both) between bytes.
std::string decimal_program_of(const std::string& capability) {
  std::string program;
  bool incremented = false, parameter_seen = false;
  char pushed = 0;
  for (size_t k = 0; k < capability.size(); ++k) {
    const char c = capability[k];
    if (c >= 1 && c <= 4) return {};
    if (c != '%') {
      if (pushed) return {};
      program += c;
      continue;
    }
    if (++k == capability.size()) return {};
    switch (capability[k]) {
    case '%':
      if (pushed) return {};
      program += '%';
      break;
    case 'i':
      if (parameter_seen) return {};
      incremented = true;
      break;
    case 'p':
      if (pushed || ++k == capability.size() || (capability[k] != '1' && capability[k] != '2'))
        return {};
      pushed = char(capability[k] - '0');
      parameter_seen = true;
      break;
    case 'd':
      if (!pushed) return {};
      program += char(pushed + (incremented ? 2 : 0));
      pushed = 0;
      break;
    default: return {};
    }
  }
  if (pushed || !parameter_seen) return {};
  // What terminfo makes of it must be the same, for any parameters.
  const long probes[][2] = {{0, 0}, {1, 2}, {9, 10}, {99, 100}, {119, 399}, {12345, 678}};
  for (const auto& probe : probes) {
    std::string expanded;
    run_decimal_program(expanded, program, probe[0], probe[1]);
    if (expanded != terminfo_format(capability, probe[0], probe[1])) return {};
  }
  return program;
}

} // namespace

// A capability formatted with its parameters, remembered: the same few moves
// are asked for over and over, and formatting them is much of an update. The
// capability is always a member of caps_, named by its place there; the
// remembered ones are in a table by a hash of that and the parameters, a new
// one taking the place of the one there before. What is returned stands until
// the next call.
std::string_view output_model::format(const std::string& capability, long first,
                                      long second) const {
  if (const decimal_program* program = program_of(capability)) {
    formatted_long_.clear();
    run_decimal_program(formatted_long_, program->bytes, first, second);
    return formatted_long_;
  }
  const auto member = uint64_t(reinterpret_cast<const char*>(&capability) -
                               reinterpret_cast<const char*>(&caps_));
  const uint64_t key = member << 48 | (uint64_t(first) & 0xFFFFFF) << 24 |
                       (uint64_t(second) & 0xFFFFFF);
  if (!formatted_) {
    void* table = std::calloc(formatted_table_size, sizeof(formatted_capability));
    if (!table) throw std::bad_alloc();
    formatted_ = std::shared_ptr<formatted_capability[]>(
        static_cast<formatted_capability*>(table), [](formatted_capability* t) { std::free(t); });
  }
  formatted_capability& entry =
      formatted_[(key * 0x9E3779B97F4A7C15ull) >> (64 - formatted_table_bits)];
  if (entry.stored_key == key + 1) return {entry.text, entry.size};
  std::string text = terminfo_format(capability, first, second);
  if (text.size() > sizeof entry.text) {
    formatted_long_ = std::move(text);
    return formatted_long_;
  }
  entry.stored_key = key + 1;
  entry.size = uint8_t(text.size());
  std::copy(text.begin(), text.end(), entry.text);
  return {entry.text, entry.size};
}

void output_model::set_capabilities(const output_capabilities& caps) {
  caps_ = caps;
  formatted_.reset();
  shortest_address_ = 0;
  shortest_right_move_ = 0;
  make_decimal_programs();
}

void output_model::make_decimal_programs() {
  for (decimal_program& program : decimal_programs_) program = {};
  for (const std::string* capability :
       {&caps_.cursor_address, &caps_.column_address, &caps_.row_address, &caps_.cursor_right_n,
        &caps_.cursor_left_n, &caps_.cursor_up_n, &caps_.cursor_down_n, &caps_.insert_lines,
        &caps_.delete_lines, &caps_.scroll_region, &caps_.insert_characters,
        &caps_.delete_characters}) {
    const size_t member = size_t(reinterpret_cast<const char*>(capability) -
                                 reinterpret_cast<const char*>(&caps_));
    if (member % sizeof(std::string) != 0 || member / sizeof(std::string) >= decimal_program_slots)
      continue;
    decimal_program program;
    program.bytes = decimal_program_of(*capability);
    size_t markers = 0;
    for (const char c : program.bytes) {
      if (c < 1 || c > 4) continue;
      if (markers < program.parameters.size()) program.parameters[markers] = c;
      ++markers;
    }
    // One with more parameters than a move has, or a long one, goes to terminfo.
    if (markers > program.parameters.size() || program.bytes.size() - markers > 255) continue;
    program.literal_length = uint8_t(program.bytes.size() - markers);
    decimal_programs_[member / sizeof(std::string)] = std::move(program);
  }
}

// The decimal program of a member of caps_, nullptr when it has none. A copy
// of the model finds its own members' programs, as the offsets are the same.
const output_model::decimal_program* output_model::program_of(const std::string& capability) const {
  const size_t member = size_t(reinterpret_cast<const char*>(&capability) -
                               reinterpret_cast<const char*>(&caps_));
  if (member % sizeof(std::string) != 0 || member / sizeof(std::string) >= decimal_program_slots)
    return nullptr;
  const decimal_program& program = decimal_programs_[member / sizeof(std::string)];
  return program.bytes.empty() ? nullptr : &program;
}

// The length of the capability formatted, without its bytes where it is a
// decimal program.
size_t output_model::formatted_length(const std::string& capability, long first, long second) const {
  const decimal_program* program = program_of(capability);
  if (!program) return format(capability, first, second).size();
  size_t length = program->literal_length;
  for (const char c : program->parameters) {
    if (c == 0) break;
    long value = (c == 1 || c == 3 ? first : second) + (c >= 3 ? 1 : 0);
    if (value < 0) {
      ++length; // the sign
      value = -value;
    }
    length += value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 5;
    for (value /= 100000; value > 0; value /= 10) ++length;
  }
  return length;
}

output_model::move_plan output_model::formatted_plan(const std::string& capability, int first,
                                                     int second) const {
  if (capability.empty()) return move_plan::impossible();
  move_plan plan;
  plan.pieces[0] = {&capability, first, second, 0};
  plan.count = 1;
  plan.length = formatted_length(capability, first, second);
  return plan;
}

output_model::move_plan output_model::repeated_plan(const std::string& capability, int times) const {
  if (capability.empty()) return move_plan::impossible();
  move_plan plan;
  plan.pieces[0] = {&capability, 0, 0, times};
  plan.count = 1;
  plan.length = capability.size() * size_t(times);
  return plan;
}

void output_model::append_move(std::string& out, const move_plan& plan) const {
  if (!plan.possible()) return;
  for (uint8_t k = 0; k < plan.count; ++k) {
    const move_piece& piece = plan.pieces[k];
    if (piece.times > 0) {
      for (int n = 0; n < piece.times; ++n) out += *piece.capability;
    } else if (const decimal_program* program = program_of(*piece.capability)) {
      run_decimal_program(out, program->bytes, piece.first, piece.second);
    } else {
      out += format(*piece.capability, piece.first, piece.second);
    }
  }
}

void output_model::resize(uint16_t rows, uint16_t columns, uint16_t device_rows,
                          uint16_t device_columns) {
  cell_grid wanted(rows, columns);
  for (uint16_t row = 0; row < std::min(rows, wanted_.rows()); ++row)
    wanted.set_cells(row, 0, wanted_.row_cells(row), std::min(columns, wanted_.columns()));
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
  just_cleared_ = attribute >= 0;
  cleared_attribute_ = uint8_t(attribute);
  shown_hash_known_.assign(rows(), false);
  if (attribute < 0) {
    std::fill(row_unknown_.begin(), row_unknown_.end(), true);
  } else {
    shown_.clear(0, 0, uint16_t(rows() - 1), uint16_t(columns() - 1), uint8_t(attribute));
    std::fill(row_unknown_.begin(), row_unknown_.end(), false);
  }
  // A row the clear left as it is wanted (a new screen's blank rows) needs
  // no look; any other row is compared whole.
  const screen_cell blank = {' ', uint8_t(attribute)};
  for (uint16_t row = 0; row < rows(); ++row)
    if (attribute < 0 || wanted_.tail_start(row) > 0 || !(wanted_.last_cell(row) == blank))
      wanted_.mark_changed(row);
  cursor_row_ = cursor_column_ = 0;
}

bool output_model::clear_terminal(std::string& out) {
  if (caps_.clear_all.empty() || !caps_.background_erase || rows() == 0 || columns() == 0)
    return false;
  clear_everything(out, wanted_.row_cells(uint16_t(rows() - 1))[columns() - 1].attribute);
  return true;
}

void output_model::forget_terminal() {
  scrolls_.clear();
  just_cleared_ = false;
  row_unknown_.assign(rows(), true);
  for (uint16_t row = 0; row < rows(); ++row) wanted_.mark_changed(row);
  shown_hash_.assign(rows(), 0);
  wanted_hash_.assign(rows(), 0);
  shown_hash_known_.assign(rows(), false);
  wanted_hash_known_.assign(rows(), false);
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

bool output_model::scrolling_possible() const {
  return !caps_.scroll_region.empty() && !caps_.insert_lines.empty() &&
         !caps_.delete_lines.empty();
}

// Where the terminal can scroll the rows and shows them all, the scroll is
// sent with the next encode and the model of the terminal scrolls at once:
// rows that were in place stay in place, and only the row that comes in may
// differ. Otherwise the rows that moved are written again. Scrolls in a row
// of the same kind add up to one step of many lines.
void output_model::scroll(bool down, uint16_t top, uint16_t bottom, uint8_t attribute) {
  if (rows() == 0) return;
  bottom = std::min<uint16_t>(bottom, uint16_t(rows() - 1));
  if (top > bottom) return;
  apply_scroll(wanted_, {down, top, bottom, attribute, 1});
  bool known = scrolling_possible() && bottom > top;
  for (uint32_t row = top; known && row <= bottom; ++row) known = !row_unknown_[row];
  if (!known) {
    for (uint32_t row = top; row <= bottom; ++row) wanted_.mark_changed(uint16_t(row));
    return;
  }
  const scroll_step step = {down, top, bottom, attribute, 1};
  scroll_shown(step);
  if (!scrolls_.empty() && merge_scroll(step)) return;
  scrolls_.push_back(step);
}

namespace {

template <typename step_type> bool same_rows(const step_type& a, const step_type& b) {
  return a.down == b.down && a.top == b.top && a.bottom == b.bottom && a.attribute == b.attribute;
}

} // namespace

// A scroll made one with the last: the same again adds a line; a line
// deleted at the top and one inserted lower down to the same bottom (the
// window's Enter on its last rows) move only the rows between, as one scroll
// of those, which may then be the same as the one before.
bool output_model::merge_scroll(const scroll_step& step) {
  scroll_step& last = scrolls_.back();
  if (same_rows(last, step)) {
    ++last.count;
    return true;
  }
  if (last.down || !step.down || last.count != 1 || last.bottom != step.bottom ||
      last.top >= step.top || last.attribute != step.attribute)
    return false;
  last.bottom = step.top;
  if (scrolls_.size() >= 2 && same_rows(scrolls_[scrolls_.size() - 2], last)) {
    ++scrolls_[scrolls_.size() - 2].count;
    scrolls_.pop_back();
  }
  return true;
}

// The terminal's rows as the scroll leaves them. The wanted rows moved with
// their change marks, so what was in place is in place still; the rows that
// come in are blank in the attribute with bce, in the terminal's own colours
// without.
void output_model::scroll_shown(const scroll_step& step) {
  just_cleared_ = false;
  apply_scroll(shown_, step);
  const int height = step.bottom - step.top + 1;
  const int count = std::min<int>(step.count, height);
  const int first_new = step.down ? step.top : step.bottom + 1 - count;
  // The hashes of the terminal's rows move with them.
  auto rotate_rows = [&](auto& table) {
    const auto top = table.begin() + step.top, end = table.begin() + step.bottom + 1;
    std::rotate(top, step.down ? end - count : top + count, end);
  };
  rotate_rows(shown_hash_);
  rotate_rows(shown_hash_known_);
  std::fill_n(shown_hash_known_.begin() + first_new, count, false);
  for (int row = first_new; row < first_new + count; ++row) {
    if (caps_.background_erase)
      note_differences(uint16_t(row));
    else
      mark_unknown(uint16_t(row));
  }
}

int output_model::tails_alike_from(uint16_t row) const {
  return wanted_.last_cell(row) == shown_.last_cell(row)
             ? std::max(wanted_.tail_start(row), shown_.tail_start(row))
             : columns();
}

// The row's change marks become the cells in which it differs from what the
// terminal shows, which must be known.
// Rows whose tails are of the same cell are alike from the later tail on.
void output_model::note_differences(uint16_t row) {
  const screen_cell* wanted = wanted_.row_cells(row);
  const screen_cell* shown = shown_.row_cells(row);
  const int alike_from = tails_alike_from(row);
  if (same_cells(wanted, shown, size_t(alike_from))) { // in place: most rows a scroll moves
    wanted_.forget_changes(row);
    return;
  }
  const int begin = int(cells_alike_at_start(wanted, shown, size_t(alike_from)));
  const int end =
      alike_from - int(cells_alike_at_end(wanted + begin, shown + begin, size_t(alike_from - begin)));
  wanted_.forget_changes(row);
  wanted_.mark_changed(row, uint16_t(begin), uint16_t(end));
}

void output_model::place_cursor(uint16_t row, uint16_t column) {
  wanted_row_ = row;
  wanted_column_ = column;
}

bool output_model::cell_differs(uint16_t row, uint16_t column) const {
  return row_unknown_[row] || !(wanted_.row_cells(row)[column] == shown_.row_cells(row)[column]);
}

// A row whose cells the terminal may show in any way is compared whole.
void output_model::mark_unknown(uint16_t row) {
  row_unknown_[row] = true;
  wanted_.mark_changed(row);
}

// Rows that no write, clear or scroll changed since they were sent are not
// looked at: they show what is wanted. A row not known is marked changed.
bool output_model::row_may_differ(uint16_t row) const {
  return row_unknown_[row] || wanted_.row_changed(row);
}

// The cells the editor changed since the row was sent, and one more on each
// side: a wide character's other half goes out with them.
output_model::column_span output_model::differing_span(uint16_t row) const {
  if (row_unknown_[row]) return {0, columns()};
  if (!wanted_.row_changed(row)) return {0, 0};
  const uint16_t begin = wanted_.change_begin(row), end = wanted_.change_end(row);
  return {uint16_t(begin > 0 ? begin - 1 : 0), std::min<uint16_t>(columns(), uint16_t(end + 1))};
}

bool output_model::row_differs(uint16_t row) const {
  if (row_unknown_[row]) return true;
  const column_span span = differing_span(row);
  const screen_cell* wanted = wanted_.row_cells(row);
  const screen_cell* shown = shown_.row_cells(row);
  return !same_cells(wanted + span.begin, shown + span.begin, size_t(span.end - span.begin));
}

// A wide character's two cells go out together (its glyph moves the cursor
// by two): when either differs, both do.
void output_model::find_differences(uint16_t row, column_span span) {
  differing_.resize(columns());
  const screen_cell* wanted = wanted_.row_cells(row);
  const screen_cell* shown = shown_.row_cells(row);
  if (row_unknown_[row]) {
    difference_span_ = span;
    difference_count_ = span.end - span.begin;
    std::fill(differing_.begin() + span.begin, differing_.begin() + span.end, 1);
    return;
  }
  // Rows whose tails are of the same cell (not a wide character's half) are
  // alike from the later tail on: no cell there differs.
  if (wanted_.last_cell(row).character != wide_right_half)
    span.end = uint16_t(std::max<int>(span.begin, std::min<int>(span.end, tails_alike_from(row))));
  difference_span_ = span;
  bool halves = false; // a wide character's right half is among the cells
  int count = 0;
  for (int column = span.begin; column < span.end; ++column) {
    differing_[column] = cell_word(wanted[column]) != cell_word(shown[column]) ? 1 : 0;
    count += differing_[column];
    halves = halves || wanted[column].character == wide_right_half;
  }
  difference_count_ = count;
  if (!halves) return;
  for (int column = span.begin; column < span.end; ++column) {
    if (wanted[column].character != wide_right_half || column == 0) continue;
    // The pair is inside the span, or its left half outside it is unchanged.
    const bool left_differs = column - 1 >= span.begin ? differing_[column - 1] != 0
                                                        : cell_differs(row, uint16_t(column - 1));
    if (differing_[column] || left_differs) {
      differing_[column] = 1;
      if (column - 1 >= span.begin) differing_[column - 1] = 1;
    }
  }
  difference_count_ = int(std::count(differing_.begin() + span.begin, differing_.begin() + span.end, 1));
}

// Either grid has a wide character's right half in the columns [from, to).
bool output_model::has_wide_characters(uint16_t row, int from, int to) const {
  for (const cell_grid* grid : {&wanted_, &shown_}) {
    const screen_cell* cells = grid->row_cells(row);
    for (int column = from; column < to; ++column)
      if (cells[column].character == wide_right_half) return true;
  }
  return false;
}

bool output_model::up_to_date() const {
  if (cursor_row_ != wanted_row_ || cursor_column_ != wanted_column_ || !scrolls_.empty())
    return false;
  for (uint16_t row = wanted_.next_changed_row(0); row < rows(); row = wanted_.next_changed_row(row + 1u))
    if (row_differs(row)) return false;
  return true;
}

void output_model::apply_scroll(cell_grid& grid, const scroll_step& step) const {
  if (step.down)
    grid.scroll_down(step.top, step.bottom, step.attribute, step.count);
  else
    grid.scroll_up(step.top, step.bottom, step.attribute, step.count);
}

// The scrolls the model of the terminal has made already go out first. A
// scroll is made with line insertions or deletions at its top row, or with
// line feeds at the bottom of a scroll region of its rows (reverse feeds at
// the top), which also leave the cursor where it is known. Feeds are chosen
// when they are shorter once the region is set: a window scrolled a line at
// a time scrolls the same rows again, and the region stays set.
void output_model::send_scrolls(std::string& out) {
  std::vector<scroll_step> steps;
  steps.swap(scrolls_);
  for (const scroll_step& step : steps) {
    const int count = std::min<int>(step.count, step.bottom - step.top + 1);
    const std::string& feed = step.down ? caps_.scroll_reverse : caps_.scroll_forward;
    const wire_state before = wire();
    std::string by_lines;
    scroll_by_lines(by_lines, step, count);
    if (feed.empty() || caps_.scroll_region.empty()) {
      out += by_lines;
      continue;
    }
    const wire_state after_lines = wire();
    set_wire(before);
    region_top_ = step.top; // as if set already
    region_bottom_ = step.bottom;
    std::string with_region_set;
    scroll_by_feeds(with_region_set, step, count, feed);
    set_wire(before);
    if (with_region_set.size() < by_lines.size()) {
      scroll_by_feeds(out, step, count, feed);
    } else {
      set_wire(after_lines);
      out += by_lines;
    }
  }
}

// Lines inserted or deleted reach from the cursor's row to the bottom of the
// region: one whose bottom is the scroll's and whose top is not below it.
void output_model::scroll_by_lines(std::string& out, const scroll_step& step, int count) {
  if (region_top_ == unknown || region_top_ > step.top || region_bottom_ != step.bottom) {
    out += format(caps_.scroll_region, 0, step.bottom);
    region_top_ = 0;
    region_bottom_ = step.bottom;
    cursor_row_ = cursor_column_ = unknown;
  }
  move(out, step.top, 0);
  use_attribute(out, step.attribute); // the lines that come in take its background
  out += format(step.down ? caps_.insert_lines : caps_.delete_lines, count);
  cursor_row_ = cursor_column_ = unknown;
}

void output_model::scroll_by_feeds(std::string& out, const scroll_step& step, int count,
                                   const std::string& feed) {
  if (region_top_ != step.top || region_bottom_ != step.bottom) {
    out += format(caps_.scroll_region, step.top, step.bottom);
    region_top_ = step.top;
    region_bottom_ = step.bottom;
    cursor_row_ = cursor_column_ = unknown;
  }
  const uint16_t column = cursor_column_ >= 0 ? uint16_t(cursor_column_) : 0;
  move(out, step.down ? step.top : step.bottom, column);
  use_attribute(out, step.attribute);
  for (int k = 0; k < count; ++k) out += feed;
}

namespace {

// A hash of the cells of a row, and whether the row is all blanks. The row's
// tail of cells like its last one (most of a row, mostly) counts by that cell
// and where the tail starts, so that hashing costs the text of the row only.
struct row_summary {
  uint64_t hash;
  bool blank;
};

// end: where the row's tail of cells like its last one starts. The cells
// are taken as words, in four lanes that are mixed at the end, so that each
// cell costs a multiply that need not wait for the one before.
row_summary summarize_row(const screen_cell* cells, uint16_t columns, int end) {
  constexpr uint64_t prime = 1099511628211ull, space = ' ';
  constexpr uint64_t character_bits = 0xFFFFFFFFull;
  const uint64_t tail = cell_word(cells[columns - 1]);
  // A row with text has a character other than a blank soon.
  bool blank = (tail & character_bits) == space;
  for (int column = 0; column < end && blank; ++column)
    blank = (cell_word(cells[column]) & character_bits) == space;
  uint64_t lanes[4] = {14695981039346656037ull, 1, 2, 3};
  int column = 0;
  for (; column + 4 <= end; column += 4)
    for (int lane = 0; lane < 4; ++lane) lanes[lane] = (lanes[lane] ^ cell_word(cells[column + lane])) * prime;
  for (; column < end; ++column) lanes[0] = (lanes[0] ^ cell_word(cells[column])) * prime;
  uint64_t hash = lanes[0];
  for (int lane = 1; lane < 4; ++lane) hash = (hash ^ lanes[lane]) * prime;
  hash = (hash ^ tail) * prime;
  hash = (hash ^ uint64_t(end)) * prime;
  return {hash, blank};
}

} // namespace

// When most rows change, the terminal may already show many of them a few
// rows higher or lower (a page of text much like the last one, a fold opened
// below the look-ahead of the window): the move that puts the most rows with
// text in place becomes a scroll, when it puts more in place than it moves
// out. Rows are matched whole, by a hash, and compared cell by cell after.
void output_model::find_moved_rows() {
  if (!scrolling_possible()) return;
  const int top = wanted_.next_changed_row(0) < rows() ? wanted_.next_changed_row(0) : -1;
  int changing = 0;
  for (uint16_t row = uint16_t(std::max(top, 0)); row < rows(); row = wanted_.next_changed_row(row + 1u))
    ++changing;
  const int bottom = rows() - 1;
  if (top < 0 || changing * 2 <= rows() || bottom - top < 4) return;
  for (int row = top; row <= bottom; ++row)
    if (row_unknown_[row]) return; // a scroll moves only rows that are known
  const int height = bottom - top + 1;
  std::vector<uint64_t> wanted_hash(height), shown_hash(height);
  std::vector<bool> has_text(height);
  for (int row = top; row <= bottom; ++row) {
    const uint16_t r = uint16_t(row);
    const row_summary wanted = summarize_row(wanted_.row_cells(r), columns(), wanted_.tail_start(r));
    wanted_hash[row - top] = wanted.hash;
    has_text[row - top] = !wanted.blank;
    if (!shown_hash_known_[r]) {
      shown_hash_[r] = summarize_row(shown_.row_cells(r), columns(), shown_.tail_start(r)).hash;
      shown_hash_known_[r] = true;
    }
    shown_hash[row - top] = shown_hash_[r];
    // Sent, the row shows what is wanted: its hash is the terminal's next time.
    wanted_hash_[r] = wanted.hash;
    wanted_hash_known_[r] = true;
  }
  // Any move the rows allow is weighed: a file whose lines repeat every few
  // lines has moves that bring most rows into place besides the true one,
  // which may be most of a large screen.
  const int reach = bottom - top;
  // For each move, the rows of text it brings into place (shown rows of the
  // same hash that far off), less the rows of text in place already among
  // those it keeps on the screen.
  std::vector<int> in_place_before(height + 1, 0); // rows of text in place above each row
  for (int row = 0; row < height; ++row)
    in_place_before[row + 1] =
        in_place_before[row] + int(has_text[row] && wanted_hash[row] == shown_hash[row]);
  // The shown rows by hash: a table of at least twice as many slots as rows,
  // each a row or -1, a row in the first free slot from its hash's on.
  size_t slots = 4;
  while (slots < 2 * size_t(height)) slots *= 2;
  std::vector<int> by_hash(slots, -1);
  auto first_slot = [slots](uint64_t hash) {
    return size_t((hash * 0x9E3779B97F4A7C15ull) >> 40) & (slots - 1);
  };
  for (int row = 0; row < height; ++row) {
    size_t slot = first_slot(shown_hash[row]);
    while (by_hash[slot] >= 0) slot = (slot + 1) & (slots - 1);
    by_hash[slot] = row;
  }
  std::vector<int> brought(2 * reach + 1, 0); // by move + reach
  for (int row = 0; row < height; ++row) {
    if (!has_text[row]) continue;
    for (size_t slot = first_slot(wanted_hash[row]); by_hash[slot] >= 0; slot = (slot + 1) & (slots - 1)) {
      if (shown_hash[by_hash[slot]] != wanted_hash[row]) continue;
      const int move = row - by_hash[slot]; // the shown row that would come here moves this far
      if (move != 0 && move >= -reach && move <= reach) ++brought[move + reach];
    }
  }
  int best_gain = 0, best_move = 0;
  for (int move = -reach; move <= reach; ++move) {
    if (move == 0) continue;
    const int kept_top = std::max(0, move), kept_end = std::min(height, height + move);
    const int gain = brought[move + reach] - (in_place_before[kept_end] - in_place_before[kept_top]);
    if (gain > best_gain) {
      best_gain = gain;
      best_move = move;
    }
  }
  if (best_gain < 2) return;
  // The scroll starts at the first row it brings into place (lines inserted:
  // as many rows higher as come in), so that the rows above it (a status
  // line, say) stay where they are.
  int first_brought = 0;
  while (first_brought - best_move < 0 || first_brought - best_move >= height ||
         !has_text[first_brought] || wanted_hash[first_brought] != shown_hash[first_brought - best_move])
    ++first_brought;
  const int scroll_top = top + first_brought - std::max(best_move, 0);
  // It ends above the first row of text in place already below the last row
  // it brings into place (lines deleted: as many rows lower as go out), such
  // as the line after typing that pushed the rest up: the region set for it
  // costs less than that row written again. The rows between come in blank.
  int last_brought = height - 1;
  while (last_brought - best_move < 0 || last_brought - best_move >= height ||
         !has_text[last_brought] || wanted_hash[last_brought] != shown_hash[last_brought - best_move])
    --last_brought;
  int scroll_bottom = top + last_brought + std::max(-best_move, 0);
  while (scroll_bottom < bottom && !(has_text[scroll_bottom + 1 - top] &&
                                     wanted_hash[scroll_bottom + 1 - top] ==
                                         shown_hash[scroll_bottom + 1 - top]))
    ++scroll_bottom;
  const uint8_t attribute = wanted_.row_cells(uint16_t(bottom))[columns() - 1].attribute;
  const scroll_step step = {best_move > 0, uint16_t(scroll_top), uint16_t(scroll_bottom), attribute,
                            uint16_t(best_move > 0 ? best_move : -best_move)};
  scroll_shown(step);
  for (int row = scroll_top; row <= scroll_bottom; ++row) note_differences(uint16_t(row));
  scrolls_.push_back(step);
}

// Worth it when most rows change and end up mostly blank in one attribute
// (a new screen, a screen given back): the cells a clear leaves to write,
// on every row, are then far fewer than the cells that differ.
bool output_model::clear_all_pays() {
  if (caps_.clear_all.empty() || !caps_.background_erase || rows() == 0) return false;
  int changing = 0;
  for (uint16_t row = wanted_.next_changed_row(0); row < rows(); row = wanted_.next_changed_row(row + 1u))
    if (row_differs(row)) ++changing;
  if (changing * 2 <= rows()) return false;
  const uint8_t attribute = wanted_.row_cells(uint16_t(rows() - 1))[columns() - 1].attribute;
  size_t after_clear = 0, differing = 0;
  for (uint16_t row = 0; row < rows(); ++row) {
    const screen_cell* wanted = wanted_.row_cells(row);
    const size_t text_end = columns() - wanted_blank_tail(row, 0, attribute);
    for (size_t column = 0; column < text_end; ++column)
      after_clear += is_blank(wanted[column], attribute) ? 0 : 1;
    if (!row_may_differ(row)) continue;
    const column_span span = differing_span(row);
    for (uint16_t column = span.begin; column < span.end; ++column)
      differing += cell_differs(row, column) ? 1 : 0;
  }
  return after_clear * 3 < differing * 2;
}

void output_model::clear_everything(std::string& out, uint8_t attribute) {
  use_attribute(out, attribute);
  out += caps_.clear_all;
  terminal_cleared(attribute);
}

namespace {
// How an attribute looks on a terminal without colours: 1 standout (any
// background), 2 bold (a bright foreground), or both.
int monochrome_look(uint8_t attribute) {
  return ((attribute & 0x70) != 0 ? 1 : 0) | ((attribute & 0x08) != 0 ? 2 : 0);
}
} // namespace

void output_model::use_attribute(std::string& out, uint8_t attribute) {
  if (attribute_ == attribute) return;
  if (!caps_.colours) {
    const int look = monochrome_look(attribute);
    const bool same = attribute_ != unknown && monochrome_look(uint8_t(attribute_)) == look;
    attribute_ = attribute;
    if (same) return;
    out += caps_.attributes_off;
    if (look & 1) out += caps_.standout;
    if (look & 2) out += caps_.bold;
    return;
  }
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
  if (cell.character >= 0x20 && cell.character < 0x7F) return 1; // printable ASCII: itself
  std::string glyph;
  append_cell_glyph(glyph, cell.character, caps_.utf8);
  return glyph.size();
}

output_model::move_plan output_model::horizontal_move(int from, uint16_t to) const {
  const int distance = int(to) - from;
  if (distance == 0) return {};
  move_plan best = formatted_plan(caps_.column_address, to);
  if (distance > 0) {
    if (distance == 1) best.keep_shorter(repeated_plan(caps_.cursor_right, 1));
    best.keep_shorter(formatted_plan(caps_.cursor_right_n, distance));
  } else {
    if (-distance <= repeat_limit) best.keep_shorter(repeated_plan(caps_.cursor_left, -distance));
    best.keep_shorter(formatted_plan(caps_.cursor_left_n, -distance));
  }
  if (!caps_.carriage_return.empty() && (to == 0 || !caps_.cursor_right_n.empty())) {
    move_plan from_start = repeated_plan(caps_.carriage_return, 1);
    if (to == 1 && !caps_.cursor_right.empty())
      from_start.add(repeated_plan(caps_.cursor_right, 1));
    else if (to > 0)
      from_start.add(formatted_plan(caps_.cursor_right_n, to));
    best.keep_shorter(from_start);
  }
  return best;
}

// A line feed moves down a row (output is not post-processed) but scrolls at
// the bottom of the scroll region, so it is used only where it cannot.
output_model::move_plan output_model::vertical_move(int from, uint16_t to) const {
  const int distance = int(to) - from;
  if (distance == 0) return {};
  move_plan best = formatted_plan(caps_.row_address, to);
  if (distance > 0) {
    const bool feed_is_safe =
        region_bottom_ != unknown && (from > region_bottom_ || to <= region_bottom_);
    if (distance <= repeat_limit && feed_is_safe)
      best.keep_shorter(repeated_plan(caps_.cursor_down, distance));
    best.keep_shorter(formatted_plan(caps_.cursor_down_n, distance));
  } else {
    if (-distance <= 2) best.keep_shorter(repeated_plan(caps_.cursor_up, -distance));
    best.keep_shorter(formatted_plan(caps_.cursor_up_n, -distance));
  }
  return best;
}

// A move from where the cursor is, when that is known, shorter than any
// address the terminal takes needs no address worked out.
output_model::move_plan output_model::cheapest_move(uint16_t row, uint16_t column) const {
  if (cursor_row_ == row && cursor_column_ == column) return {};
  move_plan relative = move_plan::impossible();
  if (cursor_row_ != unknown && cursor_column_ == pending_wrap && !caps_.carriage_return.empty()) {
    relative = repeated_plan(caps_.carriage_return, 1);
    relative.add(vertical_move(cursor_row_, row));
    relative.add(horizontal_move(0, column));
  } else if (cursor_row_ != unknown && cursor_column_ != pending_wrap) {
    relative = vertical_move(cursor_row_, row);
    relative.add(horizontal_move(cursor_column_, column));
  }
  if (relative.length < shortest_address() && (row != 0 || column != 0)) return relative;
  move_plan best = formatted_plan(caps_.cursor_address, row, column);
  if (row == 0 && column == 0) best.keep_shorter(repeated_plan(caps_.cursor_home, 1));
  best.keep_shorter(relative);
  // To a row's start from wherever the cursor is (after a scroll, say): the
  // row's address and a carriage return may be shorter than a full address.
  if (column == 0 && !caps_.row_address.empty() && !caps_.carriage_return.empty()) {
    move_plan to_row = formatted_plan(caps_.row_address, row);
    to_row.add(repeated_plan(caps_.carriage_return, 1));
    best.keep_shorter(to_row);
  }
  return best.possible() ? best : move_plan{};
}

// No move right along a row is shorter than this: each way of making one
// with its smallest parameter, or an address.
size_t output_model::shortest_right_move() const {
  if (shortest_right_move_ != 0) return shortest_right_move_;
  size_t shortest = shortest_address();
  auto consider = [&](const move_plan& move) {
    if (move.possible() && move.length > 0) shortest = std::min(shortest, move.length);
  };
  consider(repeated_plan(caps_.cursor_right, 1));
  consider(formatted_plan(caps_.cursor_right_n, 1));
  consider(formatted_plan(caps_.column_address, 1));
  if (!caps_.carriage_return.empty() && !caps_.cursor_right.empty())
    shortest = std::min(shortest, caps_.carriage_return.size() + caps_.cursor_right.size());
  shortest_right_move_ = std::max<size_t>(1, shortest);
  return shortest_right_move_;
}

// The length of the shortest address: the one of the top left corner.
size_t output_model::shortest_address() const {
  if (shortest_address_ == 0) {
    const move_plan corner = formatted_plan(caps_.cursor_address, 0, 0);
    shortest_address_ = std::max<size_t>(1, corner.possible() ? corner.length : 0);
  }
  return shortest_address_;
}

void output_model::move(std::string& out, uint16_t row, uint16_t column) {
  append_move(out, cheapest_move(row, column));
  cursor_row_ = row;
  cursor_column_ = column;
}

// A wide character is sent with its right half, which has no bytes of its
// own; a right half met alone was sent with its left half just before.
void output_model::send_cell(std::string& out, uint16_t row, uint16_t column) {
  const screen_cell* wanted = wanted_.row_cells(row);
  screen_cell* shown = shown_.cells_to_write(row);
  const screen_cell& cell = wanted[column];
  writes_.begin = std::min<int>(writes_.begin, column);
  shown[column] = cell;
  if (cell.character == wide_right_half) {
    writes_.end = std::max(writes_.end, column + 1);
    return;
  }
  use_attribute(out, cell.attribute);
  if (cell.character >= 0x20 && cell.character < 0x7F) // printable ASCII: itself
    out += char(cell.character);
  else
    append_cell_glyph(out, cell.character, caps_.utf8);
  int next = column + 1;
  if (next < columns() && wanted[next].character == wide_right_half) {
    shown[next] = wanted[next];
    ++next;
  }
  writes_.end = std::max(writes_.end, next);
  cursor_column_ = next >= device_columns_ ? pending_wrap : next;
}

// The cells [from, to) sent one after another as send_cell sends each: a
// run of printable ASCII in the attribute in force goes out at once.
void output_model::send_cells(std::string& out, uint16_t row, int from, int to) {
  const screen_cell* wanted = wanted_.row_cells(row);
  auto plain = [&](const screen_cell& cell) {
    return cell.attribute == attribute_ && cell.character >= 0x20 && cell.character < 0x7F;
  };
  for (int column = from; column < to;) {
    if (!plain(wanted[column])) {
      send_cell(out, row, uint16_t(column));
      ++column;
      continue;
    }
    int run_end = column + 1;
    while (run_end < to && plain(wanted[run_end])) ++run_end;
    const size_t at = out.size();
    out.resize(at + size_t(run_end - column));
    for (int k = column; k < run_end; ++k) out[at + size_t(k - column)] = char(wanted[k].character);
    std::copy(wanted + column, wanted + run_end, shown_.cells_to_write(row) + column);
    writes_.begin = std::min(writes_.begin, column);
    writes_.end = std::max(writes_.end, run_end);
    cursor_column_ = run_end >= device_columns_ ? pending_wrap : run_end;
    column = run_end;
  }
}

// Typing or deleting inside a line moves the rest of it: when a few
// characters inserted or deleted at the first change bring most of the row
// into place, the terminal shifts it (ich, dch) instead of being sent it.
// Says how far cells may differ after the shift, 0 when it did not shift: a
// shift right leaves the row as wanted past the cells it looked at, a shift
// left brings blanks in at the end of the row.
int output_model::shift_row(std::string& out, uint16_t row, column_span span) {
  const int width = columns();
  // Shifting could split a wide character in two; terminals shift only rows
  // inside the scroll region.
  if (row_unknown_[row] || attribute_ == unknown || !caps_.background_erase ||
      region_top_ == unknown || row < region_top_ || row > region_bottom_ ||
      width != device_columns_ || caps_.insert_characters.empty() ||
      caps_.delete_characters.empty())
    return 0;
  int first = first_differing(span.begin);
  if (first >= difference_span_.end) first = span.end;
  const int before = difference_count_; // all of them from the first on
  // A shift is kept only when it saves more than its sequence (four bytes at
  // least) and two: with this few cells differing it cannot.
  constexpr int fewest_worth_shifting = 7;
  if (before < fewest_worth_shifting) return 0;
  const screen_cell* wanted = wanted_.row_cells(row);
  const screen_cell* shown = shown_.row_cells(row);
  // Where the terminal shows one cell to the end of the row (a cleared tail),
  // a shift brings nothing into place; past that and the span, the cells stay
  // as they are whatever the shift, but for those a shift left brings in.
  const int uniform = std::max<int>(first, shown_.tail_start(row));
  constexpr int largest_shift = 4;
  const int limit = std::min(width, std::max<int>(span.end, uniform + largest_shift));
  if (uniform <= first || has_wide_characters(row, first, limit)) return 0;
  // The cells of [begin, end) not like those the shift brings there, counted
  // a block at a time: a shift that cannot beat the best is left early.
  auto unlike = [&](int begin, int end, int shift, int enough) {
    constexpr int block = 32;
    int count = 0;
    for (int column = begin; column < end && count < enough; column += block) {
      const int block_end = std::min(end, column + block);
      for (int k = column; k < block_end; ++k)
        count += cell_word(wanted[k]) != cell_word(shown[k - shift]) ? 1 : 0;
    }
    return count;
  };
  int best_shift = 0, best_after = before;
  for (int shift = -largest_shift; shift <= largest_shift; ++shift) {
    if (shift == 0) continue;
    int after = shift < 0 ? width - std::max(limit, width + shift) : 0;
    // The cells that come in differ; the others are compared with the cells
    // they come from.
    int begin = first, end = limit;
    if (shift > 0) {
      begin = std::min(limit, first + shift);
      after += begin - first;
    } else {
      end = std::max(first, std::min(limit, width + shift));
      after += limit - end;
    }
    if (after < best_after) after += unlike(begin, end, shift, best_after - after);
    if (after < best_after) {
      best_after = after;
      best_shift = shift;
    }
  }
  if (best_shift == 0) return 0;
  move_plan bytes = cheapest_move(row, uint16_t(first));
  bytes.add(formatted_plan(best_shift > 0 ? caps_.insert_characters : caps_.delete_characters,
                           best_shift > 0 ? best_shift : -best_shift));
  if (!bytes.possible() || before - best_after <= int(bytes.length) + 2) return 0;
  append_move(out, bytes);
  cursor_row_ = row;
  cursor_column_ = first;
  shown_.shift_cells(row, uint16_t(first), best_shift, {' ', uint8_t(attribute_)});
  return best_shift > 0 ? limit : width;
}

// Sends the cells of the row that differ; outside the span none do.
void output_model::send_row(std::string& out, uint16_t row, column_span span,
                            bool differences_found) {
  const uint16_t width = columns();
  if (!differences_found) find_differences(row, span);
  if (const int shifted_end = shift_row(out, row, span)) {
    span.end = uint16_t(shifted_end);
    find_differences(row, span);
  }
  const screen_cell* wanted = wanted_.row_cells(row);
  const int first = first_differing(span.begin);
  if (first >= difference_span_.end) { // none differs
    row_unknown_[row] = false;
    return;
  }
  int last = difference_span_.end - 1; // none differs past the span found
  while (!differing(last)) --last;

  // The blank tail of the row, and whether one clear to the end of the row
  // is shorter than writing the blanks that differ in it.
  const uint8_t tail_attribute = wanted[width - 1].attribute;
  int tail = width;
  if (wanted[width - 1].character == ' ')
    tail -= int(wanted_blank_tail(row, uint16_t(first), tail_attribute));
  int clear_from = width;
  if (tail <= last && caps_.background_erase && !caps_.clear_eol.empty()) {
    const int start = std::max(tail, first);
    int blanks_to_send = 0;
    for (int column = start; column <= last; ++column) blanks_to_send += differing(column) ? 1 : 0;
    if (blanks_to_send > int(caps_.clear_eol.size()) + 1) clear_from = start;
  }

  const int end = std::min(last + 1, clear_from);
  writes_ = {shown_.last_cell(row), width, 0};
  for (int column = first; column < end; ++column) {
    if (!differing(column)) continue;
    move_plan step; // the move here, when worked out already
    bool step_known = false;
    // Rewriting the unchanged cells up to here may be shorter than a move.
    if (cursor_row_ == row && cursor_column_ >= 0 && cursor_column_ < column) {
      // Cells that take no more bytes than the shortest move there is are
      // rewritten without the move being worked out.
      auto gap_fits = [&](size_t room) {
        size_t gap_bytes = 0;
        bool same_attribute = true;
        for (int k = cursor_column_; k < column && same_attribute && gap_bytes <= room; ++k) {
          gap_bytes += glyph_bytes(wanted[k]);
          same_attribute = wanted[k].attribute == attribute_;
        }
        return same_attribute && gap_bytes <= room;
      };
      bool rewrite = gap_fits(shortest_right_move());
      if (!rewrite) {
        step = cheapest_move(row, uint16_t(column));
        step_known = true;
        rewrite = gap_fits(step.length);
      }
      if (rewrite) {
        send_cells(out, row, cursor_column_, column);
        step_known = false;
      }
    }
    if (wanted[column].character == wide_right_half && cursor_row_ == row &&
        cursor_column_ == column + 1) {
      continue; // sent just now with its left half
    }
    if (step_known) {
      append_move(out, step);
      cursor_row_ = row;
      cursor_column_ = column;
    } else if (cursor_row_ != row || cursor_column_ != column) { // not just after the last cell
      move(out, row, uint16_t(column));
    }
    int run_end = column + 1; // the cells that differ from here on go out together
    while (run_end < end && differing(run_end)) ++run_end;
    send_cells(out, row, column, run_end);
    column = run_end - 1;
  }
  if (writes_.begin < writes_.end)
    shown_.cells_written(row, uint16_t(writes_.begin), uint16_t(writes_.end), writes_.last_before);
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
void output_model::send_row_shortest(std::string& out, uint16_t row, column_span span) {
  const uint16_t width = columns();
  const screen_cell& last = wanted_.row_cells(row)[width - 1];
  if (!caps_.background_erase || caps_.clear_eol.empty() || last.character != ' ') {
    send_row(out, row, span);
    return;
  }
  find_differences(row, span);
  const int first = first_differing(span.begin);
  if (first >= difference_span_.end) { // none differs
    row_unknown_[row] = false;
    return;
  }
  if (clear_cannot_pay(row, uint16_t(first))) {
    send_row(out, row, span, true);
    return;
  }
  // Either way changes the terminal's row from the first cell that differs on.
  shown_.save_row(row, saved_cells_, uint16_t(first));
  const bool unknown_before = row_unknown_[row];
  const int cursor_row = cursor_row_, cursor_column = cursor_column_, attribute = attribute_;
  std::string plain;
  send_row(plain, row, span, true);
  // Cleared, the row takes the clear and a byte at least for each cell from
  // the first that differs that is not blank: no shorter, the plain way stands.
  const screen_cell* wanted = wanted_.row_cells(row);
  const size_t blank_tail = wanted_blank_tail(row, uint16_t(first), last.attribute);
  size_t least_cleared = caps_.clear_eol.size();
  for (size_t column = first; column < width - blank_tail && least_cleared < plain.size(); ++column)
    least_cleared += is_blank(wanted[column], last.attribute) ? 0 : 1;
  if (least_cleared >= plain.size()) {
    out += plain;
    return;
  }

  shown_.save_row(row, plain_cells_, uint16_t(first));
  const int plain_row = cursor_row_, plain_column = cursor_column_, plain_attribute = attribute_;
  shown_.restore_row(row, saved_cells_);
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
  // Cleared, the row differs no further than its last cell that is not blank.
  send_row(cleared, row, {uint16_t(first), uint16_t(width - blank_tail)});
  if (cleared.size() < plain.size()) {
    out += cleared;
    return;
  }
  shown_.restore_row(row, plain_cells_);
  row_unknown_[row] = false;
  cursor_row_ = plain_row;
  cursor_column_ = plain_column;
  attribute_ = plain_attribute;
  out += plain;
}

// Where the terminal shows the row blank in its tail's attribute from the
// first cell that differs on (a row of a screen just cleared), a clear there
// changes no cell: it could only add its own bytes and an attribute change,
// which cost more than the one change it might spare, so the row is sent as
// it stands without trying both ways. A wide character's right half there
// is sent without an attribute of its own, so that row is tried as before.
bool output_model::clear_cannot_pay(uint16_t row, uint16_t first) const {
  const uint16_t width = columns();
  const screen_cell* wanted = wanted_.row_cells(row);
  if (row_unknown_[row] || wanted[first].character == wide_right_half) return false;
  return shown_.tail_start(row) <= first &&
         shown_.last_cell(row) == screen_cell{' ', wanted[width - 1].attribute};
}

// A row sent shows what is wanted.
void output_model::send_changed_row(std::string& out, uint16_t row) {
  if (!row_may_differ(row)) return;
  column_span span = differing_span(row);
  if (just_cleared_) {
    const size_t blank_tail = wanted_blank_tail(row, 0, cleared_attribute_);
    span.end = std::min<uint16_t>(span.end, uint16_t(columns() - blank_tail));
  }
  if (span.begin < span.end) send_row_shortest(out, row, span);
  shown_hash_known_[row] = wanted_hash_known_[row];
  shown_hash_[row] = wanted_hash_[row];
  wanted_.forget_changes(row);
}

void output_model::send_changed_rows(std::string& out) {
  for (uint16_t row = wanted_.next_changed_row(0); row < rows(); row = wanted_.next_changed_row(row + 1u))
    send_changed_row(out, row);
}

// How many of the wanted row's cells from the given column on, counted from
// the end, are blanks in the attribute.
size_t output_model::wanted_blank_tail(uint16_t row, uint16_t from, uint8_t attribute) {
  if (!(wanted_.row_cells(row)[columns() - 1] == screen_cell{' ', attribute})) return 0;
  return size_t(columns() - std::max<int>(from, wanted_.tail_start(row)));
}

void output_model::encode(std::string& out) {
  if (rows() == 0 || columns() == 0) return;
  const uint8_t clear_attribute = wanted_.row_cells(uint16_t(rows() - 1))[columns() - 1].attribute;
  const bool cleared_alike = just_cleared_ && cleared_attribute_ == clear_attribute;
  if (!just_cleared_) find_moved_rows();
  if (!scrolls_.empty()) send_scrolls(out);
  if (!cleared_alike && clear_all_pays()) {
    // Tried both ways: a clear first (on a copy), or the rows as they stand.
    output_model cleared = *this;
    std::string with_clear;
    cleared.clear_everything(with_clear, clear_attribute);
    cleared.send_changed_rows(with_clear);
    std::string without;
    send_changed_rows(without);
    if (with_clear.size() < without.size()) {
      *this = std::move(cleared);
      out += with_clear;
    } else {
      out += without;
    }
  } else {
    send_changed_rows(out);
  }
  wanted_hash_known_.assign(rows(), false);
  move(out, wanted_row_, wanted_column_);
  just_cleared_ = false;
}

void output_model::encode_rows(std::string& out, uint16_t top, uint16_t bottom) {
  if (!scrolls_.empty()) {
    encode(out);
    return;
  }
  for (uint32_t row = top; row <= bottom && row < rows(); ++row)
    send_changed_row(out, uint16_t(row));
  move(out, wanted_row_, wanted_column_);
  just_cleared_ = false;
}
