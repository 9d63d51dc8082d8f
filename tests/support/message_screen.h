#pragma once
// An in-memory screen that remembers what the message line said each time a
// key was waited for, so a test sees every prompt and message in the order the
// user did.
#include <string>
#include <string_view>
#include <vector>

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
