#pragma once
// Compiles patterns for the regular-expression tests, keeping the last
// failure's code until the next failure.
#include <string>
#include <string_view>

#include "regex/regex.h"
#include "support/fresh_editor.h"

class regex_test : public fresh_editor {
protected:
  regex_ptr compile(std::string_view pattern, int forwards = 1) {
    return regex_ptr(regex_compile(pattern, forwards, error_));
  }
  uint16_t last_error() const { return error_; }
  void forget_last_error() { error_ = 0; }

private:
  uint16_t error_ = 0;
};

inline std::string reversed(std::string_view text) {
  return std::string(text.rbegin(), text.rend());
}

inline std::string all_codes() {
  std::string codes;
  for (int c = 0; c < 256; ++c) codes += static_cast<char>(c);
  return codes;
}
