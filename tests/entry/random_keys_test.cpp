// The whole editor, started as a user starts it with the shipped zu.ini and a
// few files, driven through long runs of random keys. After every key the
// trees, the line numbers, the cursor and the screen must still be sound.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/command_state.h"
#include "interpreter/command_table.h"
#include "base/editor_error.h"
#include "interpreter/key_names.h"
#include "interpreter/main_loop.h"
#include "commands/cursor_line.h"
#include "display/display_state.h"
#include "display/window.h"
#include "entry/editor_state.h"
#include "entry/entry_fixture.h"
#include "entry/startup.h"
#include "support/fresh_editor.h"
#include "support/keys.h"
#include "support/scratch_directory.h"
#include "support/tree_text.h"
#include "support/memory_screen.h"
#include "text/buffer.h"
#include "interpreter/handlers.h"
#include "text/history.h"
#include "text/node.h"
#include "text/tree_checks.h"

namespace {

constexpr uint16_t esc = 27, enter = 13, backspace = 8;

// Past this many answers inside one key every question gets Esc; past the
// hard limit the key is taken to hang in a question that never ends.
constexpr int answers_before_escape = 40;
constexpr int answers_hard_limit = 400;

std::string repository_file(const char* name) {
  return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / name)
      .string();
}

// A C file with open and closed folds nested three deep and an empty one.
constexpr std::string_view c_file = "#include <stdio.h>\n"
                                    "/*...Sfunctions:0:*/\n"
                                    "static int add(int a, int b) {\n"
                                    "/*...sbody:4:*/\n"
                                    "    return a + b; /* (sum) */\n"
                                    "/*...e*/\n"
                                    "}\n"
                                    "/*...sdeep:0:*/\n"
                                    "/*...Sinner one:2:*/\n"
                                    "  int x;\n"
                                    "/*...sinner two:4:*/\n"
                                    "    int y[3] = {1, 2, 3};\n"
                                    "/*...e*/\n"
                                    "/*...e*/\n"
                                    "/*...e*/\n"
                                    "/*...e*/\n"
                                    "/*...sempty:0:*/\n"
                                    "/*...e*/\n"
                                    "int main(void) {\n"
                                    "\tprintf(\"hello\\n\");\n"
                                    "\treturn add(1, 2);\n"
                                    "}\n";

// Virtual folds naming the other files, a missing one and this file itself.
constexpr std::string_view top_file = "the project\n"
                                      "/*...Vmain.c:0:*/\n"
                                      "/*...vnotes.txt:2:*/\n"
                                      "/*...Sgroup:0:*/\n"
                                      "/*...Vmissing.c:4:*/\n"
                                      "/*...Vindex.top:0:*/\n"
                                      "/*...Vlong.c:0:*/\n"
                                      "/*...e*/\n"
                                      "end of list\n";

constexpr std::string_view text_file =
    "Plain notes with (brackets) and [more] {of them}.\n"
    "main.c:3: error: something went wrong\n"
    "\tA tabbed line\twith tabs inside\n"
    "A long line that runs well past the eightieth column of the screen so that the "
    "window has to scroll sideways to show its end, and then some more words.\n"
    "\n"
    "caf\xC3\xA9 \xCE\xB1\xCE\xB2 \xE4\xB8\xAD\xE6\x96\x87 \xE2\x86\x92 e\xCC\x81 \xC3( \xE9 "
    "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD"
    "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD"
    "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD"
    "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD"
    "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD end\n"
    "last line\n";

// Enough lines for pages of every height, with folds large and small.
std::string long_c_file() {
  std::string text;
  for (int k = 0; k < 120; ++k)
    text += "int value_" + std::to_string(k) + " = " + std::to_string(k) + ";\n";
  text += "/*...sbig:2:*/\n";
  for (int k = 0; k < 200; ++k) {
    if (k % 40 == 0) text += "/*...Spart " + std::to_string(k) + ":4:*/\n";
    text += "  line " + std::to_string(k) + "\t(x)\n";
    if (k % 40 == 39) text += "/*...e*/\n";
  }
  text += "/*...e*/\n";
  for (int k = 0; k < 60; ++k) text += "tail " + std::to_string(k) + "\n";
  return text;
}

