#include "text/marker_line.h"

#include "base/text_scan.h"

namespace {

bool written_plain(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '_' || byte == ' ';
}

// Reads the digits at position, as many as there are. An escape keeps its
// value modulo 256 (wrapping in 64 bits keeps that); an indent past the
// largest value stays at the largest.
uint64_t read_digits(std::string_view text, std::size_t& position, bool saturating) {
  uint64_t value = 0;
  for (; position < text.size() && is_decimal_digit(text[position]); ++position) {
    const uint64_t digit = uint64_t(text[position] - '0');
    if (saturating && value > (UINT64_MAX - digit) / 10)
      value = UINT64_MAX;
    else
      value = value * 10 + digit;
  }
  return value;
}

// The bytes that end a run of plain bytes in an escaped name: a table look
// per byte, rather than three compares.
struct name_stops {
  bool stops[256] = {};
  constexpr name_stops() {
    stops[uint8_t(':')] = stops[uint8_t('\\')] = stops[0] = true;
  }
};
constexpr name_stops name_stop_bytes;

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
    // The plain bytes up to the next escape, NUL or the end of the name, at once.
    std::size_t plain_end = at;
    while (plain_end < after_letter.size() &&
           !name_stop_bytes.stops[static_cast<unsigned char>(after_letter[plain_end])])
      ++plain_end;
    if (plain_end > at) {
      if (!name_ended) fields.name.append(after_letter.substr(at, plain_end - at));
      at = plain_end;
      continue;
    }
    char byte = after_letter[at++];
    if (byte == '\\') {
      byte = char(uint8_t(read_digits(after_letter, at, false)));
      if (at < after_letter.size()) ++at; // the closing character, whatever it is
    }
    if (byte == '\0') name_ended = true;
    if (!name_ended) fields.name += byte;
  }
  if (at == after_letter.size()) return; // no indent field
  ++at;
  fields.indent = read_digits(after_letter, at, true);
}

void build_start_line(std::string& line, std::string_view comment_start, char letter,
                      std::string_view name, uint64_t absolute_indent,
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
