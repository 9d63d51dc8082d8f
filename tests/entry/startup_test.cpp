// Start-up: the built-in language and buffer, the list of files, which files
// are read, the current buffer afterwards, the banner and the main loop.
#include "entry/startup.h"

#include <ostream>
#include <string>
#include <vector>

#include "interpreter/command_state.h"
#include "entry/entry_fixture.h"
#include "files/file_names.h"
#include "text/buffer.h"
#include "text/node.h"

namespace {

// Control characters are numbered from ^A as 1, which makes ^Q 17. Only the key_bind line written
// in SetUp gives it a meaning here.
constexpr uint16_t ctrl_q = 17;

class startup_test : public entry_test {
protected:
  // The base class comes first because directory is used at once. With XDG_CONFIG_HOME pointing
  // below it, start-up reads the zu.ini written by configure and not that of the user running the
  // tests.
  void SetUp() override {
    entry_test::SetUp();
    xdg = std::make_unique<scoped_environment>("XDG_CONFIG_HOME", (directory / "config").string());
    configure("key_bind \"^Q\" \"other_abort yes\"\n");
  }
  // Undone in the reverse order of SetUp: the environment is given up while the fixture below
  // still stands.
  void TearDown() override {
    xdg.reset();
    entry_test::TearDown();
  }

  void configure(const std::string& text) { write_file("config/zu/zu.ini", text); }
  std::string file(const std::string& name, const std::string& contents = "") {
    return write_file(name, contents);
  }
  std::string missing(const std::string& name) { return (directory / name).string(); }

  // Runs start-up with the words after the executable, leaving with ^Q.
  int start(std::vector<std::string> names, bool read_all, bool press_quit = true) {
    // Queued before the call, since start_editor returns only after the main loop has ended. Keys
    // a test has pushed earlier are read first, so a report that waits for a key takes its own and
    // leaves ^Q to the main loop.
    if (press_quit) screen->push_key(ctrl_q);
    words = {"zu"};
    for (auto& name : names) words.push_back(name);
    pointers.clear();
    // Pointers are taken only when words is complete, because a growing vector may move its
    // strings. Both vectors are members, so the argument text also outlives the call.
    for (auto& word : words) pointers.push_back(word.data());
    return start_editor(int(pointers.size()), pointers.data(), read_all ? 1 : 0);
  }

  // Found by its number 0 and not as the current buffer, because a single opened file becomes
  // current in its place.
  buffer& top_buffer() {
    buffer* b = find_buffer_by_number(0);
    EXPECT_NE(b, nullptr);
    return *b;
  }
  // The file names of the top buffer's virtual-fold lines, in order.
  std::vector<std::string> listed_files() {
    std::vector<std::string> names;
    // The end marker closes the list and is not a file. Any other node has to be a virtual fold,
    // the kind of line that names a file.
    for (node* n = top_buffer().top_fold->first; n && !n->is(node_kind::end_marker); n = n->next) {
      EXPECT_TRUE(n->is(node_kind::virtual_fold));
      EXPECT_EQ(n->virtual_record()->indent, 0);
      EXPECT_EQ(n->virtual_record()->open, 1);
      names.emplace_back(n->virtual_record()->file_name());
    }
    return names;
  }
  std::string first_line(const buffer& b) { return std::string(b.top_fold->first->text()); }
  // True only if the banner was still on show when the first key was read; a report or a "new
  // file" message before that key takes the front place.
  bool banner_shown_at_first_key() {
    return !screen->messages_at_keys.empty() &&
           screen->messages_at_keys.front().rfind("Zuvo Editor for ", 0) == 0;
  }

