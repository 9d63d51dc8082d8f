// The zu.ini shipped with the editor: it runs without an error line, every
// language it makes is picked for its files, and the keys the README lists
// do what it says.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "interpreter/bindings.h"
#include "interpreter/command_state.h"
#include "interpreter/command_table.h"
#include "interpreter/key_names.h"
#include "base/text_scan.h"
#include "entry/configuration.h"
#include "entry/entry_fixture.h"
#include "support/keys.h"
#include "interpreter/action.h"
#include "text/folded_file.h"
#include "text/buffer.h"
#include "text/node.h"
#include "commands/cursor_line.h"
#include "display/window.h"

namespace {

// Built from __FILE__: three parent_path() steps climb from
// tests/entry/shipped_configuration_test.cpp to tests/entry, tests and the root. Moving this
// source to another depth needs another number of steps.
std::string repository_file(const char* name) {
  return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / name)
      .string();
}

std::string shipped_configuration() { return repository_file("zu.ini"); }

class shipped_configuration_test : public entry_test {
protected:
  // The language "top" and a current buffer are made before the configuration runs, so its
  // commands find the editor with both in place. The assertions are fatal: when one fails, the
  // test framework skips the test body, and no test runs on a half-configured editor.
  void SetUp() override {
    entry_test::SetUp();
    language* top = make_language("top", "/*...", "*/", ".*\\.top", "_", 1, 0);
    ASSERT_NE(top, nullptr);
    ed().text.current_buffer = make_buffer("", -1, top);
    ASSERT_NE(ed().text.current_buffer, nullptr);
    // Checked on its own so that a missing zu.ini is told apart from one that runs with an error.
    ASSERT_TRUE(std::filesystem::exists(shipped_configuration()));
    // No key is scripted: a line reporting an error would throw here.
    ASSERT_NO_THROW(run_configuration_file(shipped_configuration()));
  }

  // Looks up a binding by its written keys, either one name ("F3") or two parted by a blank ("^K
  // ^B"). For k2, -2 means that no second key was written and -1 that its name is unknown. A
  // single key is searched with second code 0, the value that marks a one-key binding. Returns
  // null both for an unknown name, which also fails the test, and for a known key without a
  // binding, which is left to the caller to judge.
  const binding* bound(std::string_view keys) {
    std::string first, second;
    std::size_t position = read_word(keys, skip_blanks(keys, 0), first);
    read_word(keys, skip_blanks(keys, position), second);
    int k1 = find_key_by_name(first);
    int k2 = second.empty() ? -2 : find_key_by_name(second);
    EXPECT_GE(k1, 0) << keys;
    EXPECT_NE(k2, -1) << keys;
    if (k1 < 0 || k2 == -1) return nullptr;
    int index = find_binding(key_name_table[k1].code, k2 < 0 ? 0 : key_name_table[k2].code);
    // The result points into the live binding table, so it is good only as long as no binding is
    // added or removed.
    return index < 0 ? nullptr : &ed().command.bindings[std::size_t(index)];
  }
};

TEST_F(shipped_configuration_test, runs_without_an_error_and_leaves_the_editor_running) {
  // A message is recorded here when a key is read, so an empty list shows that the configuration
  // never stopped to wait for one.
  EXPECT_TRUE(screen->messages_at_keys.empty());
  EXPECT_EQ(ed().command.exit_requested, 0);
  EXPECT_EQ(ed().display.text_colour, 7);
  EXPECT_EQ(ed().display.marked_status_colour, 112);
}

struct sample_case {
  const char* file_name;
  const char* language;
  // Lets the test framework print the file name of a failing sample instead of the raw bytes of
  // the structure.
  friend std::ostream& operator<<(std::ostream& out, const sample_case& c) {
    return out << c.file_name;
  }
};

