/*
 * Turns key names and typed text into the bytes a terminal program reads. xterm_keys walks a
 * script, copies plain characters as they are and passes each name found in angle brackets to
 * xterm_key. That tries a few fixed names first, then strips at most one modifier mark, looks the
 * rest up in function_keys and last tries a single character. The order matters: ^H must be caught
 * early as 7F, since the control rule further down would make it 08.
 */
#include "e2e/xterm_keys.h"

#include <stdexcept>

namespace {

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4).
enum modifier { plain = 1, shift = 2, alt = 3, control = 5 };

struct function_key {
  std::string_view name;
  std::string_view prefix, suffix; // modified form: CSI prefix ";" m suffix
  std::string_view unmodified;
};

// clang-format off
constexpr function_key function_keys[] = {
    {"F1", "1", "P", "\x1bOP"},     {"F2", "1", "Q", "\x1bOQ"},
    {"F3", "1", "R", "\x1bOR"},     {"F4", "1", "S", "\x1bOS"},
    {"F5", "15", "~", "\x1b[15~"},  {"F6", "17", "~", "\x1b[17~"},
    {"F7", "18", "~", "\x1b[18~"},  {"F8", "19", "~", "\x1b[19~"},
    {"F9", "20", "~", "\x1b[20~"},  {"F10", "21", "~", "\x1b[21~"},
    {"F11", "23", "~", "\x1b[23~"}, {"F12", "24", "~", "\x1b[24~"},
    {"Up", "1", "A", "\x1b[A"},     {"Down", "1", "B", "\x1b[B"},
    {"Right", "1", "C", "\x1b[C"},  {"Left", "1", "D", "\x1b[D"},
    {"Home", "1", "H", "\x1b[H"},   {"End", "1", "F", "\x1b[F"},
    {"PgUp", "5", "~", "\x1b[5~"},  {"PgDn", "6", "~", "\x1b[6~"},
    {"Ins", "2", "~", "\x1b[2~"},   {"Del", "3", "~", "\x1b[3~"},
};
// clang-format on

std::string modified(const function_key& key, modifier m) {
  if (m == plain) return std::string(key.unmodified);
  // m is at most 5, so one digit is enough: ~F3 gives ESC [1;2R and ^PgDn gives ESC [6;5~.
  return "\x1b[" + std::string(key.prefix) + ";" + char('0' + m) + std::string(key.suffix);
}

} // namespace

std::string xterm_key(std::string_view name) {
  if (name == "Esc") return "\x1b";
  if (name == "Enter" || name == "^M") return "\r";
  if (name == "Tab" || name == "^I") return "\t";
  if (name == "Backspace" || name == "^H") return "\x7f";
  if (name == "~Tab") return "\x1b[Z";

  modifier m = plain;
  std::string_view rest = name;
  if (rest.size() > 1 && rest[0] == '~') {
    m = shift;
    rest.remove_prefix(1);
  } else if (rest.size() > 1 && rest[0] == '^') {
    m = control;
    rest.remove_prefix(1);
  } else if (rest.starts_with("\xce\xb1") || rest.starts_with("\xe0")) {
    m = alt;
    // Alpha is two bytes in UTF-8 but one in the other spelling, so the cut must match or the
    // letter behind it is lost.
    rest.remove_prefix(rest[0] == '\xe0' ? 1 : 2);
  }
  for (const function_key& key : function_keys)
    if (rest == key.name) return modified(key, m);
  if (rest.size() == 1) {
    char c = rest[0];
    // K is 75 and @ is 64, so ^K becomes byte 11; the range ends at _, byte 31.
    if (m == control && c >= 'A' && c <= '_') return std::string(1, char(c - '@'));
    if (m == alt && c >= 'A' && c <= 'Z') return std::string("\x1b") + char(c - 'A' + 'a');
    if (m == alt && ((c >= '0' && c <= '9') || c == '-' || c == '=')) return std::string("\x1b") + c;
  }
  throw std::invalid_argument("no xterm key named " + std::string(name));
}

std::string xterm_keys(std::string_view script) {
  std::string bytes;
  std::size_t at = 0;
  while (at < script.size()) {
    // Searching from at + 2 demands at least one character in the brackets; a "<" that is never
    // closed is typed as text.
    std::size_t close = script[at] == '<' ? script.find('>', at + 2) : std::string_view::npos;
    if (close == std::string_view::npos) {
      bytes += script[at++];
      continue;
    }
    std::string_view names = script.substr(at + 1, close - at - 1);
    std::size_t start = 0;
    while (start <= names.size()) {
      std::size_t blank = names.find(' ', start);
      std::size_t stop = blank == std::string_view::npos ? names.size() : blank;
      // Repeated, leading or trailing blanks give empty pieces, which are skipped because
      // xterm_key would throw on them.
      if (stop > start) bytes += xterm_key(names.substr(start, stop - start));
      start = stop + 1;
    }
    at = close + 1;
  }
  return bytes;
}
