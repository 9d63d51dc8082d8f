#include "text/marker_line.h"

namespace {

bool written_plain(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '_' || byte == ' ';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

void append_decimal(std::string& line, unsigned value) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) line += digits[--count];
}

// Reads the digits at position, as many as there are, keeping the value modulo
// 65536 (the caller narrows further when it needs to).
uint16_t read_digits(std::string_view text, std::size_t& position) {
  uint16_t value = 0;
  while (position < text.size() && is_digit(text[position])) {
    value = uint16_t(value * 10 + (text[position] - '0'));
    ++position;
  }
  return value;
}

} // namespace

void append_escaped_name(std::string& line, std::string_view name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (written_plain(byte)) {
      line += c;
    } else {
      line += '\\';
      append_decimal(line, byte);
      line += '\\';
    }
  }
  line += ':';
}

void decode_marker_fields(std::string_view after_letter, marker_fields& fields) {
  fields.name.clear();
  fields.indent = 0;
  std::size_t at = 0;
  bool name_ended = false; // a decoded NUL ends the name; the rest is decoded and dropped
  while (at < after_letter.size() && after_letter[at] != ':') {
    char byte = after_letter[at++];
    if (byte == '\\') {
      byte = char(uint8_t(read_digits(after_letter, at)));
      if (at < after_letter.size()) ++at; // the closing character, whatever it is
    }
    if (byte == '\0') name_ended = true;
    if (!name_ended) fields.name += byte;
  }
  if (at == after_letter.size()) return; // no indent field
  ++at;
  fields.indent = read_digits(after_letter, at);
}

void build_start_line(std::string& line, std::string_view comment_start, char letter,
                      std::string_view name, uint16_t absolute_indent,
                      std::string_view comment_end) {
  line.assign(comment_start);
  line += letter;
  append_escaped_name(line, name);
  append_decimal(line, absolute_indent);
  line += ':';
  line += comment_end;
}

void build_end_line(std::string& line, std::string_view comment_start,
                    std::string_view comment_end) {
  line.assign(comment_start);
  line += 'e';
  line += comment_end;
}
