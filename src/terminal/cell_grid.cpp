#include "terminal/cell_grid.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "base/utf8.h"

cell_grid::cell_grid(uint16_t rows, uint16_t columns)
    : rows_(rows), columns_(columns), cells_(size_t(rows) * columns), storage_row_(rows),
      tail_start_(rows, 0), change_begin_(rows, 0), change_end_(rows, 0), changed_rows_((size_t(rows) + 63) / 64, 0) {
  std::iota(storage_row_.begin(), storage_row_.end(), uint16_t(0));
}

// Returns whether the cell changed.
bool cell_grid::set_cell(screen_cell& cell, screen_cell value) {
  if (cell == value) return false;
  cell = value;
  return true;
}

void cell_grid::note_change(uint16_t row, uint16_t begin, uint16_t end) {
  if (begin >= end) return;
  if (change_end_[row] == 0) {
    change_begin_[row] = begin;
    change_end_[row] = end;
    changed_rows_[row / 64] |= uint64_t(1) << (row % 64);
    return;
  }
  change_begin_[row] = std::min(change_begin_[row], begin);
  change_end_[row] = std::max(change_end_[row], end);
}

// The cells [begin, end) of the row were written, its last cell was
// last_before: where its tail starts now is found from where it started, by
// a look at the cells written and those before them only. Cells of the old
// tail not written are like the last cell still when it has not changed.
void cell_grid::note_written(uint16_t row, size_t begin, size_t end, screen_cell last_before) {
  if (begin >= end) return;
  const screen_cell* cells = row_start(row);
  uint16_t& start = tail_start_[storage_row_[row]];
  const screen_cell last = cells[columns_ - 1];
  if (!(last == last_before)) {
    start = uint16_t(columns_ - 1 - cells_like_at_end(cells, columns_ - 1u, last));
    return;
  }
  if (end < start) return; // the cell before the tail is as it was
  // From the end of the cells written back; past them, the old tail, which
  // ends at a cell unlike the last, or the cells before them.
  size_t from = end - cells_like_at_end(cells + begin, end - begin, last);
  if (from == begin) from = begin > start ? start : begin - cells_like_at_end(cells, begin, last);
  start = uint16_t(from);
}

// Where the row's tail starts, from its cells alone.
void cell_grid::find_tail(uint16_t row) {
  const screen_cell* cells = row_start(row);
  tail_start_[storage_row_[row]] =
      uint16_t(columns_ - cells_like_at_end(cells, columns_, cells[columns_ - 1]));
}

void cell_grid::set_cells(uint16_t row, uint16_t column, const screen_cell* cells, size_t count) {
  if (!contains(row, column)) return;
  count = std::min<size_t>(count, columns_ - column);
  screen_cell* to = row_start(row) + column;
  const screen_cell last_before = to[columns_ - 1 - column];
  std::copy_n(cells, count, to);
  note_written(row, column, column + count, last_before);
  note_change(row, column, uint16_t(column + count));
}

void cell_grid::shift_cells(uint16_t row, uint16_t column, int shift, screen_cell blank) {
  if (!contains(row, column) || shift == 0) return;
  screen_cell* cells = row_start(row);
  const int width = columns_, count = std::min(shift > 0 ? shift : -shift, width - column);
  if (shift > 0) {
    std::copy_backward(cells + column, cells + width - count, cells + width);
    fill_cells(cells + column, cells + column + count, blank);
  } else {
    std::copy(cells + column + count, cells + width, cells + column);
    fill_cells(cells + width - count, cells + width, blank);
  }
  find_tail(row);
  note_change(row, column, columns_);
}

void cell_grid::save_row(uint16_t row, saved_row& saved, uint16_t from) const {
  const screen_cell* cells = row_cells(row);
  saved.from = std::min(from, columns_);
  saved.tail_start = tail_start(row);
  saved.tail = cells[columns_ - 1];
  saved.cells.assign(cells + saved.from, cells + std::max(saved.from, saved.tail_start));
}

// Where the row's tail is of the saved tail's cell now, the cells from its
// start on are as they were.
void cell_grid::restore_row(uint16_t row, const saved_row& saved) {
  screen_cell* cells = row_start(row);
  const size_t tail_from = saved.from + saved.cells.size();
  const size_t alike_from = cells[columns_ - 1] == saved.tail
                                ? std::max<size_t>(tail_from, tail_start(row))
                                : columns_;
  std::copy(saved.cells.begin(), saved.cells.end(), cells + saved.from);
  fill_cells(cells + tail_from, cells + alike_from, saved.tail);
  tail_start_[storage_row_[row]] = saved.tail_start;
  note_change(row, saved.from, columns_);
}