// A file of every type the shipped file names, with the language it gets.
const sample_case shipped_samples[] = {
    {"src/main.c", "c"},          {"include/list.h", "c"},
    {"site.css", "css"},          {"editor.cpp", "c++"},
    {"lib/x.hpp", "c++"},         {"a.cc", "c++"},
    {"Main.java", "java"},        {"Program.cs", "c#"},
    {"app.js", "js/ts"},          {"web/view.tsx", "js/ts"},
    {"types.ts", "js/ts"},        {"cmd/zu/main.go", "go"},
    {"src/lib.rs", "rust"},       {"App.kt", "kotlin/scala"},
    {"main.dart", "swift/dart"},  {"index.php", "php"},
    {"api.proto", "protobuf"},    {"setup.py", "python"},
    {"scripts/build.sh", "shell"}, {"home/.bashrc", "shell"},
    {"home/.profile", "shell"},   {".bash_profile", "shell"},
    {".bash_aliases", "shell"},   {"app.properties", "conf"},
    {"backup.timer", "ini"},      {"zu.socket", "ini"},
    {"Makefile", "make"},         {"src/GNUmakefile", "make"},
    {"rules.mk", "make"},         {"CMakeLists.txt", "cmake"},
    {"tests/CMakeLists.txt", "cmake"}, {"Find.cmake", "cmake"},
    {"tool.pl", "perl"},          {"Lib.pm", "perl"},
    {"app.rb", "ruby"},           {"Rakefile", "ruby"},
    {"plot.R", "r"},              {"sum.awk", "tcl/awk"},
    {".ci/config.yaml", "yaml"},  {"compose.yml", "yaml"},
    {"Cargo.toml", "toml"},       {"setup.cfg", "ini"},
    {"php.ini", "ini"},           {"zu.service", "ini"},
    {"etc/nginx.conf", "conf"},   {"my.cnf", "conf"},
    {".gitignore", "conf"},       {"Dockerfile", "dockerfile"},
    {"build/Containerfile.dev", "dockerfile"}, {"init.lua", "lua"},
    {"schema.sql", "sql"},        {"Main.hs", "haskell"},
    {"top.vhd", "ada/vhdl"},      {"init.el", "lisp"},
    {"core.lisp", "lisp"},        {"paper.tex", "tex"},
    {"refs.bib", "tex"},          {"src/app.erl", "erlang"},
    {"solver.f90", "fortran"},    {"old.f", "fortran"},
    {"plugin/x.vim", "vim"},      {".vimrc", "vim"},
    {"doc/zu.1.in", "roff"},      {"ls.1", "roff"},
    {"main.ml", "ocaml/pascal"},  {"unit.pas", "ocaml/pascal"},
    {"index.html", "html/xml"},   {"pom.xml", "html/xml"},
    {"README.md", "markdown"},    {"data.json", "text"},
    {"table.csv", "text"},        {"build.log", "text"},
    {"fix.patch", "text"},        {"outline.top", "top"},
};

// Joins the configured editor with a sample as parameter. SetUp runs again for each sample and
// each test, so a buffer or fold made for one file type cannot affect the next.
class shipped_language_test : public shipped_configuration_test,
                              public ::testing::WithParamInterface<sample_case> {};

// Several samples carry a directory, such as "src/GNUmakefile" beside "Makefile", so a pattern has
// to accept a name with and without a path in front.
TEST_P(shipped_language_test, is_deduced_for_a_sample_name) {
  language* found = deduce_language(GetParam().file_name);
  ASSERT_NE(found, nullptr) << GetParam().file_name;
  EXPECT_EQ(found->name, GetParam().language) << GetParam().file_name;
}

