#pragma once
// A grid of character cells, each a glyph with a PC attribute.
// Writes and clears outside the grid are dropped, never out of bounds.
// The grid notes which rows its writes, clears and scrolls changed, so that a
// reader compares only those; a scroll moves rows, not their cells. It knows
// where each row's tail of cells like its last one starts (most of a row is
// blank, mostly), so that work on a row costs its text, not its width.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// What one cell shows: a code page 437 byte (0 to 255, its glyph), a Unicode
// character (unicode_glyph), or the right half of a wide character whose left
// half is the cell before.
using glyph = char32_t;
using glyph_string = std::u32string;
constexpr glyph unicode_glyph_flag = 0x80000000u;
constexpr glyph wide_right_half = 0xFFFFFFFFu;
constexpr glyph unicode_glyph(char32_t code) {
  return unicode_glyph_flag | code;
}
constexpr bool is_unicode_glyph(glyph g) {
  return g != wide_right_half && (g & unicode_glyph_flag) != 0;
}
constexpr char32_t glyph_code(glyph g) {
  return g & ~unicode_glyph_flag;
}
glyph_string byte_glyphs(std::string_view bytes);

// A cell group: a character with the zero-width marks drawn in its cell,
// kept as a number standing for their code points, so that equal groups are
// equal glyphs.
constexpr glyph cell_group_flag = 0x40000000u;
constexpr bool is_cell_group_glyph(glyph g) {
  return is_unicode_glyph(g) && (g & cell_group_flag) != 0;
}
glyph cell_group_glyph(std::u32string_view codes);
std::u32string_view cell_group_codes(glyph g);

// No padding: every byte of a cell is its value, so runs of cells compare as
// memory.
struct screen_cell {
  glyph character = ' ';
  uint8_t attribute = 7;
  uint8_t unused[3] = {0, 0, 0};
  bool operator==(const screen_cell&) const = default;
};
static_assert(std::has_unique_object_representations_v<screen_cell> &&
              sizeof(screen_cell) == sizeof(uint64_t));

inline uint64_t cell_word(const screen_cell& cell) {
  uint64_t word;
  std::memcpy(&word, &cell, sizeof word);
  return word;
}
// Writes the cell over the run [from, to) a word at a time: std::fill with the
// cell built its two fields into memory and read them back as one word for
// every cell, a stall each (a 400-column row took microseconds).
inline void fill_cells(screen_cell* from, screen_cell* to, screen_cell cell) {
  const uint64_t word = cell_word(cell);
  for (; from < to; ++from) std::memcpy(static_cast<void*>(from), &word, sizeof word);
}
inline bool same_cells(const screen_cell* a, const screen_cell* b, size_t count) {
  return count == 0 || std::memcmp(a, b, count * sizeof(screen_cell)) == 0;
}
// How many of the cells, from the first on, are the cell given.
size_t cells_like_at_start(const screen_cell* cells, size_t count, screen_cell like);
// How many of the cells, from the last back, are the cell given.
size_t cells_like_at_end(const screen_cell* cells, size_t count, screen_cell like);
// How many cells the two runs have alike from the first on, and from the last back.
size_t cells_alike_at_start(const screen_cell* a, const screen_cell* b, size_t count);
size_t cells_alike_at_end(const screen_cell* a, const screen_cell* b, size_t count);

class cell_grid {
public:
  cell_grid(uint16_t rows, uint16_t columns);

  uint16_t rows() const { return rows_; }
  uint16_t columns() const { return columns_; }
  bool contains(uint16_t row, uint16_t column) const { return row < rows_ && column < columns_; }

  // Writes the glyphs from (row, column) on, cut at the right edge. A wide
  // character partly overwritten loses its other half too, as on a terminal.
  void put(uint16_t row, uint16_t column, std::u32string_view glyphs, uint8_t attribute);
  // The same for bytes, each the glyph of its value (code page 437).
  void put_bytes(uint16_t row, uint16_t column, std::string_view bytes, uint8_t attribute);
  // The bytes written so, and the rest of the row blanked in the attribute:
  // a row's text and the clear after it in one pass over the row.
  void put_bytes_to_end(uint16_t row, uint16_t column, std::string_view bytes, uint8_t attribute);
  // Blanks the rectangle, both corners included, with the attribute.
  void clear(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, uint8_t attribute);
  // Rows top to bottom, all columns, move down (scroll_down) or up (scroll_up)
  // by count; the rows that come in are blank in the attribute.
  void scroll_down(uint16_t top, uint16_t bottom, uint8_t attribute, uint16_t count = 1);
  void scroll_up(uint16_t top, uint16_t bottom, uint8_t attribute, uint16_t count = 1);

