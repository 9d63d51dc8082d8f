#pragma once
// The in-memory screen: a grid of cells with a cursor and a queue of scripted
// keys, standing in for the real terminal in tests.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal.h"

struct screen_cell {
  uint8_t character = ' ';
  uint8_t attribute = 7;
};

class memory_screen : public terminal_platform {
public:
  explicit memory_screen(uint16_t rows = 25, uint16_t columns = 80);

  // terminal_platform
  int current_rows() override;
  bool set_mode(uint16_t rows) override;
  void take_over() override;
  void give_back() override;
  void put_cells(uint16_t row, uint16_t column, std::string_view bytes, uint8_t attribute) override;
  void clear_rectangle(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                       uint8_t attribute) override;
  void scroll_down(uint16_t top, uint16_t bottom, uint8_t attribute) override;
  void scroll_up(uint16_t top, uint16_t bottom, uint8_t attribute) override;
  void place_cursor(uint16_t row, uint16_t column) override;
  void set_cursor_shape(int shape) override;
  void beep() override;
  void flush() override;
  key_code read_key() override; // next scripted key; an empty queue is a test fault

  // For tests.
  void push_key(key_code code);
  void push_text(std::string_view characters); // each byte as a character key
  std::string row_text(uint16_t row) const;    // the row's characters, trailing blanks cut
  const screen_cell& cell(uint16_t row, uint16_t column) const;
  uint8_t attribute_at(uint16_t row, uint16_t column) const { return cell(row, column).attribute; }
  bool keys_left() const { return !keys_.empty(); }
  void reset_counts();

  uint16_t rows, columns;
  uint16_t largest_mode = 60; // set_mode accepts rows up to this
  uint16_t cursor_row = 0, cursor_column = 0;
  int cursor_shape = 0;
  bool taken_over = false;

  // Counts since the last reset_counts().
  int strings_written = 0;   // put_cells calls
  int lines_inserted = 0;
  int lines_deleted = 0;
  int beeps = 0;
  std::vector<bool> rows_touched; // rows written or cleared
  int rows_written() const;       // number of rows touched

private:
  std::vector<screen_cell> cells_;
  std::deque<key_code> keys_;
};

// Installs a fresh in-memory screen as the editor's platform and returns it.
memory_screen& use_memory_screen(uint16_t rows = 25, uint16_t columns = 80);