// Keys come from a script of gestures; a question asked when the script has
// run dry gets a random answer.
class random_key_screen : public memory_screen {
public:
  random_key_screen(uint16_t rows, std::mt19937& random) : memory_screen(rows), random_(random) {}

  key_code read_key() override {
    if (keys_left()) return remember(memory_screen::read_key());
    ++answers_in_key;
    if (answers_in_key > answers_hard_limit) throw std::runtime_error("a question never ended");
    return remember(answers_in_key > answers_before_escape ? esc : random_answer());
  }

  int answers_in_key = 0;
  std::deque<key_code> recent; // the last keys read, for failure messages

private:
  key_code remember(key_code key) {
    recent.push_back(key);
    if (recent.size() > 24) recent.pop_front();
    return key;
  }
  key_code random_answer() {
    static constexpr std::string_view characters = "yn01239abcxyz .*/";
    switch (random_() % 10) {
    case 0:
    case 1:
    case 2: return enter;
    case 3: return esc;
    case 4: return random_() % 2 ? 'y' : 'n';
    case 5: return backspace;
    case 6: return key_code_of(random_() % 2 ? "Right" : "Left");
    default: return key_code(uint8_t(characters[random_() % characters.size()]));
    }
  }
  std::mt19937& random_;
};

std::string key_name(key_code key) {
  if (key == esc) return "Esc";
  if (key >= 32 && key <= 126) return std::string("'") + char(key) + "'";
  int index = find_key_by_code(key);
  if (index >= 0) return std::string(key_name_table[index].name);
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", unsigned(key));
  return text;
}

// The commands the menu may run: none that ends the editor, runs an external
// command or changes the keys.
bool menu_may_run(std::string_view command) {
  for (std::string_view refused :
       {"other_shell", "other_exit", "other_abort", "block_filter", "other_shell_capture"})
    if (command == refused) return false;
  return !command.starts_with("key_");
}

struct menu_group_items {
  std::string_view group;
  std::vector<std::string_view> commands; // in menu order, the refused ones included
};

std::vector<menu_group_items> menu_groups() {
  std::vector<menu_group_items> groups;
  for (std::string_view group : {"character", "string", "word", "line", "page", "search", "tag",
                                 "fold", "block", "buffer", "language", "key", "other"}) {
    menu_group_items g{group, {}};
    for (const command_descriptor& command : command_table) {
      std::string_view name = command.name;
      if (name.size() > group.size() && name.starts_with(group) && name[group.size()] == '_')
        g.commands.push_back(name);
    }
    groups.push_back(g);
  }
  return groups;
}

class gesture_maker {
public:
  explicit gesture_maker(std::mt19937& random) : random_(random), groups_(menu_groups()) {}

  std::vector<key_code> next() {
    std::vector<key_code> keys;
    int roll = pick(100);
    if (roll < 22)
      keys.push_back(named(movement_keys));
    else if (roll < 30)
      for (key_code key = named(movement_keys), k = key_code(pick(30) + 2); k > 0; --k)
        keys.push_back(key);
    else if (roll < 48)
      keys.push_back(named(editing_keys));
    else if (roll < 62)
      type_characters(keys);
    else if (roll < 66)
      keys.push_back(named(fold_keys));
    else if (roll < 70)
      to_a_fold_line(keys);
    else if (roll < 76)
      block_gesture(keys);
    else if (roll < 80)
      goto_line(keys);
    else if (roll < 83)
      search_gesture(keys);
    else if (roll < 86)
      file_gesture(keys);
    else if (roll < 88)
      fold_block(keys);
    else if (roll < 93)
      menu_gesture(keys);
    else
      keys.push_back(named(other_keys));
    return keys;
  }

private:
  using names = std::vector<std::string_view>;