namespace {
// Runs of cells are compared a block at a time with memcmp, which the C
// library does many bytes at once, then in smaller blocks and one by one in
// the block that ends the run. A run of cells all like one cell is a run in
// which each cell is the same as the next: the block is compared with itself
// one cell on. A long run is first compared whole: memcmp stops at the first
// difference, so that costs little when the run ends early, and is all it
// takes when it does not (the blank rest of a row, a row that is in place).
constexpr size_t cell_block = 32, small_block = 8, whole_run = 2 * cell_block;

bool same_as_next(const screen_cell* cells, size_t count) {
  return std::memcmp(cells, cells + 1, count * sizeof(screen_cell)) == 0;
}
} // namespace

size_t cells_like_at_start(const screen_cell* cells, size_t count, screen_cell like) {
  if (count == 0 || !(cells[0] == like)) return 0;
  if (count >= whole_run && same_as_next(cells, count - 1)) return count;
  size_t done = 1; // cells[done - 1] is like
  while (done + cell_block <= count && same_as_next(cells + done - 1, cell_block))
    done += cell_block;
  while (done + small_block <= count && same_as_next(cells + done - 1, small_block))
    done += small_block;
  while (done < count && cells[done] == like) ++done;
  return done;
}

size_t cells_like_at_end(const screen_cell* cells, size_t count, screen_cell like) {
  if (count == 0 || !(cells[count - 1] == like)) return 0;
  if (count >= whole_run && same_as_next(cells, count - 1)) return count;
  size_t done = 1; // cells[count - done] is like
  while (done + cell_block <= count && same_as_next(cells + count - done - cell_block, cell_block))
    done += cell_block;
  while (done + small_block <= count && same_as_next(cells + count - done - small_block, small_block))
    done += small_block;
  while (done < count && cells[count - done - 1] == like) ++done;
  return done;
}

size_t cells_alike_at_start(const screen_cell* a, const screen_cell* b, size_t count) {
  if (count >= whole_run && same_cells(a, b, count)) return count;
  size_t done = 0;
  while (done + cell_block <= count && same_cells(a + done, b + done, cell_block))
    done += cell_block;
  while (done + small_block <= count && same_cells(a + done, b + done, small_block))
    done += small_block;
  while (done < count && a[done] == b[done]) ++done;
  return done;
}

size_t cells_alike_at_end(const screen_cell* a, const screen_cell* b, size_t count) {
  if (count >= whole_run && same_cells(a, b, count)) return count;
  size_t done = 0;
  while (done + cell_block <= count &&
         same_cells(a + count - done - cell_block, b + count - done - cell_block, cell_block))
    done += cell_block;
  while (done + small_block <= count &&
         same_cells(a + count - done - small_block, b + count - done - small_block, small_block))
    done += small_block;
  while (done < count && a[count - done - 1] == b[count - done - 1]) ++done;
  return done;
}

glyph_string byte_glyphs(std::string_view bytes) {
  glyph_string glyphs;
  glyphs.reserve(bytes.size());
  for (char byte : bytes) glyphs += glyph(static_cast<uint8_t>(byte));
  return glyphs;
}

namespace {
// The cells of the codes, each the glyph it is in the attribute, written over
// the run of cells: those alike at either end stay as they are and only those
// between, the columns [begin, end) returned, are written.
template <typename Code>
std::pair<size_t, size_t> write_codes(screen_cell* run, const Code* codes, size_t count,
                                      uint8_t attribute) {
  // A cell is the word of its glyph and attribute (cell_word), made here
  // from the two parts and compared and stored whole.
  static_assert(std::bit_cast<uint64_t>(screen_cell{0x41, 7}) == (uint64_t(7) << 32 | 0x41));
  const uint64_t attribute_part = uint64_t(attribute) << 32;
  auto word_of = [attribute_part](Code code) { return attribute_part | glyph(code); };
  size_t begin = 0, end = count;
  while (begin < end && cell_word(run[begin]) == word_of(codes[begin])) ++begin;
  while (end > begin && cell_word(run[end - 1]) == word_of(codes[end - 1])) --end;
  for (size_t i = begin; i < end; ++i) {
    const uint64_t word = word_of(codes[i]);
    std::memcpy(static_cast<void*>(run + i), &word, sizeof word);
  }
  return {begin, end};
}
} // namespace

