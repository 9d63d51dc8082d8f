#pragma once
// PC key codes of the keys that have no character, and of the character keys
// the editor treats specially. An extended key gives its scan code times 256.
#include <cstdint>

using key_code = uint16_t;

constexpr key_code key_backspace = 8;
constexpr key_code key_tab = 9;
constexpr key_code key_enter = 13;
constexpr key_code key_escape = 27;
constexpr key_code key_delete_character = 127; // DEL, Backspace on most terminals

constexpr key_code key_shift_tab = 0x0F00;
constexpr key_code key_ctrl_tab = 0x9400;
constexpr key_code key_alt_tab = 0xA500;

constexpr key_code key_up = 0x4800;
constexpr key_code key_down = 0x5000;
constexpr key_code key_left = 0x4B00;
constexpr key_code key_right = 0x4D00;
constexpr key_code key_pgup = 0x4900;
constexpr key_code key_pgdn = 0x5100;
constexpr key_code key_home = 0x4700;
constexpr key_code key_end = 0x4F00;
constexpr key_code key_ins = 0x5200;
constexpr key_code key_del = 0x5300;

constexpr key_code key_ctrl_up = 0x8D00;
constexpr key_code key_ctrl_down = 0x9100;
constexpr key_code key_ctrl_left = 0x7300;
constexpr key_code key_ctrl_right = 0x7400;
constexpr key_code key_ctrl_pgup = 0x8400;
constexpr key_code key_ctrl_pgdn = 0x7600;
constexpr key_code key_ctrl_home = 0x7700;
constexpr key_code key_ctrl_end = 0x7500;
constexpr key_code key_ctrl_ins = 0x9200;
constexpr key_code key_ctrl_del = 0x9300;

// The enhanced keyboard's Alt forms of the grey cursor keys.
constexpr key_code key_alt_up = 0x9800;
constexpr key_code key_alt_down = 0xA000;
constexpr key_code key_alt_left = 0x9B00;
constexpr key_code key_alt_right = 0x9D00;
constexpr key_code key_alt_pgup = 0x9900;
constexpr key_code key_alt_pgdn = 0xA100;
constexpr key_code key_alt_home = 0x9700;
constexpr key_code key_alt_end = 0x9F00;
constexpr key_code key_alt_ins = 0xA200;
constexpr key_code key_alt_del = 0xA300;

// Ctrl plus a letter (either case) or one of @ [ \ ] ^ _: the C0 code.
constexpr key_code key_ctrl(char c) {
  return static_cast<key_code>(c & 0x1F);
}

// F1 to F12 alone and with Shift, Ctrl and Alt; 0 for any other number.
constexpr key_code key_function(int n, key_code first_ten, key_code eleven) {
  if (n >= 1 && n <= 10) return static_cast<key_code>(first_ten + (n - 1) * 0x100);
  if (n == 11 || n == 12) return static_cast<key_code>(eleven + (n - 11) * 0x100);
  return 0;
}
constexpr key_code key_f(int n) {
  return key_function(n, 0x3B00, 0x8500);
}
constexpr key_code key_shift_f(int n) {
  return key_function(n, 0x5400, 0x8700);
}
constexpr key_code key_ctrl_f(int n) {
  return key_function(n, 0x5E00, 0x8900);
}
constexpr key_code key_alt_f(int n) {
  return key_function(n, 0x6800, 0x8B00);
}

// Alt plus a letter (either case), a digit, or one of - = [ ] ; ' ` \ , . /:
// the scan code of that key times 256; 0 for any other character.
constexpr key_code key_alt(char c) {
  constexpr uint8_t letter_scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                       0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                       0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (c >= 'a' && c <= 'z') return static_cast<key_code>(letter_scan[c - 'a'] << 8);
  if (c >= 'A' && c <= 'Z') return static_cast<key_code>(letter_scan[c - 'A'] << 8);
  if (c == '0') return 0x8100;
  if (c >= '1' && c <= '9') return static_cast<key_code>(0x7800 + (c - '1') * 0x100);
  switch (c) {
  case '-': return 0x8200;
  case '=': return 0x8300;
  case '[': return 0x1A00;
  case ']': return 0x1B00;
  case ';': return 0x2700;
  case '\'': return 0x2800;
  case '`': return 0x2900;
  case '\\': return 0x2B00;
  case ',': return 0x3300;
  case '.': return 0x3400;
  case '/': return 0x3500;
  default: return 0;
  }
}