// A fold made in a file of the type is written inside the language's own
// comment and read back as the same fold; a type without comments takes no
// fold at all.
TEST_P(shipped_language_test, a_fold_is_written_and_read_back) {
  // The empty file gives the test a real path to write to and read from. The language is deduced
  // from the bare sample name, as in the test above, and not from this path.
  const std::string name = write_file(std::string("sample/") + GetParam().file_name, "");
  language* lang = deduce_language(GetParam().file_name);
  ASSERT_NE(lang, nullptr);
  buffer* b = make_buffer(name, -1, lang);
  ed().text.current_buffer = b;
  fold& top = *b->top_fold;
  // Stepping past each new node before the next insertion keeps the lines in the order of the
  // list.
  for (const char* line : {"before", "inside", "after"}) {
    insert_node(top, make_text_node(line));
    step_forward(top);
  }
  // Back to the first line and one step on: the cursor is now on "inside", the line the fold has
  // to enclose.
  b->line = uint64_t(int64_t(b->line) + rewind_fold(top));
  b->line = uint64_t(int64_t(b->line) + step_forward(top));
  // An empty comment start marks a type without comments, such as "text". It decides which of the
  // two outcomes below is expected.
  const bool folds = !lang->comment_start.empty();
  // Mark 1 is set on "inside" and mark 2 on "after". The line of mark 2 stays outside the block,
  // so the fold takes in "inside" alone. The line_up puts the cursor back inside the block before
  // block_fold runs.
  const bool made = run_action("block_mark_1 line_down block_mark_2 line_up block_fold \"part\" no 0");
  ASSERT_EQ(made, folds) << message();
  // Without a fold there is nothing to write, so the refusal message is the last thing to check
  // for such a type.
  if (!folds) {
    EXPECT_EQ(message(), "this language has no fold markers");
    return;
  }
  ASSERT_TRUE(write_buffer_file(*b, name, false));
  std::ifstream in(name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The three text lines plus the opening and the closing line of the fold.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "before");
  EXPECT_EQ(lines[1], lang->comment_start + "spart:0:" + lang->comment_end); // s: closed
  EXPECT_EQ(lines[2], "inside");
  EXPECT_EQ(lines[3], lang->comment_start + "e" + lang->comment_end);

  // A second, empty buffer takes the file, so what is checked next can only come from the written
  // lines and not from the fold still held by the first buffer.
  buffer* again = make_buffer(name, -1, lang);
  ASSERT_TRUE(read_buffer_file(*again, name));
  // The first node is "before", so the fold has to be the second one.
  const node* f = again->top_fold->first->next;
  ASSERT_TRUE(f && f->fold_record());
  EXPECT_EQ(f->fold_record()->tag(), "part");
  EXPECT_EQ(f->fold_record()->first->text(), "inside");
  // The five lines of the file and the end marker make 6; the lines inside the closed fold count
  // too.
  EXPECT_EQ(again->top_fold->line_count, 6);
}

// The last argument names each test after its sample. The test framework accepts only letters,
// digits and underscores there, so "src/main.c" becomes "src_main_c". The names must also be
// unique: two samples that differ only in punctuation, such as "a.b" and "a_b", would clash.
INSTANTIATE_TEST_SUITE_P(samples, shipped_language_test, ::testing::ValuesIn(shipped_samples),
                         [](const auto& info) {
                           std::string label;
                           // The cast to unsigned char is needed because std::isalnum is undefined
                           // for a negative char.
                           for (const char* c = info.param.file_name; *c; ++c)
                             label += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return label;
                         });

// A pattern too large for the expression compiler would match nothing,
// silently: every language the file makes is picked by one of the samples.
TEST_F(shipped_configuration_test, every_language_is_picked_for_some_file) {
  for (const auto& slot : ed().text.languages) {
    // The language table may have empty slots, which hold nothing to check.
    if (!slot) continue;
    bool picked = false;
    for (const sample_case& c : shipped_samples) picked = picked || c.language == slot->name;
    EXPECT_TRUE(picked) << slot->name << " has no sample";
  }
}

// The last two names contain a known name or ending, ".c" and "Makefile", with more text after it.
// They match nothing only if a pattern has to cover the name to its end.
TEST_F(shipped_configuration_test, names_that_are_not_source_files_match_nothing) {
  for (const char* name : {"notes.txt", "photo.jpeg", "archive.c.orig", "Makefile.bak"})
    EXPECT_EQ(deduce_language(name), nullptr) << name;
}