  // Held by pointer because the value depends on directory, which is known only once SetUp runs.
  std::unique_ptr<scoped_environment> xdg;
  std::vector<std::string> words;
  std::vector<char*> pointers;
};

TEST_F(startup_test, no_files_leave_the_top_buffer_empty_and_current) {
  ASSERT_EQ(start({}, false), 1);
  buffer& top = top_buffer();
  EXPECT_EQ(&current_buffer(), &top);
  EXPECT_EQ(top.file_name, "");
  EXPECT_EQ(top.parent_number, -1);
  // An empty fold still has its end marker, hence 1.
  EXPECT_EQ(top.top_fold->node_count, 1);
  ASSERT_NE(top.lang, nullptr);
  EXPECT_EQ(top.lang->name, "top");
  EXPECT_EQ(top.lang->comment_start, "/*...");
  EXPECT_EQ(top.lang->comment_end, "*/");
  EXPECT_EQ(top.lang->match, ".*\\.top");
  EXPECT_EQ(top.lang->word_separators, "_");
  EXPECT_EQ(top.lang->autoindent, 1);
  EXPECT_EQ(top.lang->tab_size, 0);
  EXPECT_TRUE(banner_shown_at_first_key());
  EXPECT_NE(screen->messages_at_keys.front().find("release"), std::string::npos);
  EXPECT_EQ(ed().command.exit_requested, 1);
  // The 1 comes from "other_abort yes" on ^Q. A run that ends with other_exit leaves 0, as a later
  // test shows.
  EXPECT_EQ(ed().command.exit_code, 1);
}

TEST_F(startup_test, one_file_is_read_into_its_own_current_buffer) {
  std::string name = file("one.c", "hello\n");
  ASSERT_EQ(start({name}, false), 1);
  EXPECT_EQ(listed_files(), std::vector<std::string>{name});
  buffer& b = current_buffer();
  EXPECT_EQ(b.file_name, name);
  EXPECT_EQ(first_line(b), "hello");
  EXPECT_EQ(b.modified, 0);
  // The opened file names the top buffer as its parent, while the top buffer itself has -1 for
  // none.
  EXPECT_EQ(b.parent_number, int16_t(top_buffer().number));
  EXPECT_TRUE(banner_shown_at_first_key());
}

// A long line is read whole, and the banner is shown as for any file.
TEST_F(startup_test, a_file_with_a_long_line_reads_it_whole) {
  std::string name = file("long.c", std::string(300, 'x') + "\n");
  ASSERT_EQ(start({name}, false), 1);
  EXPECT_EQ(first_line(current_buffer()), std::string(300, 'x'));
  EXPECT_TRUE(banner_shown_at_first_key());
}

TEST_F(startup_test, two_files_without_l_are_listed_and_not_read) {
  std::string a = file("a.txt", "a\n"), b = file("b.txt", "b\n");
  ASSERT_EQ(start({a, b}, false), 1);
  EXPECT_EQ(listed_files(), (std::vector<std::string>{a, b}));
  // Only the top buffer exists: the files are lines in it and nothing more.
  EXPECT_EQ(ed().text.buffer_count, 1);
  buffer& top = top_buffer();
  EXPECT_EQ(&current_buffer(), &top);
  EXPECT_EQ(top.top_fold->current, top.top_fold->first); // on the first file's line
  EXPECT_EQ(top.top_fold->cursor_index, 0);
  EXPECT_EQ(top.line, 0);
}

TEST_F(startup_test, two_files_with_l_are_both_read_and_top_stays_current) {
  std::string a = file("a.txt", "a\n"), b = file("b.txt", "b\n");
  ASSERT_EQ(start({a, b}, true), 1);
  // The top buffer and one for each file. With more than one file opened none of them is
  // preferred, so the top buffer stays current.
  EXPECT_EQ(ed().text.buffer_count, 3);
  EXPECT_EQ(&current_buffer(), &top_buffer());
  ASSERT_NE(find_buffer_by_name(a), nullptr);
  ASSERT_NE(find_buffer_by_name(b), nullptr);
  EXPECT_EQ(first_line(*find_buffer_by_name(a)), "a");
  EXPECT_EQ(first_line(*find_buffer_by_name(b)), "b");
}

TEST_F(startup_test, a_refused_name_is_reported_after_a_key_and_skipped) {
  std::string good = file("good.txt", "g\n");
  // One character above the limit, the shortest name that has to be refused.
  const std::string too_long(max_file_name_length + 1, 'n');
  // The only key ahead of ^Q. The empty name must therefore be passed over without waiting, or it
  // would use up ^Q and leave the main loop without a key.
  screen->push_key(' '); // for "bad filename "
  ASSERT_EQ(start({good, too_long, ""}, true), 1);
  ASSERT_GE(screen->messages_at_keys.size(), 2u);
  // "bad filename " has 13 characters, so 16 take in the first three of the name.
  EXPECT_EQ(screen->messages_at_keys[0].substr(0, 16), "bad filename nnn");
  EXPECT_EQ(listed_files(), std::vector<std::string>{good});
  EXPECT_EQ(ed().text.buffer_count, 2);
  EXPECT_EQ(current_buffer().file_name, good); // the only file opened
}

TEST_F(startup_test, names_with_blanks_accents_and_wildcards_are_ordinary) {
  // The blank after \xa9 also ends the hexadecimal escape; a letter from a to f or a digit there
  // would be read as part of it.
  std::string name = file("my caf\xc3\xa9 [1]=?*.txt", "inside\n");
  ASSERT_EQ(start({name}, false), 1);
  EXPECT_EQ(current_buffer().file_name, name);
  EXPECT_EQ(first_line(current_buffer()), "inside");
}

// A listed name with a blank is quoted, so that entering its line opens that
// file and not the part before the blank.
TEST_F(startup_test, listed_names_with_a_blank_are_quoted) {
  std::string spaced = file("a b.txt", "a b\n"), plain = file("c.txt", "c\n");
  ASSERT_EQ(start({spaced, plain}, false), 1);
  EXPECT_EQ(listed_files(), (std::vector<std::string>{"\"" + spaced + "\"", plain}));
  // Expanding the listed text takes the quotes off again and gives back the name as it was passed
  // in.
  EXPECT_EQ(expand_environment(listed_files()[0]), spaced);
}

TEST_F(startup_test, a_missing_file_is_a_new_file_without_a_key_wait) {
  std::string name = missing("absent.txt");
  ASSERT_EQ(start({name}, false), 1);
  ASSERT_GE(screen->messages_at_keys.size(), 1u);
  EXPECT_EQ(screen->messages_at_keys[0], "new file"); // in the banner's place
  buffer& b = current_buffer();
  EXPECT_EQ(b.file_name, name);
  EXPECT_EQ(b.top_fold->node_count, 1);
  EXPECT_EQ(b.modified, 0);
}

TEST_F(startup_test, a_file_that_cannot_be_read_is_said_so_after_a_key) {
  // A directory exists but cannot be read as a file, which sets this case apart from the missing
  // file above.
  std::filesystem::create_directory(directory / "folder");
  const std::string name = (directory / "folder").string();
  screen->push_key(' '); // for "cannot read "
  ASSERT_EQ(start({name}, false), 1);
  ASSERT_GE(screen->messages_at_keys.size(), 2u);
  EXPECT_EQ(screen->messages_at_keys[0], "cannot read " + name);
  EXPECT_TRUE(screen->messages_at_keys[1].rfind("Zuvo Editor for ", 0) == 0);
}

TEST_F(startup_test, a_corrupt_file_keeps_what_was_read) {
  std::string name = file("broken.c", "kept\n/*...Stitle:0:*/\ninside\n");
  screen->push_key(' ');
  ASSERT_EQ(start({name}, false), 1);
  EXPECT_EQ(screen->messages_at_keys[0], "fold structure of file corrupt at line 2");
  buffer& b = current_buffer();
  EXPECT_EQ(b.file_name, name);
  EXPECT_EQ(first_line(b), "kept");
  EXPECT_EQ(b.modified, 0);
}

struct language_case {
  const char* label;
  const char* configuration;
  const char* file_name;
  const char* language;
  friend std::ostream& operator<<(std::ostream& out, const language_case& c) {
    return out << c.label;
  }
};

class startup_language_test : public startup_test,
                              public ::testing::WithParamInterface<language_case> {};

TEST_P(startup_language_test, file_read_at_start_gets_a_valid_language) {
  // Writes the whole file anew, so the ^Q line has to be repeated or the run could not be ended.
  configure(std::string("key_bind \"^Q\" \"other_abort yes\"\n") + GetParam().configuration);
  std::string name = file(GetParam().file_name, "x\n");
  ASSERT_EQ(start({name}, false), 1);
  ASSERT_NE(current_buffer().lang, nullptr);
  EXPECT_EQ(current_buffer().lang->name, GetParam().language);
}

// The cases cover the choice in order: a matching pattern, then a language named "top", then the
// built-in one under whatever name it has. In "deduced" the four backslashes reach the file as
// two, and reading the quoted string leaves one, so the pattern is ".*\.txt".
INSTANTIATE_TEST_SUITE_P(
    cases, startup_language_test,
    ::testing::Values(language_case{"top_file", "", "notes.top", "top"},
                      language_case{"unmatched_gets_top", "", "notes.txt", "top"},
                      language_case{"deduced",
                                    "language_create \"text\" \"\" \"\" \".*\\\\.txt\" no 8 \"\"\n",
                                    "notes.txt", "text"},
                      language_case{"top_renamed_gives_the_built_in",
                                    "language_rename \"top\" \"renamed\"\n", "notes.txt",
                                    "renamed"},
                      language_case{"another_top_is_found_by_name",
                                    "language_rename \"top\" \"old\"\n"
                                    "language_create \"top\" \"#\" \"\" \"\" no 4 \"\"\n",
                                    "notes.txt", "top"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(startup_test, exit_in_the_configuration_still_reads_the_files) {
  // No ^Q is bound or queued here: the request to exit is already set when the main loop is
  // reached.
  configure("other_exit yes\n");
  std::string a = file("a.txt", "a\n"), b = file("b.txt", "b\n");
  ASSERT_EQ(start({a, b}, true, false), 1);
  EXPECT_EQ(ed().text.buffer_count, 3);
  EXPECT_EQ(ed().command.exit_code, 0);
  EXPECT_TRUE(screen->messages_at_keys.empty()); // the main loop read no key
  // The banner is looked for on the screen itself, since without a key read no message was
  // recorded.
  EXPECT_EQ(screen->row_text(2).rfind("Zuvo Editor for ", 0), 0u);
}

// Fifty files once filled the buffer table and failed start-up.
TEST_F(startup_test, reading_every_file_works_for_any_number_of_files) {
  std::vector<std::string> names;
  for (int k = 0; k < 60; ++k)
    names.push_back(file("f" + std::to_string(k), "line " + std::to_string(k) + "\n"));
  ASSERT_EQ(start(names, true), 1);
  // The 60 files and the top buffer.
  EXPECT_EQ(ed().text.buffer_count, 61u);
  for (int k = 0; k < 60; ++k) {
    buffer* b = find_buffer_by_name(names[k]);
    ASSERT_NE(b, nullptr) << k;
    EXPECT_EQ(first_line(*b), "line " + std::to_string(k)) << k;
  }
}

TEST_F(startup_test, a_missing_configuration_is_reported_and_the_editor_runs) {
  // The file written by SetUp has to go first, because a directory cannot be created under a name
  // that is taken by a file.
  std::filesystem::remove(directory / "config" / "zu" / "zu.ini");
  std::filesystem::create_directories(directory / "config" / "zu" /
                                      "zu.ini"); // unreadable as a file
  screen->push_keys({' ', 27, 27});              // the report, then Esc Esc at the menu
  // Without a configuration ^Q is not bound, so nothing can end the main loop. The run stops by
  // the exception thrown when the queued keys are used up, which also proves that the editor was
  // still reading keys.
  EXPECT_THROW(start({}, false, false), out_of_scripted_keys);
  ASSERT_GE(screen->messages_at_keys.size(), 2u);
  EXPECT_EQ(screen->messages_at_keys[0], "cannot open configuration file, press a key ...");
  EXPECT_TRUE(screen->messages_at_keys[1].rfind("Zuvo Editor for ", 0) == 0);
  EXPECT_EQ(screen->messages_at_keys.back(), "aborted");
}

} // namespace
