#pragma once
// Compiles patterns for the regular-expression tests; every test starts from a
// fresh editor so regex_error carries nothing over.
#include <string>
#include <string_view>

#include "regex/regex.h"
#include "support/fresh_editor.h"

class regex_test : public fresh_editor {
protected:
  static regex_ptr compile(std::string_view pattern, int forwards = 1) {
    return regex_ptr(regex_compile(pattern, forwards, ed().regex.regex_error));
  }
  static uint16_t last_error() { return ed().regex.regex_error; }
};

inline std::string reversed(std::string_view text) {
  return std::string(text.rbegin(), text.rend());
}

inline std::string all_codes() {
  std::string codes;
  for (int c = 0; c < 256; ++c) codes += static_cast<char>(c);
  return codes;
}
