/*
 * Draws through the editor's terminal calls but reads back from the memory screen, so a row drawn
 * as "row 3" returns as that text.
 */
#include "support/screen_fixture.h"

#include "terminal/terminal.h"

void screen_fixture::fill_rows(uint8_t attribute) {
  terminal_set_attribute(attribute);
  for (uint16_t row = 0; row < screen->rows; ++row) {
    terminal_move_row(row);
    terminal_put_string("row " + std::to_string(row));
  }
}

std::vector<std::string> screen_fixture::screen_rows() const {
  std::vector<std::string> rows;
  for (uint16_t row = 0; row < screen->rows; ++row) rows.push_back(screen->row_text(row));
  return rows;
}
