/*
 * Splits byte strings into characters and answers questions about their boundaries, width, case
 * and grouping into cells. Decoding rests on decode_sequence, which gives length 0 for malformed
 * input so that utf8_character_at can fall back to a single byte; the backward steps find a
 * candidate start and decode forward again to confirm it. Widths and folding come from one locale
 * object made on first use, with results kept in static tables. The cell group functions combine
 * decoding with widths and apply only when base() says the editor is in UTF-8 mode.
 */
#include "base/utf8.h"

#include <locale.h>
#include <wchar.h>

#include <wctype.h>

#include <algorithm>
#include <array>
#include <vector>

#include "base/base_state.h"

namespace {

// Continuation bytes have the top bits 10, the range 0x80 to 0xBF.
bool is_continuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// The well-formed sequence starting at the position, or nothing (length 0).
text_character decode_sequence(std::string_view text, std::size_t position) {
  // Nothing here checks the bounds, so the position must be below text.size() before the lead is
  // read.
  const auto byte = [&](std::size_t k) { return uint8_t(text[position + k]); };
  const uint8_t lead = byte(0);
  int length;
  char32_t code;
  char32_t least;
  // 0xC0 and 0xC1 are refused as leads because they could only spell values below 0x80; 0xF5 and
  // up would exceed U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  // Must come before the loop, which reads up to length - 1 bytes past the lead.
  if (text.size() - position < std::size_t(length)) return {};
  for (int k = 1; k < length; ++k) {
    if (!is_continuation(byte(k))) return {};
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    code = (code << 6) | (byte(k) & 0x3F);
  }
  // The lead alone does not rule these out: E0 80 80 gives 0, below the least of 0x800; ED A0 80
  // gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, uint8_t(length), true};
}

// A locale whose wcwidth knows Unicode, whatever the process's own locale is.
locale_t width_locale() {
  static locale_t locale = [] {
    locale_t found = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    // The empty name takes the locale from the environment. If this fails too the result is null,
    // and both users fall back to ASCII rules.
    if (!found) found = newlocale(LC_CTYPE_MASK, "", locale_t(0));
    return found;
  }();
  return locale;
}

int width_from_locale(char32_t code) {
  locale_t locale = width_locale();
  if (!locale) return code < 0x7F && code >= 0x20 ? 1 : -1;
  // wcwidth takes no locale argument, so the calling thread's locale is switched around the call
  // and must be put back afterwards.
  locale_t previous = uselocale(locale);
  int width = wcwidth(wchar_t(code));
  uselocale(previous);
  return width;
}

// A character's width is asked for several times a character drawn, and a
// switch of locale for each costs more than the rest of drawing it: the
// widths found lately are kept, each code point in one slot of its own.
int wide_character_width(char32_t code) {
  struct known_width {
    char32_t code;
    int width;
  };
  constexpr std::size_t slots = 1024;
  static std::array<known_width, slots> known = [] {
    std::array<known_width, slots> table;
    table.fill({char32_t(-1), 0}); // no code point is that large
    return table;
  }();
  // The XOR mixes the high bits into the slot number: 0x4E00 ^ 0x13 is 0x4E13, which modulo 1024
  // is slot 531. Code points that share a slot evict each other; the stored code is compared, so a
  // clash costs a new lookup and not a wrong width.
  known_width& slot = known[(code ^ (code >> 10)) % slots];
  if (slot.code != code) slot = {code, width_from_locale(code)};
  return slot.width;
}

// Folding through the upper-case form joins the forms a lower-case mapping
// alone keeps apart (final sigma, long s, the Kelvin sign). The Turkish dotted
// and dotless i have no simple folding and stay themselves.
char32_t fold_through_locale(char32_t code) {
  if (code == 0x130 || code == 0x131) return code;
  locale_t locale = width_locale();
  if (!locale) return code < 0x80 && code >= 'A' && code <= 'Z' ? code + 32 : code;
  // Long s, U+017F, goes up to 'S' and then down to 's', the same result as for 'S' and 's'
  // themselves.
  const wint_t upper = towupper_l(wint_t(code), locale);
  return char32_t(towlower_l(upper, locale));
}

// The folding of the Basic Multilingual Plane, made once on first use.
const std::vector<char16_t>& bmp_folding() {
  static const std::vector<char16_t> table = [] {
    std::vector<char16_t> folded(0x10000);
    for (char32_t code = 0; code < 0x10000; ++code) {
      const char32_t to = fold_through_locale(code);
      // Entries hold 16 bits, so a folding that lands above U+FFFF is dropped and the code point
      // stands for itself.
      folded[code] = char16_t(to < 0x10000 ? to : code);
    }
    return folded;
  }();
  return table;
}

} // namespace