template <typename Code>
void cell_grid::put_codes(uint16_t row, uint16_t column, const Code* codes, size_t size,
                          uint8_t attribute) {
  if (!contains(row, column) || size == 0) return;
  const size_t count = std::min<size_t>(size, columns_ - column);
  screen_cell* cells = row_start(row);
  const screen_cell last_before = cells[columns_ - 1];
  size_t first = columns_, last = 0; // the cells that changed, first to last
  auto set = [&](size_t at, screen_cell value) {
    if (!set_cell(cells[at], value)) return;
    first = std::min(first, at);
    last = std::max(last, at);
  };
  if (cells[column].character == wide_right_half && column > 0)
    set(column - 1u, {' ', cells[column - 1].attribute});
  const auto [begin, end] = write_codes(cells + column, codes, count, attribute);
  if (begin < end) {
    first = std::min(first, column + begin);
    last = std::max(last, column + end - 1);
  }
  const size_t after = column + count;
  if (after < columns_ && cells[after].character == wide_right_half)
    set(after, {' ', cells[after].attribute});
  if (first > last) return;
  note_written(row, first, last + 1, last_before);
  note_change(row, uint16_t(first), uint16_t(last + 1));
}

void cell_grid::put(uint16_t row, uint16_t column, std::u32string_view glyphs, uint8_t attribute) {
  put_codes(row, column, glyphs.data(), glyphs.size(), attribute);
}

void cell_grid::put_bytes(uint16_t row, uint16_t column, std::string_view bytes,
                          uint8_t attribute) {
  put_codes(row, column, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), attribute);
}

void cell_grid::put_bytes_to_end(uint16_t row, uint16_t column, std::string_view bytes,
                                 uint8_t attribute) {
  if (!contains(row, column)) return;
  const size_t count = std::min<size_t>(bytes.size(), columns_ - column);
  const size_t text_end = column + count;
  if (text_end == columns_) {
    put_bytes(row, column, bytes, attribute);
    return;
  }
  screen_cell* cells = row_start(row);
  uint16_t& tail = tail_start_[storage_row_[row]];
  const screen_cell blank = {' ', attribute};
  size_t first = columns_, last = 0; // the cells that changed, first to last
  auto changed = [&](size_t from, size_t to) {
    if (from >= to) return;
    first = std::min(first, from);
    last = std::max(last, to - 1);
  };
  if (column > 0 && cells[column].character == wide_right_half &&
      set_cell(cells[column - 1], {' ', cells[column - 1].attribute}))
    changed(column - 1u, column);
  const auto [begin, end] =
      write_codes(cells + column, reinterpret_cast<const uint8_t*>(bytes.data()), count, attribute);
  changed(column + begin, column + end);
  // The blanks after the text: a tail blank in the attribute is blank
  // already, and blanks at either end of what comes before it stay.
  size_t from = text_end, to = cells[columns_ - 1] == blank ? std::max<size_t>(tail, from) : columns_;
  if (from < to) from += cells_like_at_start(cells + from, to - from, blank);
  if (from < to) to -= cells_like_at_end(cells + from, to - from, blank);
  if (from < to) {
    fill_cells(cells + from, cells + to, blank);
    changed(from, to);
  }
  // The row ends in blanks from the text's end on, and the blanks just
  // before it (the text's own, or cells before the text) join them.
  tail = uint16_t(text_end - cells_like_at_end(cells, text_end, blank));
  if (first <= last) note_change(row, uint16_t(first), uint16_t(last + 1));
}

void cell_grid::clear(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                      uint8_t attribute) {
  if (rows_ == 0 || columns_ == 0) return;
  bottom = std::min<uint16_t>(bottom, rows_ - 1);
  right = std::min<uint16_t>(right, columns_ - 1);
  if (left > right) return;
  const screen_cell blank = {' ', attribute};
  for (uint32_t row = top; row <= bottom; ++row) {
    screen_cell* cells = row_start(uint16_t(row));
    const screen_cell last_before = cells[columns_ - 1];
    const uint32_t old_tail = tail_start(uint16_t(row));
    uint32_t first = columns_, last = 0;
    if (left > 0 && cells[left].character == wide_right_half &&
        set_cell(cells[left - 1], {' ', cells[left - 1].attribute}))
      first = last = left - 1u;
    if (right + 1 < columns_ && cells[right + 1].character == wide_right_half &&
        set_cell(cells[right + 1], {' ', cells[right + 1].attribute})) {
      first = std::min<uint32_t>(first, right + 1u);
      last = right + 1u;
    }
    // Most clears meet cells that are blank already (the rest of a row): a
    // tail of blanks is not looked at, nor are blanks at either end.
    uint32_t from = left, end = right + 1u; // the cells [from, end) to blank
    if (last_before == blank) end = std::min<uint32_t>(end, tail_start(uint16_t(row)));
    if (from < end) from += uint32_t(cells_like_at_start(cells + from, end - from, blank));
    if (from < end) end -= uint32_t(cells_like_at_end(cells + from, end - from, blank));
    if (from < end) {
      fill_cells(cells + from, cells + end, blank);
      first = std::min(first, from);
      last = std::max(last, end - 1);
    }
    if (first > last) continue;
    note_change(uint16_t(row), uint16_t(first), uint16_t(last + 1));
    if (last_before == blank && right + 1u >= old_tail) {
      // Blank from the left edge of the clear to the end: the tail starts
      // there, or at the blanks just before it.
      uint32_t start = left;
      while (start > 0 && cells[start - 1] == blank) --start;
      tail_start_[storage_row_[row]] = uint16_t(start);
      continue;
    }
    note_written(uint16_t(row), first, last + 1, last_before);
  }
}