// A language's comment start includes the "..." that opens a fold line, so this table fixes the
// fold marker along with the comment sign. An empty end belongs to comments that run to the end of
// the line. "text" has neither and therefore no folds.
TEST_F(shipped_configuration_test, every_language_comment_is_a_comment_of_its_kind) {
  struct expected {
    const char* language;
    const char* start;
    const char* end;
  };
  // The backslashes belong to C++: the start for vim is a double quote and three dots, and the one
  // for roff is a dot, a backslash, a double quote and three dots.
  const expected table[] = {{"c", "/*...", "*/"},      {"css", "/*...", "*/"},
                            {"c++", "//...", ""},      {"go", "//...", ""},
                            {"python", "#...", ""},    {"make", "#...", ""},
                            {"yaml", "#...", ""},      {"ini", "#...", ""},
                            {"html/xml", "<!--...", "-->"}, {"markdown", "<!--...", "-->"},
                            {"lua", "--...", ""},      {"sql", "--...", ""},
                            {"haskell", "--...", ""},  {"lisp", ";...", ""},
                            {"tex", "%...", ""},       {"erlang", "%...", ""},
                            {"fortran", "!...", ""},   {"vim", "\"...", ""},
                            {"roff", ".\\\"...", ""},  {"ocaml/pascal", "(*...", "*)"},
                            {"text", "", ""}};
  for (const expected& e : table) {
    language* found = find_language(e.language);
    ASSERT_NE(found, nullptr) << e.language;
    EXPECT_EQ(found->comment_start, e.start) << e.language;
    EXPECT_EQ(found->comment_end, e.end) << e.language;
  }
  EXPECT_EQ(find_language("make")->tab_size, 0); // recipes need real tabs
  EXPECT_EQ(find_language("go")->tab_size, 0);
}

// Compares the whole action, arguments included, so a changed default such as "yes" to "no" fails
// here. The README test further down is looser and accepts a command without its arguments.
TEST_F(shipped_configuration_test, the_common_keys_are_bound_as_documented) {
  struct expected {
    const char* keys;
    const char* action;
  };
  // A "?" in an action is an argument the user is asked for when the key is pressed: after ^F the
  // text to find is typed. In the last row the alpha is written in UTF-8, while key_name_table
  // holds it as the single byte 0xE0; the lookup by name has to accept this spelling.
  const expected table[] = {{"Left", "character_left"},
                            {"Right", "character_right"},
                            {"Up", "line_up"},
                            {"Down", "line_down"},
                            {"Home", "line_start"},
                            {"End", "line_end"},
                            {"PgUp", "page_up"},
                            {"PgDn", "page_down"},
                            {"^Left", "word_left"},
                            {"^Right", "word_right"},
                            {"^Up", "page_scroll_down"}, // the view up: the text moves down
                            {"^Down", "page_scroll_up"},
                            {"^Home", "fold_start"},
                            {"^End", "fold_end"},
                            {"^H", "character_delete_left"},
                            {"Del", "character_delete_right"},
                            {"^M", "line_split"},
                            {"^I", "character_tab"},
                            {"Ins", "other_insert"},
                            {"F5", "fold_open yes"},
                            {"F6", "fold_open no"},
                            {"F7", "fold_in"},
                            {"F8", "fold_out"},
                            {"F9", "block_fold ? no 0"},
                            {"F10", "block_unfold"},
                            {"^K ^B", "block_mark_1"},
                            {"^K ^K", "block_mark_2"},
                            {"^K ^Y", "block_delete"},
                            {"^K ^C", "block_yank"},
                            {"^K ^V", "other_put"},
                            {"^U", "other_undelete"},
                            {"^K ^W", "block_write ? no"},
                            {"^K ^R", "block_read ?"},
                            {"^K ^F", "block_filter ?"},
                            {"^F", "search_for ? no no always never yes 1 no"},
                            {"F3", "search_again"},
                            {"^R", "search_replace ? ? no no always never yes 0 yes"},
                            {"^]", "search_bracket"},
                            {"^G", "line_goto ?"},
                            {"^T", "tag_line"},
                            {"F4", "tag_goto yes"},
                            {"^X ^E", "other_shell ?"},
                            {"^S", "buffer_write . no"},
                            {"^Q", "other_exit yes"},
                            {"^X ^A", "other_abort ?"},
                            {"αS", "search_for ? yes yes always never yes 1 no"}};
  for (const expected& e : table) {
    const binding* b = bound(e.keys);
    ASSERT_NE(b, nullptr) << e.keys;
    EXPECT_EQ(b->action, e.action) << e.keys;
  }
}

