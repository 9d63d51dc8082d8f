#pragma once
// The in-memory screen: a grid of cells with a cursor and a queue of scripted
// keys, standing in for the real terminal in tests. What a test reads here is
// what a user would see, scrolling inside a region included.
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "terminal/cell_grid.h"
#include "terminal/output_model.h"
#include "base/key_codes.h"
#include "terminal/terminal.h"

// The look of the cursor the screen had before the editor set one.
constexpr int cursor_shape_found = -1;

// Thrown by read_key when a test's script of keys has run out.
struct out_of_scripted_keys : std::runtime_error {
  out_of_scripted_keys() : std::runtime_error("the test's scripted keys ran out") {}
};

class memory_screen : public terminal_platform {
public:
  explicit memory_screen(uint16_t rows = 25, uint16_t columns = 80);

  // terminal_platform
  int current_rows() override;
  int current_columns() override;
  bool set_mode(uint16_t rows, uint16_t columns) override;
  void take_over() override;
  void give_back() override;
  void put_cells(uint16_t row, uint16_t column, std::u32string_view glyphs,
                 uint8_t attribute) override;
  void put_bytes(uint16_t row, uint16_t column, std::string_view bytes,
                 uint8_t attribute) override;
  void put_bytes_to_end(uint16_t row, uint16_t column, std::string_view bytes,
                        uint8_t attribute) override;
  void clear_rectangle(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                       uint8_t attribute) override;
  void scroll_down(uint16_t top, uint16_t bottom, uint8_t attribute) override;
  void scroll_up(uint16_t top, uint16_t bottom, uint8_t attribute) override;
  void place_cursor(uint16_t row, uint16_t column) override;
  void set_cursor_shape(int shape) override;
  void beep() override;
  void flush() override;
  key_code read_key() override; // next scripted key; throws out_of_scripted_keys when none is left
  bool pasting() const override { return paste_active; }
  std::string typed_text() const override { return last_text_; }
  bool keys_waiting() override { return !keys_.empty(); }
  void show_too_small() override;

  // For tests.
  void push_key(key_code code);
  void push_keys(std::initializer_list<key_code> codes);
  void push_text(std::string_view characters); // each byte as a character key
  // Typed as a UTF-8 terminal sends it: a character of one byte as its key,
  // a longer one as key_text with its bytes (the editor's UTF-8 rules).
  void push_typed(std::string_view utf8_text);
  void push_key_text(std::string_view character); // key_text carrying these bytes
  // The terminal takes a new size after the keys pushed so far: the editor
  // hears of it when it reads the next key. The grid keeps what fits.
  void push_resize(uint16_t new_rows, uint16_t new_columns);
  std::string row_text(uint16_t row) const;    // the row's characters, trailing blanks cut
  const screen_cell& cell(uint16_t row, uint16_t column) const; // throws outside the screen
  uint8_t attribute_at(uint16_t row, uint16_t column) const { return cell(row, column).attribute; }
  bool keys_left() const { return !keys_.empty(); }
  void reset_counts();
  // From now on every flush also works out the bytes an xterm would be sent
  // for it, as the real terminal does, and counts them in bytes_sent.
  void count_bytes();

  uint16_t rows, columns;      // the size of the whole terminal
  uint16_t largest_mode = 0xFFFF; // set_mode accepts rows up to this and up to rows
  int modes_to_refuse = 0;     // set_mode refuses this many requests before the rule above
  uint16_t mode_rows = 0;      // rows of the last mode set, 0 before any
  uint16_t mode_columns = 0;
  uint16_t cursor_row = 0, cursor_column = 0;
  int cursor_shape = cursor_shape_found;
  bool taken_over = false;
  bool paste_active = false; // the keys read now count as pasted text

  // Counts since the last reset_counts().
  int strings_written = 0; // put_cells, put_bytes and put_bytes_to_end calls
  int lines_inserted = 0;
  int lines_deleted = 0;
  int beeps = 0;
  int flushes = 0;
  int take_overs = 0;
  int give_backs = 0;
  size_t bytes_sent = 0; // with count_bytes
  std::vector<bool> rows_touched; // rows written or cleared
  int rows_written() const;       // number of rows touched

private:
  void touch(uint16_t row);

  struct pending_size {
    size_t after_keys; // keys of the queue still to be read before it
    uint16_t rows, columns;
  };
  void take_pending_size();

  cell_grid grid_;
  std::unique_ptr<output_model> wire_; // with count_bytes: the terminal's side of the wire
  std::deque<key_code> keys_;
  std::deque<std::string> texts_; // the bytes of each key_text queued, in order
  std::string last_text_;
  std::deque<pending_size> sizes_;
};

// Installs the in-memory screen as the editor's platform. The editor's screen
// then has the screen's rows and columns, attribute 7 and the cursor at the
// top left, as a taken-over screen would, so drawing code can be tested
// without terminal_init.
void install_screen(std::unique_ptr<memory_screen> screen);
// A fresh in-memory screen of that terminal size, installed.
memory_screen& use_memory_screen(uint16_t rows = 25, uint16_t columns = 80);
