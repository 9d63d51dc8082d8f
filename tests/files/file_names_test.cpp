/*
 * Checks how file names are handled as text: normalised, quoted for a virtual fold, expanded,
 * resolved against a base, and given a backup name. Most cases are rows of a table, an input with
 * its expected result, and none of them makes a file. Quoting and expansion are a pair, since what
 * virtual_fold_name writes must come back through expand_environment. The expansion test also
 * depends on the process environment, which it sets before its rows run.
 */
#include "files/file_names.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Stands for "no result", which is not the same as an empty name: canonical_name turns "" into "",
// but refuses a name holding a NUL.
const std::optional<std::string> invalid = std::nullopt;

// A backslash becomes a slash, while dots, case and blanks stay. The row with a NUL gives its
// length, because a plain literal would end at the NUL.
TEST(file_names, canonical_name) {
  const struct {
    std::string_view name;
    std::optional<std::string> canonical;
  } cases[] = {
      {"Foo\\Bar.C", "Foo/Bar.C"}, // no case folding here
      {"/src/main.c", "/src/main.c"},
      {"../a/./b", "../a/./b"}, // not made absolute
      {"", ""},
      // Any byte but NUL is ordinary in a name here.
      {"my notes.txt", "my notes.txt"},
      {"a\tb", "a\tb"},
      {"a\x7f", "a\x7f"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"x[1]?*<>|=", "x[1]?*<>|="},
      {"stray\xe9" "byte", "stray\xe9" "byte"},
      {std::string_view("a\0b", 3), invalid},
      {"~!@#$%^&()_+{}:;'\",.-`", "~!@#$%^&()_+{}:;'\",.-`"},
  };
  for (const auto& c : cases) EXPECT_EQ(canonical_name(c.name), c.canonical) << c.name;
}

TEST(file_names, canonical_name_length_limit) {
  EXPECT_EQ(canonical_name(std::string(241, 'a')), std::string(241, 'a'));
  const std::string longest(max_file_name_length, 'a');
  EXPECT_EQ(canonical_name(longest), longest);
  // One byte past the limit is refused, not cut.
  EXPECT_EQ(canonical_name(longest + "a"), invalid);
}