// Every command named in a binding is one of the command table: each action
// is scanned command by command, its arguments skipped by their types.
TEST_F(shipped_configuration_test, every_binding_names_only_real_commands) {
  for (const binding& b : ed().command.bindings) {
    std::string_view action = b.action;
    std::size_t position = skip_blanks(action, 0);
    // Each pass takes one command and its arguments and ends at the start of the next command. The
    // empty action of a prefix key has no pass at all.
    while (position < action.size()) {
      std::string name;
      position = read_word(action, position, name);
      const command_descriptor* command = find_command(name);
      ASSERT_NE(command, nullptr) << "\"" << name << "\" in \"" << b.action << "\"";
      // The argument count decides where the next command starts. In "fold_open yes" the word
      // "yes" is used up as an argument; with a count too low it would be looked up as a command
      // and fail the test.
      for (int j = 0; j < command->argument_count; ++j) {
        position = skip_blanks(action, position);
        // An action that ends before its last argument is caught here, before action[position] is
        // read.
        ASSERT_LT(position, action.size()) << b.action;
        // A quoted argument may contain blanks and has to be skipped as one piece; read_word would
        // end at the first blank. An empty result means that the string could not be read.
        if (action[position] == '"') {
          std::string ignored;
          auto after = read_quoted_string(action, position, ignored);
          ASSERT_TRUE(after.has_value()) << b.action;
          position = *after;
        } else {
          std::string ignored;
          position = read_word(action, position, ignored);
        }
      }
      position = skip_blanks(action, position);
    }
  }
}

// The key list that F1 shows names every bound key, as a user reads it: Alt-S
// for the alpha name, Enter, Tab and Backspace for ^M, ^I and ^H.
TEST_F(shipped_configuration_test, the_f1_key_list_names_every_bound_key) {
  std::ifstream list_file(repository_file("zu-keys.txt"));
  ASSERT_TRUE(list_file);
  std::stringstream contents;
  contents << list_file.rdbuf();
  const std::string list = contents.str();
  std::set<std::string> words;
  for (std::istringstream in(list); in;) {
    std::string word;
    // The read is tested again because the stream still counts as good after the last word when
    // blanks follow; without the test an empty word would be added.
    if (in >> word) words.insert(word);
  }
  auto readable = [](std::string_view view) {
    std::string name(view);
    if (name == "^M") return std::string("Enter");
    if (name == "^I") return std::string("Tab");
    if (name == "^H") return std::string("Backspace");
    // Only the first byte is replaced: the byte 0xE0 followed by "S" becomes "Alt-S".
    if (!name.empty() && name[0] == '\xe0') return "Alt-" + name.substr(1); // alpha
    return name;
  };
  for (const binding& b : ed().command.bindings) {
    if (b.action.empty()) continue; // a prefix key's own entry
    std::string first = readable(key_name_table[find_key_by_code(b.key)].name);
    if (b.second_key == 0) {
      EXPECT_TRUE(words.count(first)) << first << " is bound but not in zu-keys.txt";
    } else {
      // The second key keeps its name from the table and is not passed through readable, so the
      // pair for ^K and ^B is searched for as "^K ^B", with exactly one blank.
      std::string pair = first + " " + std::string(key_name_table[find_key_by_code(b.second_key)].name);
      EXPECT_NE(list.find(pair), std::string::npos) << pair << " is bound but not in zu-keys.txt";
    }
  }
}

