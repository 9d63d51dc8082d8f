#pragma once
// A grid of character cells, each a code page 437 byte with a PC attribute.
// Writes and clears outside the grid are dropped, never out of bounds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct screen_cell {
  uint8_t character = ' ';
  uint8_t attribute = 7;
  bool operator==(const screen_cell&) const = default;
};

class cell_grid {
public:
  cell_grid(uint16_t rows, uint16_t columns);

  uint16_t rows() const { return rows_; }
  uint16_t columns() const { return columns_; }
  bool contains(uint16_t row, uint16_t column) const { return row < rows_ && column < columns_; }

  // Writes the bytes from (row, column) on, cut at the right edge.
  void put(uint16_t row, uint16_t column, std::string_view bytes, uint8_t attribute);
  // Blanks the rectangle, both corners included, with the attribute.
  void clear(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, uint8_t attribute);
  // Rows top to bottom, all columns, move down (scroll_down) or up (scroll_up)
  // by one; the row that comes in is blank in the attribute.
  void scroll_down(uint16_t top, uint16_t bottom, uint8_t attribute);
  void scroll_up(uint16_t top, uint16_t bottom, uint8_t attribute);

  const screen_cell& cell(uint16_t row, uint16_t column) const;
  // The cells of a row, columns() of them; the row must be inside the grid.
  const screen_cell* row_cells(uint16_t row) const { return cells_.data() + size_t(row) * columns_; }
  screen_cell* row_cells(uint16_t row) { return row_start(row); }
  std::string row_text(uint16_t row) const; // characters, trailing blanks cut

private:
  screen_cell* row_start(uint16_t row) { return cells_.data() + size_t(row) * columns_; }
  void blank_row(uint16_t row, uint8_t attribute);

  uint16_t rows_, columns_;
  std::vector<screen_cell> cells_;
};
