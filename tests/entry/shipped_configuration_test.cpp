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
#include "interpreter/text_scan.h"
#include "entry/configuration.h"
#include "entry/entry_fixture.h"
#include "support/keys.h"
#include "text/buffer.h"
#include "text/node.h"
#include "commands/cursor_line.h"
#include "display/window.h"

namespace {

std::string repository_file(const char* name) {
  return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / name)
      .string();
}

std::string shipped_configuration() { return repository_file("zu.ini"); }

class shipped_configuration_test : public entry_test {
protected:
  void SetUp() override {
    entry_test::SetUp();
    language* top = make_language("top", "/*...", "*/", ".*\\.top", "_", 1, 0);
    ASSERT_NE(top, nullptr);
    ed().text.current_buffer = make_buffer("", -1, top);
    ASSERT_NE(ed().text.current_buffer, nullptr);
    ASSERT_TRUE(std::filesystem::exists(shipped_configuration()));
    // No key is scripted: a line reporting an error would throw here.
    ASSERT_NO_THROW(run_configuration_file(shipped_configuration()));
  }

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
    return index < 0 ? nullptr : &ed().command.bindings[std::size_t(index)];
  }
};

TEST_F(shipped_configuration_test, runs_without_an_error_and_leaves_the_editor_running) {
  EXPECT_TRUE(screen->messages_at_keys.empty());
  EXPECT_EQ(ed().command.exit_requested, 0);
  EXPECT_EQ(ed().display.text_colour, 7);
  EXPECT_EQ(ed().display.marked_status_colour, 112);
}

struct sample_case {
  const char* file_name;
  const char* language;
  friend std::ostream& operator<<(std::ostream& out, const sample_case& c) {
    return out << c.file_name;
  }
};

class shipped_language_test : public shipped_configuration_test,
                              public ::testing::WithParamInterface<sample_case> {};

TEST_P(shipped_language_test, is_deduced_for_a_sample_name) {
  language* found = deduce_language(GetParam().file_name);
  ASSERT_NE(found, nullptr) << GetParam().file_name;
  EXPECT_EQ(found->name, GetParam().language) << GetParam().file_name;
}

INSTANTIATE_TEST_SUITE_P(
    samples, shipped_language_test,
    ::testing::Values(sample_case{"src/main.c", "c"}, sample_case{"include/list.h", "c"},
                      sample_case{"editor.cpp", "c++"}, sample_case{"lib/x.hpp", "c++"},
                      sample_case{"a.cc", "c++"}, sample_case{"Main.java", "java/c#"},
                      sample_case{"Program.cs", "java/c#"}, sample_case{"app.js", "js/ts"},
                      sample_case{"web/view.tsx", "js/ts"}, sample_case{"types.ts", "js/ts"},
                      sample_case{"cmd/zu/main.go", "go"}, sample_case{"src/lib.rs", "rust"},
                      sample_case{"setup.py", "python"}, sample_case{"scripts/build.sh", "shell"},
                      sample_case{"Makefile", "make"}, sample_case{"src/GNUmakefile", "make"},
                      sample_case{"rules.mk", "make"}, sample_case{"CMakeLists.txt", "cmake"},
                      sample_case{"tests/CMakeLists.txt", "cmake"},
                      sample_case{"Find.cmake", "cmake"}, sample_case{"tool.pl", "perl"},
                      sample_case{"Lib.pm", "perl"}, sample_case{"app.rb", "ruby"},
                      sample_case{"Rakefile", "ruby"}, sample_case{".ci/config.yaml", "yaml/toml"},
                      sample_case{"compose.yml", "yaml/toml"},
                      sample_case{"Cargo.toml", "yaml/toml"}, sample_case{"index.html", "html/xml"},
                      sample_case{"pom.xml", "html/xml"}, sample_case{"README.md", "markdown"},
                      sample_case{"schema.sql", "sql/lua"}, sample_case{"init.lua", "sql/lua"},
                      sample_case{"Main.hs", "haskell"}, sample_case{"init.el", "lisp"},
                      sample_case{"core.lisp", "lisp"}, sample_case{"outline.top", "top"}),
    [](const auto& info) {
      std::string label;
      for (const char* c = info.param.file_name; *c; ++c)
        label += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return label;
    });

TEST_F(shipped_configuration_test, names_that_are_not_source_files_match_nothing) {
  for (const char* name : {"notes.txt", "photo.jpeg", "archive.c.orig", "Makefile.bak"})
    EXPECT_EQ(deduce_language(name), nullptr) << name;
}