// The key table of README.md: every key it names is bound to the command it
// gives (a command with its arguments, or one whose arguments follow), and
// every bound key is in it. Keys are written as a user reads them: "Shift-F3",
// "Ctrl-F4", "Alt-S", "Enter", "arrows" for the four of them.
TEST_F(shipped_configuration_test, the_readme_key_table_names_every_key_as_bound) {
  std::ifstream readme_file(repository_file("README.md"));
  ASSERT_TRUE(readme_file);
  std::vector<std::string> rows;
  bool in_table = false;
  for (std::string line; std::getline(readme_file, line);) {
    // Any second-level heading switches the flag, so the table ends at the next section. A "### "
    // heading does not start with "## " and leaves the flag alone.
    if (line.rfind("## ", 0) == 0) in_table = line == "## Default keys";
    // The heading row is left out by its first cell, and a rule row that starts with "|-" by the
    // missing blank after the bar.
    if (in_table && line.rfind("| ", 0) == 0 && line.rfind("| key |", 0) != 0) rows.push_back(line);
  }
  // Guards against a renamed section or a table in another layout, where the loop over the rows
  // would have little or nothing to check.
  ASSERT_GT(rows.size(), 40u);
  // Turns a README name into one that find_key_by_name knows: "Shift-F3" becomes "~F3", "Ctrl-F4"
  // becomes "^F4", and "Alt-S" becomes the UTF-8 alpha followed by "S". Other names, pairs like
  // "^K ^B" among them, pass unchanged.
  auto key_name = [](std::string name) {
    if (name == "Enter") return std::string("^M");
    if (name == "Tab") return std::string("^I");
    if (name == "Backspace") return std::string("^H");
    if (name.rfind("Shift-", 0) == 0) return "~" + name.substr(6);
    if (name.rfind("Ctrl-", 0) == 0) return "^" + name.substr(5);
    if (name.rfind("Alt-", 0) == 0) return "\xce\xb1" + name.substr(4);
    return name;
  };
  std::set<std::string> named;
  for (const std::string& row : rows) {
    std::vector<std::string> cells;
    // Starts behind the first bar and cuts at each " |". In "| F3 | again |" the first cut is at
    // 4, which gives " F3" and, without its leading blank, "F3"; the next cell starts at 6, behind
    // the bar.
    for (std::size_t at = 1; at < row.size();) {
      const std::size_t end = row.find(" |", at);
      if (end == std::string::npos) break;
      std::string cell = row.substr(at, end - at);
      cell.erase(0, cell.find_first_not_of(' '));
      cells.push_back(cell);
      at = end + 2;
    }
    // A " |" inside a cell would cut it in two and is caught by this count.
    ASSERT_EQ(cells.size(), 3u) << row;
    std::vector<std::string> keys;
    std::string rest = cells[0];
    // Both separators become line ends, so "A, B or C" can be read as three lines. A single blank
    // is no separator, which keeps the two keys of "^K ^B" together.
    for (const std::string separator : {" or ", ", "})
      for (std::size_t at; (at = rest.find(separator)) != std::string::npos;)
        rest.replace(at, separator.size(), "\n");
    // The stream holds its own copy of the text, so rest can be reused for the single names.
    for (std::istringstream in(rest); std::getline(in, rest);) {
      if (rest == "arrows") {
        for (const char* arrow : {"Left", "Right", "Up", "Down"}) keys.push_back(arrow);
      } else {
        keys.push_back(key_name(rest));
      }
    }
    std::vector<std::string> commands;
    // Collects what stands between each pair of backquotes and goes on behind the closing one;
    // other words in the cell are ignored.
    for (std::size_t at = 0; (at = cells[2].find('`', at)) != std::string::npos;) {
      const std::size_t end = cells[2].find('`', at + 1);
      commands.push_back(cells[2].substr(at + 1, end - at - 1));
      at = end + 1;
    }
    // A row may give no command, one for all its keys, or one for each key in the same order. With
    // any other number it would be unclear which command belongs to which key.
    ASSERT_TRUE(commands.empty() || commands.size() == 1 || commands.size() == keys.size()) << row;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      named.insert(keys[k]);
      const binding* b = bound(keys[k]);
      ASSERT_NE(b, nullptr) << keys[k] << " in README is not bound";
      // Without a command in the row, it is enough that the key is bound.
      if (commands.empty()) continue;
      const std::string& command = commands[commands.size() == 1 ? 0 : k];
      // The blank after the command makes the match end at a whole word: "fold_open" fits
      // "fold_open yes", but "block_mark" does not fit "block_mark_1".
      EXPECT_TRUE(b->action == command || b->action.rfind(command + " ", 0) == 0)
          << keys[k] << " is bound to \"" << b->action << "\", README says " << command;
    }
  }
  for (const binding& b : ed().command.bindings) {
    if (b.action.empty()) continue; // a prefix key's own entry
    std::string keys(key_name_table[find_key_by_code(b.key)].name);
    if (b.second_key) keys += " " + std::string(key_name_table[find_key_by_code(b.second_key)].name);
    std::string spelled = keys;
    // The key table starts an Alt name with the byte 0xE0, while named holds the UTF-8 alpha that
    // key_name wrote. Without this second spelling no Alt key would be found.
    if (!spelled.empty() && spelled[0] == '\xe0') spelled = "\xce\xb1" + spelled.substr(1);
    EXPECT_TRUE(named.count(keys) || named.count(spelled)) << keys << " is bound but not in README";
  }
}

} // namespace

