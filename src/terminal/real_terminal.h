#pragma once
// The terminal the editor runs in, as the platform of the terminal handler.
#include <termios.h>

#include <memory>
#include <string>

#include "terminal/output_model.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal.h"

class real_terminal : public terminal_platform {
public:
  real_terminal();                            // the controlling terminal, opened when first needed
  real_terminal(int input_fd, int output_fd); // descriptors that stay the caller's
  ~real_terminal() override;                  // gives the terminal back if still taken
  real_terminal(const real_terminal&) = delete;
  real_terminal& operator=(const real_terminal&) = delete;

  int current_rows() override;
  int current_columns() override;
  bool set_mode(uint16_t rows, uint16_t columns) override;
  void take_over() override;
  void give_back() override;
  bool give_back_discards_screen() const override { return !caps_.leave_alternate.empty(); }
  void put_cells(uint16_t row, uint16_t column, std::u32string_view glyphs,
                 uint8_t attribute) override;
  void put_bytes(uint16_t row, uint16_t column, std::string_view bytes,
                 uint8_t attribute) override {
    model_.put_bytes(row, column, bytes, attribute);
  }
  void put_bytes_to_end(uint16_t row, uint16_t column, std::string_view bytes,
                        uint8_t attribute) override {
    model_.put_bytes_to_end(row, column, bytes, attribute);
  }
  void clear_rectangle(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                       uint8_t attribute) override;
  void scroll_down(uint16_t top, uint16_t bottom, uint8_t attribute) override;
  void scroll_up(uint16_t top, uint16_t bottom, uint8_t attribute) override;
  void place_cursor(uint16_t row, uint16_t column) override;
  void set_cursor_shape(int shape) override;
  void beep() override;
  void flush() override;
  void flush_rows(uint16_t top, uint16_t bottom) override;
  key_code read_key() override;
  bool pasting() const override { return keys_ && keys_->pasting(); }
  std::string failure_reason() const override { return failure_; }
  std::string typed_text() const override { return keys_ ? keys_->typed_text() : std::string(); }
  bool keys_waiting() override { return keys_ ? keys_->keys_waiting() : input_ready(); }
  void show_too_small() override;
  void forget_shown() override;

private:
  struct capabilities {
    std::string scroll_region, enter_alternate, leave_alternate, cursor_hidden, cursor_normal,
        cursor_style, cursor_style_reset, bell, attributes_off, clear_all, keypad_on, keypad_off;
  };

  bool probe();
  void enter_raw_mode();
  void send_take_over_bytes();
  void send_pending_clear();
  bool input_ready() const;
  void start_key_decoder();
  void handle_job_control();
  void read_device_size();
  void note_too_small();
  std::string restore_bytes() const;
  void emit(std::string_view bytes) { output_ += bytes; }
  void send_cursor_shape();
  void reset_region();
  void write_all(std::string_view bytes);

  int input_fd_ = -1, output_fd_ = -1;
  bool owns_descriptor_ = false;
  bool probed_ = false, usable_ = false, utf8_ = false, taken_over_ = false;
  bool xterm_compatible_ = false; // terminfo's XT: "meta sends escape" is switched on
  capabilities caps_;
  std::string failure_; // why the terminal cannot be used
  uint16_t device_rows_ = 0, device_columns_ = 0;
  struct termios saved_termios_ = {};
  bool termios_saved_ = false;
  output_model model_; // what the terminal shows and what it is to show
  std::string output_;
  int bells_ = 0;
  bool too_small_ = false; // the terminal shows only that it is too small
  // The screen taken is cleared with the first full update, in the colour its
  // last cell wants then, so that the first screen needs no second clear.
  bool clear_pending_ = false;
  int sent_shape_ = -2, wanted_shape_ = 0;
  std::unique_ptr<key_decoder> keys_;
};