// A name the editor puts in a virtual fold reads back as the same name.
TEST(file_names, virtual_fold_names_quote_a_blank) {
  const struct {
    std::string_view name, written;
  } cases[] = {
      {"a b.txt", "\"a b.txt\""},
      {"/dir with\tblanks/x", "\"/dir with\tblanks/x\""},
      {"plain.txt", "plain.txt"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(virtual_fold_name(c.name), c.written) << c.name;
    // Without the quotes the expansion would stop at the first blank, and "a b.txt" would read
    // back as "a".
    EXPECT_EQ(expand_environment(virtual_fold_name(c.name)), c.name) << c.name;
  }
}

TEST(file_names, expand_environment) {
  // The case of a name in parentheses does not matter: $(home) and $(HOME) both find this value.
  // An unset variable expands to nothing, so its row leaves just "/x.c".
  setenv("HOME", "/home/u", 1);
  unsetenv("ZU_UNSET_VARIABLE");
  // The value is ten bytes below the limit. After 9 characters it still fits, at one below the
  // limit; after 13 it would end three above, and is then left out whole, not cut.
  setenv("ZU_LONG", std::string(max_file_name_length - 10, 'v').c_str(), 1);
  const struct {
    std::string_view name;
    std::string expanded;
  } cases[] = {
      {"$(home)/x.c", "/home/u/x.c"},
      {"$(HOME)/x.c", "/home/u/x.c"},
      {"$(zu_unset_variable)/x.c", "/x.c"},
      {"$(home/x.c", "$(home/x.c"},
      {"a$(home/x y", "a$(home/x y"}, // unfinished: the rest, blanks included
      {"a.c b.c", "a.c"},
      {"a.c\tb.c", "a.c"},
      {"cost$5/x", "cost$5/x"},
      {"a$", "a$"},
      {"$(home)$(home)", "/home/u/home/u"},
      {"0123456789012$(zu_long)", "0123456789012"}, // the value would pass PATH_MAX
      {"012345678$(zu_long)", "012345678" + std::string(max_file_name_length - 10, 'v')},
      {"", ""},
      // A name in double quotes runs to the closing quote, blanks included;
      // one without a closing quote is read as before.
      {"\"a b.txt\"", "a b.txt"},
      {"\"$(home)/my notes\" the rest", "/home/u/my notes"},
      {"\"a\tb\"c", "a\tb"},
      {"\"\"", ""},
      {"\"open b.txt", "\"open"},
      {"x\"y z\"", "x\"y"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_environment(c.name), c.expanded) << c.name;
  EXPECT_EQ(expand_environment(std::string(300, 'a')), std::string(300, 'a'));
  // Plain text that is too long is cut at the limit, unlike the value of a variable.
  EXPECT_EQ(expand_environment(std::string(max_file_name_length + 5, 'a')),
            std::string(max_file_name_length, 'a'));
  unsetenv("ZU_LONG");
}

// The name replaces the part of base after its last slash, unless it starts with a slash or
// backslash and so stands alone. An empty name stays empty and does not become the directory, and
// ".." is kept as written.
TEST(file_names, resolve_file_name) {
  // "/d/" takes three bytes, so the first name resolves to exactly the limit and the second to one
  // byte more.
  const std::string fits(max_file_name_length - 3, 'a'), too_long(max_file_name_length - 2, 'a');
  const struct {
    std::string_view base, name;
    std::optional<std::string> resolved;
  } cases[] = {
      {"/src/main.c", "util.c", "/src/util.c"},
      {"/src/main.c", "..\\inc\\x.h", "/src/../inc/x.h"},
      {"/src/main.c", "\\inc\\x.h", "/inc/x.h"},
      {"/src/main.c", "/inc/x.h", "/inc/x.h"},
      {"/src/main.c", "", ""},
      {"/src/main.c", "bad name", "/src/bad name"},
      {"src/main.c", "util.c", "src/util.c"},
      {"main.c", "util.c", "util.c"},
      {"", "util.c", "util.c"},
      {"", "Util\\X.c", "Util/X.c"},
      {"/d/m.c", fits, "/d/" + fits},
      {"/d/m.c", too_long, invalid},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolve_file_name(c.base, c.name), c.resolved) << c.base << " + " << c.name;
}

// The dot is the last one in the last component, and one that starts it does not count:
// "/a.b/readme" and ".profile" have no extension. The backup goes by the ending alone, so ".bak"
// is refused though it has no extension, while "old.BAK" differs in case and gets another ".bak".
TEST(file_names, extension_and_backup_name) {
  const struct {
    std::string_view name;
    std::optional<std::size_t> dot;
    std::optional<std::string> backup;
  } cases[] = {
      {"/src/main.c", 9, "/src/main.c.bak"},
      {"/src/main.h", 9, "/src/main.h.bak"},
      {"/src/makefile", std::nullopt, "/src/makefile.bak"},
      {"/a.b/readme", std::nullopt, "/a.b/readme.bak"},
      {"/src/old.bak", 8, invalid},
      {"/src/main.c.bak", 11, invalid},
      {"/src/old.BAK", 8, "/src/old.BAK.bak"},
      {"/src/a.tar.gz", 10, "/src/a.tar.gz.bak"},
      {"notes.txt", 5, "notes.txt.bak"},
      {"/home/u/.profile", std::nullopt, "/home/u/.profile.bak"},
      {".bak", std::nullopt, invalid},
      {"trailing.", 8, "trailing..bak"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_extension(c.name), c.dot) << c.name;
    EXPECT_EQ(backup_name(c.name), c.backup) << c.name;
  }
}

} // namespace