// The table has 0x10000 entries, so an index must be below that. The storage is static and the
// caller does not free it.
const char16_t* bmp_fold_table() {
  return bmp_folding().data();
}

char32_t fold_case(char32_t code) {
  // ASCII is answered before the table is touched, so folding plain ASCII never causes it to be
  // built.
  if (code < 0x80) return code >= 'A' && code <= 'Z' ? code + 32 : code;
  if (code < 0x10000) return bmp_folding()[code];
  if (code > 0x10FFFF) return code;
  return fold_through_locale(code);
}

char32_t fold_character_case(const text_character& c) {
  if (c.decoded) return fold_case(c.code);
  // The code of an undecoded character is a raw byte. Passing a stray 0xC4 to fold_case would
  // treat it as the letter U+00C4 and change it.
  return c.code >= 'A' && c.code <= 'Z' ? c.code + 32 : c.code;
}

bool utf8_mode() {
  return base().utf8_mode;
}

text_character utf8_character_at(std::string_view text, std::size_t position) {
  if (position >= text.size()) return {};
  const uint8_t byte = uint8_t(text[position]);
  if (byte >= 0x80) {
    text_character sequence = decode_sequence(text, position);
    if (sequence.length) return sequence;
  }
  // ASCII also comes back with decoded false, so callers tell it from a stray byte by code < 0x80.
  // The length of 1 keeps loops over malformed text moving.
  return {byte, 1, false};
}

text_character character_at(std::string_view text, std::size_t position) {
  if (utf8_mode()) return utf8_character_at(text, position);
  if (position >= text.size()) return {};
  return {uint8_t(text[position]), 1, false};
}

std::size_t character_length(std::string_view text, std::size_t position) {
  return character_at(text, position).length;
}

// A well-formed sequence holds continuation bytes only after its lead, so the
// one that ends at the position, when there is one, starts on a boundary.
std::size_t utf8_previous_character_start(std::string_view text, std::size_t position) {
  if (position == 0) return 0;
  position = std::min(position, text.size());
  // Tries lengths 2 to 4, and the decoded length must match exactly. For E2 82 AC with position 3,
  // a start at 1 fails because 0x82 is no lead, then a start at 0 decodes to length 3 and is
  // returned.
  for (std::size_t back = 2; back <= 4 && back <= position; ++back) {
    if (!is_continuation(uint8_t(text[position - back + 1]))) break;
    const std::size_t start = position - back;
    if (decode_sequence(text, start).length == back) return start;
  }
  return position - 1;
}

std::size_t previous_character_start(std::string_view text, std::size_t position) {
  if (utf8_mode()) return utf8_previous_character_start(text, position);
  if (position == 0) return 0;
  return std::min(position, text.size()) - 1;
}

bool is_character_boundary(std::string_view text, std::size_t position) {
  // The start and the end of the text are boundaries; a position past the end is not.
  if (position == 0 || position >= text.size()) return position <= text.size();
  if (!utf8_mode() || !is_continuation(uint8_t(text[position]))) return true;
  for (std::size_t back = 1; back <= 3 && back <= position; ++back) {
    const std::size_t start = position - back;
    if (is_continuation(uint8_t(text[start]))) continue;
    // The nearest byte that is not a continuation decides. In E2 82 AC, position 2 is 2 bytes
    // after a sequence of length 3, so it is inside. A malformed sequence has length 0, which
    // makes the position a boundary.
    return decode_sequence(text, start).length <= back;
  }
  // No lead within reach: the continuation byte is a stray one and a character of its own.
  return true;
}

