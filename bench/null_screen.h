#pragma once
// A screen that shows nothing, for the benchmarks that run whole commands: the
// messages and redraws cost what building them costs, without a terminal.
#include <string_view>

#include "terminal/terminal.h"

class null_screen : public terminal_platform {
public:
  int current_rows() override { return 25; }
  int current_columns() override { return 80; }
  bool set_mode(uint16_t, uint16_t) override { return true; }
  void show_too_small() override {}
  void take_over() override {}
  void give_back() override {}
  void put_cells(uint16_t, uint16_t, std::u32string_view, uint8_t) override {}
  void put_bytes(uint16_t, uint16_t, std::string_view, uint8_t) override {}
  void put_bytes_to_end(uint16_t, uint16_t, std::string_view, uint8_t) override {}
  void clear_rectangle(uint16_t, uint16_t, uint16_t, uint16_t, uint8_t) override {}
  void scroll_down(uint16_t, uint16_t, uint8_t) override {}
  void scroll_up(uint16_t, uint16_t, uint8_t) override {}
  void place_cursor(uint16_t, uint16_t) override {}
  void set_cursor_shape(int) override {}
  void beep() override {}
  void flush() override {}
  key_code read_key() override { return 13; }
};
