#include "terminal/cell_grid.h"

#include <algorithm>
#include <stdexcept>

#include "base/utf8.h"

cell_grid::cell_grid(uint16_t rows, uint16_t columns)
    : rows_(rows), columns_(columns), cells_(size_t(rows) * columns) {}

glyph_string byte_glyphs(std::string_view bytes) {
  glyph_string glyphs;
  glyphs.reserve(bytes.size());
  for (char byte : bytes) glyphs += glyph(static_cast<uint8_t>(byte));
  return glyphs;
}

void cell_grid::put(uint16_t row, uint16_t column, std::u32string_view glyphs, uint8_t attribute) {
  if (!contains(row, column) || glyphs.empty()) return;
  size_t count = std::min<size_t>(glyphs.size(), columns_ - column);
  screen_cell* cells = row_start(row);
  if (cells[column].character == wide_right_half && column > 0)
    cells[column - 1].character = ' ';
  for (size_t i = 0; i < count; ++i) cells[column + i] = {glyphs[i], attribute};
  const size_t after = column + count;
  if (after < columns_ && cells[after].character == wide_right_half)
    cells[after].character = ' ';
}

void cell_grid::clear(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                      uint8_t attribute) {
  if (rows_ == 0 || columns_ == 0) return;
  bottom = std::min<uint16_t>(bottom, rows_ - 1);
  right = std::min<uint16_t>(right, columns_ - 1);
  for (uint32_t row = top; row <= bottom; ++row) {
    screen_cell* cells = row_start(uint16_t(row));
    if (left > 0 && cells[left].character == wide_right_half) cells[left - 1].character = ' ';
    if (right + 1 < columns_ && cells[right + 1].character == wide_right_half)
      cells[right + 1].character = ' ';
    for (uint32_t column = left; column <= right; ++column) cells[column] = {' ', attribute};
  }
}

void cell_grid::blank_row(uint16_t row, uint8_t attribute) {
  std::fill_n(row_start(row), columns_, screen_cell{' ', attribute});
}

void cell_grid::scroll_down(uint16_t top, uint16_t bottom, uint8_t attribute) {
  if (rows_ == 0) return;
  bottom = std::min<uint16_t>(bottom, rows_ - 1);
  if (top > bottom) return;
  for (uint16_t row = bottom; row > top; --row)
    std::copy_n(row_start(row - 1), columns_, row_start(row));
  blank_row(top, attribute);
}

void cell_grid::scroll_up(uint16_t top, uint16_t bottom, uint8_t attribute) {
  if (rows_ == 0) return;
  bottom = std::min<uint16_t>(bottom, rows_ - 1);
  if (top > bottom) return;
  for (uint16_t row = top; row < bottom; ++row)
    std::copy_n(row_start(row + 1), columns_, row_start(row));
  blank_row(bottom, attribute);
}

const screen_cell& cell_grid::cell(uint16_t row, uint16_t column) const {
  if (!contains(row, column)) throw std::out_of_range("cell outside the screen");
  return cells_[size_t(row) * columns_ + column];
}

std::string cell_grid::row_text(uint16_t row) const {
  std::string text;
  if (row >= rows_) return text;
  for (uint16_t column = 0; column < columns_; ++column) {
    const glyph g = cells_[size_t(row) * columns_ + column].character;
    if (g == wide_right_half) continue;
    if (is_unicode_glyph(g))
      append_utf8(text, glyph_code(g));
    else
      text += static_cast<char>(g);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
