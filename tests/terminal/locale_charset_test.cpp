// Whether the screen is drawn in UTF-8, from the user's locale settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "terminal/locale_charset.h"

namespace {

// Sets (or unsets, for null) a variable for one case and puts it back after.
class environment_variable {
public:
  environment_variable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~environment_variable() { set(old_ ? old_->c_str() : nullptr); }
  environment_variable(const environment_variable&) = delete;
  environment_variable& operator=(const environment_variable&) = delete;

private:
  void set(const char* value) {
    if (value)
      ::setenv(name_, value, 1);
    else
      ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

struct locale_case {
  const char* what;
  const char *all, *character_type, *lang; // LC_ALL, LC_CTYPE, LANG; null: unset
  bool utf8;
};

TEST(locale_charset, the_locale_in_force_decides_utf8) {
  // xx_YY is installed nowhere: its name alone tells what the terminal speaks.
  const locale_case cases[] = {
      {"installed UTF-8 locale", nullptr, nullptr, "C.UTF-8", true},
      {"UTF-8 locale not installed", nullptr, nullptr, "xx_YY.UTF-8", true},
      {"utf8 spelling not installed", nullptr, nullptr, "xx_YY.utf8", true},
      {"with a modifier", nullptr, nullptr, "xx_YY.UTF-8@euro", true},
      {"another character set", nullptr, nullptr, "xx_YY.ISO-8859-1", false},
      {"no character set in the name", nullptr, nullptr, "xx_YY", false},
      {"LC_ALL over LANG", "C", nullptr, "xx_YY.UTF-8", false},
      {"LC_CTYPE over LANG", nullptr, "xx_YY.UTF-8", "C", true},
      {"LC_ALL over LC_CTYPE", "xx_YY.UTF-8", "C", nullptr, true},
      {"empty settings are the C locale", "", "", "", false},
      {"nothing set", nullptr, nullptr, nullptr, false},
  };
  for (const locale_case& c : cases) {
    environment_variable all("LC_ALL", c.all);
    environment_variable character_type("LC_CTYPE", c.character_type);
    environment_variable lang("LANG", c.lang);
    EXPECT_EQ(locale_is_utf8(), c.utf8) << c.what;
  }
}

} // namespace
