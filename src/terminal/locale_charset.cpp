#include "terminal/locale_charset.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool is_utf8_codeset(std::string codeset) {
  std::string folded;
  for (char c : codeset)
    if (c != '-') folded += char(std::tolower(static_cast<unsigned char>(c)));
  return folded == "utf8";
}

// The name that decides LC_CTYPE: the first of LC_ALL, LC_CTYPE and LANG that
// is set and not empty.
const char* character_type_locale_name() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return nullptr;
}

// True when a locale name such as "en_US.UTF-8" or "C.utf8@euro" names UTF-8.
bool locale_name_is_utf8(const char* name) {
  if (!name) return false;
  const char* dot = std::strchr(name, '.');
  if (!dot) return false;
  std::string codeset(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  return is_utf8_codeset(codeset);
}

} // namespace

// A name that says UTF-8 decides without the locale being loaded (a few
// system calls and a mapping of its character tables, twice at start-up): an
// installed locale of that name is UTF-8, and one not installed is taken at
// its word. Any other name is looked up.
bool locale_is_utf8() {
  if (locale_name_is_utf8(character_type_locale_name())) return true;
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return locale_name_is_utf8(character_type_locale_name());
  const char* codeset = nl_langinfo_l(CODESET, locale);
  bool utf8 = codeset && is_utf8_codeset(codeset);
  freelocale(locale);
  return utf8;
}
