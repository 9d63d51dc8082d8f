#pragma once
// An in-memory screen that remembers what the message line said each time a
// key was waited for, so a test sees every prompt and message in the order the
// user did; and a fixture that draws on one.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/fresh_editor.h"
#include "support/memory_screen.h"

class message_screen : public memory_screen {
public:
  static constexpr uint16_t message_row = 2;

  using memory_screen::memory_screen;
  key_code read_key() override {
    messages_at_keys.push_back(row_text(message_row));
    return memory_screen::read_key();
  }
  // True when the message line began with the text at some key wait.
  bool was_asked(std::string_view question) const {
    for (const std::string& row : messages_at_keys)
      if (row.starts_with(question)) return true;
    return false;
  }

  std::vector<std::string> messages_at_keys;
};

// A fresh message screen of that terminal size, installed (see install_screen).
inline message_screen& use_message_screen(uint16_t rows = 25, uint16_t columns = 80) {
  auto screen = std::make_unique<message_screen>(rows, columns);
  message_screen& installed = *screen;
  install_screen(std::move(screen));
  return installed;
}

// A fresh editor drawing on a message screen of 25 rows by 80 columns.
class message_screen_fixture : public fresh_editor {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    screen = &use_message_screen(25, 80);
  }
  // What the message line (row 2) shows.
  std::string message() const { return screen->row_text(message_screen::message_row); }

  message_screen* screen = nullptr;
};