  int pick(int n) { return int(random_() % unsigned(n)); }
  key_code named(const names& list) {
    return key_code_of(list[std::size_t(pick(int(list.size())))]);
  }
  void push_name(std::vector<key_code>& keys, std::string_view name) {
    keys.push_back(key_code_of(name));
  }
  void push_text(std::vector<key_code>& keys, std::string_view text) {
    for (char c : text) keys.push_back(key_code(uint8_t(c)));
  }
  std::string_view one_of(const names& list) { return list[std::size_t(pick(int(list.size())))]; }

  void type_characters(std::vector<key_code>& keys) {
    static constexpr std::string_view common = "abcdefxyz ABC  {}()[]:/*.;\\0123";
    for (int k = pick(10) ? pick(6) + 1 : pick(250) + 1; k > 0; --k) {
      int roll = pick(20);
      if (roll == 0)
        keys.push_back(key_code(128 + pick(128))); // the upper half of code page 437
      else if (roll == 1 && ed().base.utf8_mode)
        keys.push_back(key_text); // a character of several bytes, picked as it is pushed
      else
        keys.push_back(key_code(uint8_t(common[std::size_t(pick(int(common.size())))])));
    }
  }
  // Up or Down to a fold or virtual-fold line near the cursor in the fold on
  // screen, then a fold key: plain random moves seldom stop on one. The list
  // is walked as stored, so that the lines of a file read whole stay in runs.
  void to_a_fold_line(std::vector<key_code>& keys) {
    const fold& f = current_fold();
    std::vector<uint64_t> fold_lines;
    uint64_t index = 0;
    for (const node* n = f.first.raw(); n != f.end_marker; index += node_span(*n), n = n->next.raw())
      if (n->heading() && index + 100 > f.cursor_index && index < f.cursor_index + 100)
        fold_lines.push_back(index);
    if (!fold_lines.empty()) {
      uint64_t target = fold_lines[std::size_t(pick(int(fold_lines.size())))];
      for (uint64_t k = f.cursor_index; k < target; ++k) push_name(keys, "Down");
      for (uint64_t k = f.cursor_index; k > target; --k) push_name(keys, "Up");
    }
    push_name(keys, one_of({"F7", "F7", "F7", "F5", "F6", "F10", "Home", "End", "Tab", "Backspace",
                            "Del", "Enter", "^Y", "^E", "^Right"}));
  }
  void goto_line(std::vector<key_code>& keys) {
    push_name(keys, "^G");
    int roll = pick(10);
    int line = roll < 5 ? pick(40) : roll < 8 ? pick(500) : roll < 9 ? pick(70000) : 0;
    push_text(keys, std::to_string(line));
    keys.push_back(pick(8) ? enter : esc);
  }
  void search_gesture(std::vector<key_code>& keys) {
    static const names plain = {"a", "int", "e", "(", "x;", "zzz", "main", ""};
    static const names patterns = {"a.*b", "[0-9]+", "^ ", "i(n|t)", "$", "(a|)*", "\\(", "[^a]"};
    int kind = pick(5);
    if (kind == 0) {
      push_name(keys, pick(2) ? "F3" : "^N");
      return;
    }
    if (kind == 1) {
      push_name(keys, "^]");
      return;
    }
    bool regex = pick(2);
    bool replace = pick(3) == 0;
    push_name(keys, replace ? (regex ? "αR" : "^R") : (regex ? "αS" : (pick(2) ? "^F" : "~F3")));
    push_text(keys, one_of(regex ? patterns : plain));
    keys.push_back(enter);
    if (replace) {
      push_text(keys, one_of({"", "X", "yy"}));
      keys.push_back(enter);
    }
  }
  void file_name(std::vector<key_code>& keys) {
    push_text(keys, one_of({"main.c", "notes.txt", "index.top", "long.c", "long.c", "new.c",
                            "out.txt", "sub/x.c", "bad*name", ""}));
    keys.push_back(pick(10) ? enter : esc);
  }
  void file_gesture(std::vector<key_code>& keys) {
    switch (pick(9)) {
    case 0:
      push_name(keys, "^X");
      push_name(keys, "^F");
      file_name(keys);
      break;
    case 1:
      push_name(keys, "^X");
      push_name(keys, "^B");
      for (int k = pick(4); k > 0; --k) push_name(keys, "Right");
      keys.push_back(pick(6) ? enter : esc);
      break;
    case 2:
      push_name(keys, "^X");
      push_name(keys, one_of({"^K", "^L"}));
      for (int k = pick(3); k > 0; --k) push_name(keys, "Right");
      keys.push_back(enter);
      break;
    case 3:
      push_name(keys, "^X");
      push_name(keys, one_of({"^R", "^V", "^Z", "^S"}));
      break;
    case 4:
      push_name(keys, "^X");
      push_name(keys, "^W");
      file_name(keys);
      break;
    case 5: push_name(keys, one_of({"F2", "^S"})); break;
    case 6:
      push_name(keys, "^K");
      push_name(keys, one_of({"^W", "^A", "^R"}));
      file_name(keys);
      break;
    case 7:
      push_name(keys, "^X");
      keys.push_back(pick(2) ? esc : key_code('q')); // cancelled or unknown second key
      break;
    default: push_name(keys, one_of({"^T", "F4", "~F4", "^F4"})); break;
    }
  }
  void block_gesture(std::vector<key_code>& keys) {
    push_name(keys, "^K");
    push_name(keys, one_of({"^B", "^K", "^B", "^K", "^U", "^P", "^N", "^Y", "^C", "^V", "^Z", "^E",
                            "^T"}));
  }
  void fold_block(std::vector<key_code>& keys) {
    if (pick(2)) {
      push_name(keys, "F9");
    } else {
      push_name(keys, "^K");
      push_name(keys, "^D");
    }
    push_text(keys, one_of({"title", "a:b", "", "f\\x"}));
    keys.push_back(pick(8) ? enter : esc);
  }
  // Esc, a group and one of its commands, each by moving along the list.
  void menu_gesture(std::vector<key_code>& keys) {
    keys.push_back(esc);
    if (pick(12) == 0) {
      keys.push_back(esc);
      return;
    }
    std::size_t group = 0;
    std::string_view command;
    do {
      group = std::size_t(pick(int(groups_.size())));
      const auto& commands = groups_[group].commands;
      command = commands[std::size_t(pick(int(commands.size())))];
    } while (!menu_may_run(command));
    const auto& commands = groups_[group].commands;
    std::size_t item = 0;
    while (commands[item] != command) ++item;
    push_name(keys, "Up");
    for (std::size_t k = 0; k < group; ++k) push_name(keys, "Right");
    keys.push_back(enter);
    push_name(keys, "Up");
    for (std::size_t k = 0; k < item; ++k) push_name(keys, "Right");
    keys.push_back(enter);
  }