namespace {

// The search and undelete keys of the shipped file, pressed as a user would.
class shipped_keys_test : public shipped_configuration_test {
protected:
  // Adds three lines to the configured editor and puts the cursor on the first. The buffer's line
  // number is set to 0 by hand to agree with the rewound fold, and the redraw comes last, when the
  // text and the position are final.
  void SetUp() override {
    shipped_configuration_test::SetUp();
    fold& f = current_fold();
    for (const char* line : {"one Foo (x)", "two", "three foo"}) {
      insert_node(f, make_text_node(line));
      step_forward(f);
    }
    rewind_fold(f);
    current_buffer().line = 0;
    full_redraw();
  }
  // Takes three kinds of entry: a single character is typed, "text:" types what follows its five
  // characters, and anything else is the name of a key. All of them are queued before run_keys, so
  // a prompt opened by ^F finds its answer waiting.
  void press(std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
      if (key.size() == 1 || key.starts_with("text:"))
        type_text(*screen, key.size() == 1 ? key : key.substr(5));
      else
        push_keys(*screen, {key});
    }
    run_keys(*screen);
  }
  std::string cursor_line() { return std::string(node_text(*current_fold().current)); }
  uint16_t column() { return current_fold().cursor_column; }
};

// One running session: each step starts from where the cursor was left by the one before, so the
// order of the presses matters.
TEST_F(shipped_keys_test, search_keys_find_replace_and_match_brackets) {
  press({"^F", "text:foo", "Enter"});
  EXPECT_EQ(cursor_line(), "one Foo (x)") << "^F ignores case";
  // "Foo" covers columns 4 to 6, and a forward search leaves the cursor behind the match.
  EXPECT_EQ(column(), 7);
  press({"F3"});
  EXPECT_EQ(cursor_line(), "three foo");
  press({"^N"});
  EXPECT_EQ(message(), "not found");
  // From the third line this finds the second, so the search runs upward, and it leaves the cursor
  // at the start of the match, column 0.
  press({"~F3", "text:two", "Enter"});
  EXPECT_EQ(cursor_line(), "two");
  EXPECT_EQ(column(), 0);
  // The search starts at the "t" of "two". The bare Enter accepts the first replacement, which
  // gives "tw0"; "n" and Enter refuse the next one, in "foo", and Esc ends the command at the last
  // "o".
  press({"^R", "text:o", "Enter", "text:0", "Enter", "Enter", "n", "Enter", "Esc"});
  EXPECT_EQ(std::string(current_fold().first->next->text()), "tw0");
  EXPECT_EQ(cursor_line(), "three foo") << "yes at the first o, no at the second, Esc at the third";
  EXPECT_EQ(message(), "aborted");
  // The pattern finds "(x" in columns 8 and 9 and leaves the cursor on 10. Two steps left put it
  // on the "(" in column 8, from where ^] has to jump to the ")" in column 10.
  press({"^Home", "αS", "text:\\([a-z]", "Enter", "Left", "Left", "^]"});
  EXPECT_EQ(cursor_line(), "one Foo (x)");
  EXPECT_EQ(column(), 10);
}

TEST_F(shipped_keys_test, undelete_keys_take_back_and_put_copies) {
  press({"^Y", "^Y", "^U", "^U"});
  EXPECT_EQ(cursor_line(), "one Foo (x)");
  // Three lines and the end marker: both deleted lines are back.
  EXPECT_EQ(current_fold().node_count, 4);
  press({"^D", "^V", "^V", "^K", "^Z"});
  EXPECT_EQ(current_fold().node_count, 7);
  // The squeeze has to come before the last ^U, which then shows that the stack of deleted lines
  // really was emptied.
  press({"^X", "^Z"});
  EXPECT_EQ(message(), "memory squeezed, deleted lines lost");
  press({"^U"});
  EXPECT_EQ(message(), "undeleted stack empty");
}

} // namespace