// A row whose tail is blank in the attribute already has its text blanked only.
void cell_grid::blank_row(uint16_t row, uint8_t attribute) {
  if (columns_ == 0) return;
  const screen_cell blank = {' ', attribute};
  screen_cell* cells = row_start(row);
  uint16_t& start = tail_start_[storage_row_[row]];
  fill_cells(cells, cells + (cells[columns_ - 1] == blank ? start : columns_), blank);
  start = 0;
  mark_changed(row);
}

uint16_t cell_grid::next_changed_row(uint32_t from) const {
  for (size_t word = from / 64; word < changed_rows_.size(); ++word) {
    uint64_t bits = changed_rows_[word];
    if (word == from / 64) bits &= ~uint64_t(0) << (from % 64);
    if (bits != 0) return uint16_t(word * 64 + size_t(std::countr_zero(bits)));
  }
  return rows_;
}

void cell_grid::note_changed_rows(uint16_t top, uint16_t bottom) {
  for (uint32_t row = top; row <= bottom; ++row) {
    const uint64_t bit = uint64_t(1) << (row % 64);
    if (change_end_[row] > 0)
      changed_rows_[row / 64] |= bit;
    else
      changed_rows_[row / 64] &= ~bit;
  }
}

// The rows move with their change marks and tails; the cells stay where
// they are.
void cell_grid::scroll(bool down, uint16_t top, uint16_t bottom, uint8_t attribute, uint16_t count) {
  if (rows_ == 0) return;
  bottom = std::min<uint16_t>(bottom, rows_ - 1);
  if (top > bottom || count == 0) return;
  const uint16_t moved = std::min<uint16_t>(count, uint16_t(bottom - top + 1));
  for (auto* table : {&storage_row_, &change_begin_, &change_end_}) {
    const auto first = table->begin() + top, end = table->begin() + bottom + 1;
    std::rotate(first, down ? end - moved : first + moved, end);
  }
  note_changed_rows(top, bottom);
  const uint16_t first_new = down ? top : uint16_t(bottom + 1 - moved);
  for (uint16_t row = first_new; row < first_new + moved; ++row) blank_row(row, attribute);
}

void cell_grid::scroll_down(uint16_t top, uint16_t bottom, uint8_t attribute, uint16_t count) {
  scroll(true, top, bottom, attribute, count);
}

void cell_grid::scroll_up(uint16_t top, uint16_t bottom, uint8_t attribute, uint16_t count) {
  scroll(false, top, bottom, attribute, count);
}

const screen_cell& cell_grid::cell(uint16_t row, uint16_t column) const {
  if (!contains(row, column)) throw std::out_of_range("cell outside the screen");
  return row_cells(row)[column];
}

std::string cell_grid::row_text(uint16_t row) const {
  std::string text;
  if (row >= rows_) return text;
  for (uint16_t column = 0; column < columns_; ++column) {
    const glyph g = row_cells(row)[column].character;
    if (g == wide_right_half) continue;
    if (is_cell_group_glyph(g))
      for (const char32_t code : cell_group_codes(g)) append_utf8(text, code);
    else if (is_unicode_glyph(g))
      append_utf8(text, glyph_code(g));
    else
      text += static_cast<char>(g);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

namespace {

// The groups met so far, each once: a glyph names its group by position.
struct cell_group_table {
  std::vector<std::u32string> groups;
  std::unordered_map<std::u32string, uint32_t> numbers;
};

cell_group_table& group_table() {
  static cell_group_table table;
  return table;
}

} // namespace

glyph cell_group_glyph(std::u32string_view codes) {
  cell_group_table& t = group_table();
  const auto [found, added] = t.numbers.try_emplace(std::u32string(codes), uint32_t(t.groups.size()));
  if (added) t.groups.emplace_back(codes);
  return unicode_glyph_flag | cell_group_flag | found->second;
}

std::u32string_view cell_group_codes(glyph g) {
  const cell_group_table& t = group_table();
  const uint32_t number = glyph_code(g) & ~cell_group_flag;
  return number < t.groups.size() ? std::u32string_view(t.groups[number]) : std::u32string_view();
}