  const names movement_keys = {"Left",  "Right", "Up",    "Down",   "Home", "End",
                               "PgUp",  "PgDn",  "^Left", "^Right", "^Up",  "^Down",
                               "^Home", "^End",  "Up",    "Down",   "Left", "Right"};
  const names editing_keys = {"Enter", "Tab", "Backspace", "Del", "^E",    "Ins",
                              "^Y",    "^D",  "^U",        "^V",  "Enter", "Backspace",
                              "^Z",    "^Z",  "αZ"};
  // Entering is likelier than leaving, so that runs reach the inner folds and
  // the buffers behind the virtual folds.
  const names fold_keys = {"F7", "F7", "^PgDn", "F7", "F8", "^PgUp", "F5", "F6", "F10", "^O"};
  const names other_keys = {"^L", "F1", "F11", "αQ", "^A"};

  std::mt19937& random_;
  std::vector<menu_group_items> groups_;
};

// What a user sees: the status lines and the text window with their
// attributes, and the cursor. The message line is left out, since a full
// redraw clears it.
struct screen_picture {
  std::vector<std::string> rows;
  uint16_t cursor_row = 0, cursor_column = 0;
  bool operator==(const screen_picture&) const = default;
};

screen_picture picture_of(const memory_screen& screen) {
  screen_picture picture;
  for (uint16_t r = 0; r < screen.rows; ++r) {
    if (r == 2) continue;
    std::string row;
    for (uint16_t c = 0; c < screen.columns; ++c) {
      row += char(screen.cell(r, c).character);
      row += char(screen.cell(r, c).attribute);
    }
    picture.rows.push_back(row);
  }
  picture.cursor_row = screen.cursor_row;
  picture.cursor_column = screen.cursor_column;
  return picture;
}