std::size_t boundary_at_or_before(std::string_view text, std::size_t limit) {
  if (limit >= text.size()) return text.size();
  while (limit > 0 && !is_character_boundary(text, limit)) --limit;
  // For "a" followed by E2 82 AC, a limit of 3 steps back to 1, leaving the three-byte character
  // out whole.
  return limit;
}

uint16_t character_columns(const text_character& c) {
  if (!c.decoded) return 1;
  return wide_character_width(c.code) == 2 ? 2 : 1;
}

bool is_printable_character(const text_character& c) {
  if (!c.decoded) return false;
  const int width = wide_character_width(c.code);
  return width == 1 || width == 2;
}

// Reverses decode_sequence: 0x20AC becomes E2 82 AC. The code is not checked, so the output is
// well formed only for a valid code point.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

namespace {
void append_escaped_byte(std::string& out, unsigned char byte) {
  static constexpr char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 15];
}
} // namespace

std::string escaped_for_terminal(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const text_character c = utf8_character_at(text, at);
    const bool control = c.code < 0x20 || (c.code >= 0x7F && c.code <= 0x9F);
    // Doubling the backslash keeps a literal \x1b in the text distinct from an escaped 0x1B byte.
    if (c.code == '\\') {
      out += "\\\\";
    } else if (control || (!c.decoded && c.code >= 0x80)) {
      // Every byte of the character is escaped, so U+0085 becomes \xc2\x85.
      for (std::size_t k = 0; k < c.length; ++k) append_escaped_byte(out, (unsigned char)text[at + k]);
    } else {
      out += text.substr(at, c.length);
    }
    at += c.length;
  }
  return out;
}

namespace {

constexpr char32_t zero_width_joiner = 0x200D;

bool is_group_base(const text_character& c) {
  if (c.decoded) return is_printable_character(c);
  return c.length == 1 && c.code > 0x20 && c.code < 0x7F;
}

} // namespace

bool is_zero_width_mark(const text_character& c) {
  // A width of -1, for what cannot be shown, does not count: only an exact 0 makes a mark.
  return c.decoded && wide_character_width(c.code) == 0;
}

std::size_t cell_group_length(std::string_view text, std::size_t position) {
  const text_character first = character_at(text, position);
  if (!utf8_mode() || !is_group_base(first)) return first.length;
  std::size_t at = position + first.length;
  bool joined = false; // the last character was a joiner: the next joins too
  while (at < text.size()) {
    const text_character c = character_at(text, at);
    // A base extends the group only directly after a joiner, while a mark always does. "e" with
    // U+0301 gives 1 + 2 = 3 bytes.
    if (!is_zero_width_mark(c) && !(joined && is_group_base(c))) break;
    joined = c.code == zero_width_joiner;
    at += c.length;
  }
  return at - position;
}

std::size_t previous_cell_group_start(std::string_view text, std::size_t position) {
  std::size_t start = previous_character_start(text, position);
  if (!utf8_mode()) return start;
  while (start > 0 && inside_cell_group(text, start)) start = previous_character_start(text, start);
  return start;
}

bool inside_cell_group(std::string_view text, std::size_t position) {
  if (!utf8_mode() || position == 0 || position >= text.size()) return false;
  // Looks only at the neighbouring characters, so it can say yes for a mark that has no base to
  // belong to.
  const auto joins_previous = [&](std::size_t at) {
    if (at == 0) return false;
    if (is_zero_width_mark(character_at(text, at))) return true;
    const text_character b = character_at(text, previous_character_start(text, at));
    return b.decoded && b.code == zero_width_joiner;
  };
  if (!joins_previous(position)) return false;
  std::size_t start = previous_character_start(text, position);
  while (joins_previous(start)) start = previous_character_start(text, start);
  // Measuring forward from the earliest candidate settles that case. After "e", U+0301 at position
  // 1 is inside, since 0 + 3 > 1; after a blank the group is 1 byte long, and the mark stands
  // alone.
  return start + cell_group_length(text, start) > position;
}