TEST_F(shipped_configuration_test, every_language_comment_is_a_comment_of_its_kind) {
  struct expected {
    const char* language;
    const char* start;
    const char* end;
  };
  const expected table[] = {{"c", "/*...", "*/"},
                            {"c++", "//...", ""},
                            {"go", "//...", ""},
                            {"python", "#...", ""},
                            {"make", "#...", ""},
                            {"html/xml", "<!--...", "-->"},
                            {"markdown", "<!--...", "-->"},
                            {"sql/lua", "--...", ""},
                            {"text", "", ""},
                            {"haskell", "--...", ""},
                            {"lisp", ";...", ""}};
  for (const expected& e : table) {
    language* found = find_language(e.language);
    ASSERT_NE(found, nullptr) << e.language;
    EXPECT_EQ(found->comment_start, e.start) << e.language;
    EXPECT_EQ(found->comment_end, e.end) << e.language;
  }
  EXPECT_EQ(find_language("make")->tab_size, 0); // recipes need real tabs
  EXPECT_EQ(find_language("go")->tab_size, 0);
}

TEST_F(shipped_configuration_test, the_common_keys_are_bound_as_documented) {
  struct expected {
    const char* keys;
    const char* action;
  };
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
    while (position < action.size()) {
      std::string name;
      position = read_word(action, position, name);
      const command_descriptor* command = find_command(name);
      ASSERT_NE(command, nullptr) << "\"" << name << "\" in \"" << b.action << "\"";
      for (int j = 0; j < command->argument_count; ++j) {
        position = skip_blanks(action, position);
        ASSERT_LT(position, action.size()) << b.action;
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
    if (in >> word) words.insert(word);
  }
  auto readable = [](std::string_view view) {
    std::string name(view);
    if (name == "^M") return std::string("Enter");
    if (name == "^I") return std::string("Tab");
    if (name == "^H") return std::string("Backspace");
    if (!name.empty() && name[0] == '\xe0') return "Alt-" + name.substr(1); // alpha
    return name;
  };
  for (const binding& b : ed().command.bindings) {
    if (b.action.empty()) continue; // a prefix key's own entry
    std::string first = readable(key_name_table[find_key_by_code(b.key)].name);
    if (b.second_key == 0) {
      EXPECT_TRUE(words.count(first)) << first << " is bound but not in zu-keys.txt";
    } else {
      std::string pair = first + " " + std::string(key_name_table[find_key_by_code(b.second_key)].name);
      EXPECT_NE(list.find(pair), std::string::npos) << pair << " is bound but not in zu-keys.txt";
    }
  }
}

} // namespace

namespace {

// The search and undelete keys of the shipped file, pressed as a user would.
class shipped_keys_test : public shipped_configuration_test {
protected:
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

TEST_F(shipped_keys_test, search_keys_find_replace_and_match_brackets) {
  press({"^F", "text:foo", "Enter"});
  EXPECT_EQ(cursor_line(), "one Foo (x)") << "^F ignores case";
  EXPECT_EQ(column(), 7);
  press({"F3"});
  EXPECT_EQ(cursor_line(), "three foo");
  press({"^N"});
  EXPECT_EQ(message(), "not found");
  press({"~F3", "text:two", "Enter"});
  EXPECT_EQ(cursor_line(), "two");
  EXPECT_EQ(column(), 0);
  press({"^R", "text:o", "Enter", "text:0", "Enter", "Enter", "n", "Enter", "Esc"});
  EXPECT_EQ(std::string(current_fold().first->next->text()), "tw0");
  EXPECT_EQ(cursor_line(), "three foo") << "yes at the first o, no at the second, Esc at the third";
  EXPECT_EQ(message(), "aborted");
  press({"^Home", "αS", "text:\\([a-z]", "Enter", "Left", "Left", "^]"});
  EXPECT_EQ(cursor_line(), "one Foo (x)");
  EXPECT_EQ(column(), 10);
}

TEST_F(shipped_keys_test, undelete_keys_take_back_and_put_copies) {
  press({"^Y", "^Y", "^U", "^U"});
  EXPECT_EQ(cursor_line(), "one Foo (x)");
  EXPECT_EQ(current_fold().node_count, 4);
  press({"^D", "^V", "^V", "^K", "^Z"});
  EXPECT_EQ(current_fold().node_count, 7);
  press({"^X", "^Z"});
  EXPECT_EQ(message(), "memory squeezed, deleted lines lost");
  press({"^U"});
  EXPECT_EQ(message(), "undeleted stack empty");
}

} // namespace
