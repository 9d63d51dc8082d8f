/*
 * Looks up a bracket class by name and returns a set that is built on first request and then kept
 * in static tables, one for bytes and one for code points. Byte sets test the ASCII codes, while
 * code-point sets scan the whole Unicode range through a UTF-8 locale. A once-flag per set makes
 * concurrent first callers wait for a single build. Callers share the sets and must not free them.
 */
#include "regex/regex_classes.h"

#include <locale.h>
#include <wctype.h>

#include <array>
#include <cctype>
#include <mutex>

namespace {

// The position of a name is the index ascii_member switches on, so the two orders must change
// together.
constexpr std::array<std::string_view, 7> class_names = {"alpha", "digit", "space", "upper",
                                                         "lower", "alnum", "punct"};

bool ascii_member(int index, int c) {
  switch (index) {
  case 0: return std::isalpha(c) != 0;
  case 1: return std::isdigit(c) != 0;
  case 2: return std::isspace(c) != 0;
  case 3: return std::isupper(c) != 0;
  case 4: return std::islower(c) != 0;
  case 5: return std::isalnum(c) != 0;
  default: return std::ispunct(c) != 0;
  }
}

locale_t utf8_locale() {
  // Made once and kept; a null result makes unicode_class fall back to ASCII.
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return locale;
}

char_set ascii_class(int index) {
  char_set set;
  for (int c = 0; c < 0x80; ++c)
    if (ascii_member(index, c)) char_set_add(set, char32_t(c));
  char_set_normalise(set);
  return set;
}

// Every code point the locale classifies so; ASCII alone without the locale.
char_set unicode_class(int index) {
  locale_t locale = utf8_locale();
  if (!locale) return ascii_class(index);
  const wctype_t type = wctype_l(std::string(class_names[size_t(index)]).c_str(), locale);
  char_set set;
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    if (!iswctype_l(wint_t(code), type, locale)) continue;
    // Codes arrive in rising order, so lengthening the last range keeps the set normal without a
    // sort: '0' adds 48 to 48, and '9' has stretched it to 57.
    if (!set.ranges.empty() && set.ranges.back().last + 1 == code)
      set.ranges.back().last = code;
    else
      char_set_add(set, code);
  }
  return set;
}

} // namespace

const char_set* regex_named_class(std::string_view name, bool characters) {
  int index = -1;
  for (size_t i = 0; i < class_names.size(); ++i)
    if (class_names[i] == name) index = int(i);
  if (index < 0) return nullptr;
  static std::array<char_set, class_names.size()> bytes, code_points;
  static std::array<std::once_flag, class_names.size()> bytes_made, code_points_made;
  if (!characters) {
    std::call_once(bytes_made[size_t(index)], [&] { bytes[size_t(index)] = ascii_class(index); });
    return &bytes[size_t(index)];
  }
  std::call_once(code_points_made[size_t(index)],
                 [&] { code_points[size_t(index)] = unicode_class(index); });
  return &code_points[size_t(index)];
}