std::string describe(const screen_picture& picture) {
  std::string text;
  for (const std::string& row : picture.rows) {
    std::string line;
    for (std::size_t k = 0; k < row.size(); k += 2) line += row[k] ? row[k] : '.';
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += "|" + line + "\n";
  }
  text += "cursor " + std::to_string(picture.cursor_row) + "," +
          std::to_string(picture.cursor_column) + "\n";
  return text;
}

// A full redraw of the same state on a blank screen of its own, leaving the
// editor's screen and what the display remembers untouched.
screen_picture full_redraw_picture() {
  terminal_state& t = ed().terminal;
  display_state saved_display = ed().display;
  uint16_t saved_row = t.terminal_row, saved_column = t.terminal_column;
  uint8_t saved_attribute = t.current_attribute;
  auto shadow = std::make_unique<memory_screen>(t.platform->current_rows(), 80);
  memory_screen* drawn = shadow.get();
  std::unique_ptr<terminal_platform> real = std::exchange(t.platform, std::move(shadow));
  full_redraw();
  screen_picture picture = picture_of(*drawn);
  t.platform = std::move(real);
  ed().display = saved_display;
  t.terminal_row = saved_row;
  t.terminal_column = saved_column;
  t.current_attribute = saved_attribute;
  return picture;
}