  const screen_cell& cell(uint16_t row, uint16_t column) const;
  // The cells of a row, columns() of them; the row must be inside the grid.
  const screen_cell* row_cells(uint16_t row) const {
    return cells_.data() + size_t(storage_row_[row]) * columns_;
  }
  // The first column from which every cell of the row is like its last one
  // (0 for a row all alike, columns() - 1 where the last cell stands alone).
  uint16_t tail_start(uint16_t row) const { return tail_start_[storage_row_[row]]; }
  const screen_cell& last_cell(uint16_t row) const { return row_cells(row)[columns_ - 1]; }

  // Writes the cells as they are, a wide character's halves as given: for a
  // copy of what another grid holds. Noted as changed.
  void set_cells(uint16_t row, uint16_t column, const screen_cell* cells, size_t count);
  void set_cell(uint16_t row, uint16_t column, screen_cell cell) { set_cells(row, column, &cell, 1); }
  // For many cells of a row written one at a time: they are written through
  // the pointer, then cells_written tells the grid which, and what the row's
  // last cell was before.
  screen_cell* cells_to_write(uint16_t row) { return row_start(row); }
  void cells_written(uint16_t row, uint16_t begin, uint16_t end, screen_cell last_before) {
    note_written(row, begin, end, last_before);
    note_change(row, begin, end);
  }
  // Cells from the column on move right (shift > 0) or left by shift; those
  // that come in at the column or at the end of the row are the blank given.
  void shift_cells(uint16_t row, uint16_t column, int shift, screen_cell blank);
  // A row's cells from a column on, to be put back as they were: those before
  // its tail, and the tail as its cell and where it starts.
  struct saved_row {
    std::vector<screen_cell> cells;
    uint16_t from = 0, tail_start = 0;
    screen_cell tail;
  };
  void save_row(uint16_t row, saved_row& saved, uint16_t from = 0) const;
  void restore_row(uint16_t row, const saved_row& saved);

  // A row some cell of which a write or clear changed, or that a scroll moved
  // or blanked, since its changes were last forgotten. The cells changed lie
  // in columns [change_begin, change_end); a marked row counts as changed whole.
  bool row_changed(uint16_t row) const { return change_end_[row] > 0; }
  uint16_t change_begin(uint16_t row) const { return change_begin_[row]; }
  uint16_t change_end(uint16_t row) const { return change_end_[row]; }
  void mark_changed(uint16_t row) { note_change(row, 0, columns_); }
  void mark_changed(uint16_t row, uint16_t begin, uint16_t end) { note_change(row, begin, end); }
  void forget_changes(uint16_t row) {
    change_begin_[row] = change_end_[row] = 0;
    changed_rows_[row / 64] &= ~(uint64_t(1) << (row % 64));
  }
  // The first changed row from this one on, rows() when there is none: the
  // changed rows are found without a look at the others.
  uint16_t next_changed_row(uint32_t from) const;
  // Characters (bytes as themselves, Unicode characters in UTF-8), trailing blanks cut.
  std::string row_text(uint16_t row) const;

private:
  screen_cell* row_start(uint16_t row) {
    return cells_.data() + size_t(storage_row_[row]) * columns_;
  }
  template <typename Code>
  void put_codes(uint16_t row, uint16_t column, const Code* codes, size_t size, uint8_t attribute);
  void blank_row(uint16_t row, uint8_t attribute);
  bool set_cell(screen_cell& cell, screen_cell value);
  void note_written(uint16_t row, size_t begin, size_t end, screen_cell last_before);
  void find_tail(uint16_t row);
  void note_change(uint16_t row, uint16_t begin, uint16_t end);
  void note_changed_rows(uint16_t top, uint16_t bottom); // the bits after the marks moved
  void scroll(bool down, uint16_t top, uint16_t bottom, uint8_t attribute, uint16_t count);

  uint16_t rows_, columns_;
  std::vector<screen_cell> cells_;
  std::vector<uint16_t> storage_row_; // where each screen row's cells are in cells_
  std::vector<uint16_t> tail_start_;  // by storage row, so that it moves with the row
  std::vector<uint16_t> change_begin_, change_end_; // by screen row; end 0: unchanged
  std::vector<uint64_t> changed_rows_; // a bit for each screen row whose end is not 0
};