// The fold reached from the top fold through the current nodes must be the
// buffer's current fold, and its line the sum of the cursor lines on the way.
::testing::AssertionResult line_number_is_exact(const buffer& b) {
  uint64_t sum = 0;
  uint64_t depth = 0;
  const fold* f = b.current_fold;
  for (const fold* up = f; up; up = up->parent) {
    sum += up->cursor_line;
    if (up->parent) {
      ++depth;
      if (up->parent->current->fold_record() != up)
        return ::testing::AssertionFailure() << "the enclosing fold's cursor is not on the fold";
    } else if (up != b.top_fold.get()) {
      return ::testing::AssertionFailure() << "the current fold is not in the buffer's tree";
    }
  }
  if (sum + depth != b.line)
    return ::testing::AssertionFailure()
           << "buffer line " << b.line << ", counting rules give " << sum + depth;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult cursor_column_fits(const fold& f) {
  uint64_t length = text_start_column(*f.current) + node_text(*f.current).size();
  if (f.cursor_column > length)
    return ::testing::AssertionFailure()
           << "cursor column " << f.cursor_column << " past the line's end " << length;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult marks_are_indices(const fold& f) {
  for (uint64_t mark : {f.mark_1, f.mark_2})
    if (mark != mark_unset && mark >= f.node_count)
      return ::testing::AssertionFailure()
             << "mark " << mark << " in a fold of " << f.node_count << " nodes";
  for (const node* n = f.first.raw(); n; n = n->next.raw())
    if (const fold* inner = n->fold_record()) {
      auto nested = marks_are_indices(*inner);
      if (!nested) return nested;
    }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult editor_is_sound() {
  const text_state& text = ed().text;
  bool current_found = false;
  uint16_t buffers = 0;
  for (const auto& slot : text.buffers) {
    if (!slot) continue;
    ++buffers;
    const buffer& b = *slot;
    std::string which = "buffer " + std::to_string(b.number) + " \"" + b.file_name + "\": ";
    if (&b == text.current_buffer) current_found = true;
    if (!b.top_fold || !b.current_fold)
      return ::testing::AssertionFailure() << which << "has no tree";
    if (b.top_fold->parent)
      return ::testing::AssertionFailure() << which << "top fold has a parent";
    if (auto sound = store_is_sound(*b.top_fold); !sound)
      return ::testing::AssertionFailure() << which << sound.message();
    if (auto marks = marks_are_indices(*b.top_fold); !marks)
      return ::testing::AssertionFailure() << which << marks.message();
    if (auto line = line_number_is_exact(b); !line)
      return ::testing::AssertionFailure() << which << line.message();
    if (auto column = cursor_column_fits(*b.current_fold); !column)
      return ::testing::AssertionFailure() << which << column.message();
  }
  if (!current_found)
    return ::testing::AssertionFailure() << "the current buffer is not in the table";
  if (buffers != text.buffer_count)
    return ::testing::AssertionFailure()
           << "buffer_count " << text.buffer_count << ", " << buffers << " in the table";
  uint16_t row = current_fold().window_row;
  if (row < first_window_row || row >= ed().terminal.screen_rows)
    return ::testing::AssertionFailure() << "window row " << row << " outside the window";
  return ::testing::AssertionSuccess();
}

struct run_case {
  unsigned seed;
  bool read_all; // -l: every file read at start
  uint16_t rows; // of the terminal: 10 to 60
  int keys;
  bool utf8 = false; // UTF-8 text, with typed characters of several bytes
  bool huge = false; // a file of more than 65,536 lines is named too
};

// 70,000 lines, a fold among them: past every count that 16 bits could hold.
std::string huge_file() {
  std::string text;
  for (int k = 0; k < 35000; ++k) text += "line " + std::to_string(k) + "\n";
  text += "/*...smiddle:0:*/\n";
  for (int k = 0; k < 200; ++k) text += "inside " + std::to_string(k) + "\n";
  text += "/*...e*/\n";
  for (int k = 35000; k < 70000; ++k) text += "line " + std::to_string(k) + "\n";
  return text;
}

// Latin, Greek, wide CJK, an arrow, an emoji, a combining mark alone.
constexpr std::string_view typed_characters[] = {"\xC3\xA9", "\xCE\xB1", "\xE4\xB8\xAD",
                                                 "\xE2\x86\x92", "\xF0\x9F\x98\x80",
                                                 "\xCC\x81"};

class random_keys_test : public fresh_editor, public ::testing::WithParamInterface<run_case> {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    random.seed(GetParam().seed);
    auto installed = std::make_unique<random_key_screen>(GetParam().rows, random);
    screen = installed.get();
    terminal_state& t = ed().terminal;
    t.platform = std::move(installed);
    t.screen_rows = GetParam().rows;
    t.terminal_row = t.terminal_column = 0;

    files.put_file("main.c", c_file);
    files.put_file("index.top", top_file);
    files.put_file("notes.txt", text_file);
    files.put_file("long.c", long_c_file());
    if (GetParam().huge) files.put_file("huge.c", huge_file());
    files.put_file("config/zu/zu.ini", file_contents(repository_file("zu.ini")));
    xdg = std::make_unique<scoped_environment>("XDG_CONFIG_HOME", files.path("config"));
    here = std::make_unique<scoped_current_directory>(files.root());
    ed().shell.restricted = true; // a stray external command is refused, never run
    ed().base.utf8_mode = GetParam().utf8;
  }
  void TearDown() override {
    fresh_editor::TearDown(); // before the directory goes: buffers may name its files
    here.reset();
    xdg.reset();
  }

  static std::string file_contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // The command line: the files, and the huge one when the case names it.
  std::vector<std::string> command_words() const {
    std::vector<std::string> words = {"zu", "main.c", "index.top", "notes.txt", "long.c"};
    if (GetParam().huge) words.push_back("huge.c");
    return words;
  }

  // Down to huge.c's line in the list of files and into it, as a user goes,
  // so that the random keys begin in a buffer of more than 65,536 lines.
  void enter_huge_buffer() {
    const fold& list = current_fold();
    uint64_t index = 0;
    for (const node* n = list.first; n != list.end_marker; n = n->next, ++index) {
      const virtual_fold* v = n->virtual_record();
      if (v && v->file_name().ends_with("huge.c")) break;
    }
    for (uint64_t k = list.cursor_index; k < index; ++k) screen->push_key(key_code_of("Down"));
    screen->push_key(key_code_of("F7"));
    while (screen->keys_left()) main_loop_step();
    ASSERT_GT(current_buffer().top_fold->line_count, 65536u);
    ASSERT_TRUE(editor_is_sound());
  }

  std::string recent_keys() const {
    std::string text;
    for (key_code key : screen->recent) text += key_name(key) + " ";
    return text;
  }

  std::mt19937 random;
  random_key_screen* screen = nullptr;
  scratch_directory files;
  std::unique_ptr<scoped_current_directory> here;
  std::unique_ptr<scoped_environment> xdg;
};

TEST_P(random_keys_test, every_key_leaves_the_editor_sound) {
  const run_case& run = GetParam();
  std::vector<std::string> words = command_words();
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  ASSERT_TRUE(begin_editor(int(pointers.size()), pointers.data(), run.read_all ? 1 : 0));
  ASSERT_EQ(ed().command.exit_requested, 0);
  ASSERT_TRUE(editor_is_sound());
  if (run.huge) {
    enter_huge_buffer();
    if (HasFatalFailure()) return;
  }

  gesture_maker gestures(random);
  for (int step = 0; step < run.keys; ++step) {
    if (!screen->keys_left()) {
      for (key_code key : gestures.next()) {
        if (key == key_text)
          screen->push_key_text(typed_characters[random() % std::size(typed_characters)]);
        else
          screen->push_key(key);
      }
    }
    screen->answers_in_key = 0;
    std::string where = "seed " + std::to_string(run.seed) + ", step " + std::to_string(step);
    try {
      main_loop_step();
    } catch (const std::exception& e) {
      FAIL() << where << ": " << e.what() << " escaped the main loop\nlast keys: " << recent_keys();
    } catch (...) {
      FAIL() << where << ": an exception escaped the main loop\nlast keys: " << recent_keys();
    }
    ASSERT_EQ(ed().command.exit_requested, 0) << where << "\nlast keys: " << recent_keys();
    ASSERT_TRUE(editor_is_sound()) << where << "\nlast keys: " << recent_keys();
    terminal_flush(); // what a user sees: the output sent, held rows drawn
    screen_picture drawn = picture_of(*screen);
    screen_picture full = full_redraw_picture();
    ASSERT_EQ(drawn, full) << where << ": the update differs from a full redraw\nlast keys: "
                           << recent_keys() << "\nupdated:\n"
                           << describe(drawn) << "full redraw:\n"
                           << describe(full);
  }
}

// Undoes every step of the buffer, or redoes steps until the given number
// is done; false with the message when one refuses for any other reason than
// that there is none left.
::testing::AssertionResult apply_steps(buffer& b, bool undo, std::size_t done = 0) {
  ed().text.current_buffer = &b;
  while (undo || b.changes.done_steps < done) {
    try {
      undo ? other_undo() : other_redo();
    } catch (const editor_exception& e) {
      if (undo && e.message() == "nothing to undo") break;
      return ::testing::AssertionFailure() << e.message();
    }
  }
  return ::testing::AssertionSuccess();
}

// Where two tree texts part, for a readable failure.
std::string first_difference(const std::string& got, const std::string& wanted) {
  std::size_t at = 0;
  while (at < got.size() && at < wanted.size() && got[at] == wanted[at]) ++at;
  if (at == got.size() && at == wanted.size()) return "";
  std::size_t line = got.rfind('\n', at == 0 ? 0 : at - 1);
  line = line == std::string::npos ? 0 : line + 1;
  return "got \"" + got.substr(line, 80) + "\"\nwanted \"" + wanted.substr(line, 80) + "\"";
}

// After a run of random keys, undoing every step of a buffer gives back the
// tree it had when its history began (its read, or start-up), and redoing
// every step the tree it ended with.
TEST_P(random_keys_test, undoing_every_step_gives_the_start_and_redoing_it_the_end) {
  const run_case& run = GetParam();
  std::vector<std::string> words = command_words();
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  ASSERT_TRUE(begin_editor(int(pointers.size()), pointers.data(), run.read_all ? 1 : 0));
  if (run.huge) {
    enter_huge_buffer();
    if (HasFatalFailure()) return;
  }

  std::map<const buffer*, std::string> start; // each buffer's tree when its history was empty
  auto note_starts = [&] {
    for (auto& slot : ed().text.buffers)
      if (slot && slot->changes.steps.empty()) start[slot.get()] = tree_text(*slot);
  };
  note_starts();
  gesture_maker gestures(random);
  for (int step = 0; step < run.keys; ++step) {
    if (!screen->keys_left())
      for (key_code key : gestures.next()) screen->push_key(key);
    screen->answers_in_key = 0;
    ASSERT_NO_THROW(main_loop_step()) << "step " << step << "\nlast keys: " << recent_keys();
    ASSERT_EQ(ed().command.exit_requested, 0);
    for (auto it = start.begin(); it != start.end();) {
      bool live = false;
      for (auto& slot : ed().text.buffers) live = live || slot.get() == it->first;
      it = live ? std::next(it) : start.erase(it);
    }
    note_starts();
  }
  buffer* was_current = ed().text.current_buffer;
  for (auto& slot : ed().text.buffers) {
    if (!slot) continue;
    buffer& b = *slot;
    const std::string which = "buffer \"" + b.file_name + "\", last keys: " + recent_keys();
    ASSERT_TRUE(start.count(&b)) << which;
    const std::string end = tree_text(b);
    const std::size_t done_at_end = b.changes.done_steps;
    ASSERT_TRUE(apply_steps(b, true)) << which;
    EXPECT_EQ(first_difference(tree_text(b), start[&b]), "") << which;
    ASSERT_TRUE(editor_is_sound()) << which;
    ASSERT_TRUE(apply_steps(b, false, done_at_end)) << which;
    EXPECT_EQ(first_difference(tree_text(b), end), "") << which;
    ASSERT_TRUE(editor_is_sound()) << which;
  }
  ed().text.current_buffer = was_current;
}

INSTANTIATE_TEST_SUITE_P(
    seeds, random_keys_test,
    ::testing::Values(run_case{1, false, 25, 3000}, run_case{2, true, 25, 3000},
                      run_case{17, false, 10, 3000}, run_case{42, true, 10, 3000},
                      run_case{1234, false, 60, 3000}, run_case{99991, true, 60, 3000},
                      run_case{7, false, 25, 3000, true}, run_case{77, true, 10, 3000, true},
                      run_case{5, true, 25, 400, false, true}, run_case{55, true, 25, 400, true, true}),
    [](const auto& info) {
      return "seed_" + std::to_string(info.param.seed) + "_rows_" +
             std::to_string(info.param.rows) + (info.param.read_all ? "_all_read" : "") +
             (info.param.utf8 ? "_utf8" : "") + (info.param.huge ? "_huge" : "");
    });

} // namespace
