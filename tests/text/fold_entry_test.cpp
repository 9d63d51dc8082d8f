// Moving into and out of folds and virtual folds, and to any line of a buffer:
// the fold commands run through bound keys on the in-memory screen, with the
// files of virtual folds in a temporary directory.
#include "commands/fold_moves.h"
#include "text/fold_entry.h"

#include <gtest/gtest.h>

#include "files/file_names.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/editor_error.h"
#include "commands/cursor_line.h"
#include "display/window.h"
#include "entry/editor_state.h"
#include "interpreter/action.h"
#include "support/keys.h"
#include "support/message_screen.h"
#include "support/scratch_directory.h"
#include "support/tree_lines.h"
#include "text/buffer.h"
#include "text/node.h"

namespace {

constexpr uint16_t message_row = message_screen::message_row;
constexpr uint16_t screen_rows = 25;
// The integer division gives row 12. It is where the tests expect the fold line or virtual-fold
// line to stand once F8 has returned to it.
constexpr uint16_t row_after_fold_out = screen_rows / 2;
using texts = std::vector<std::string>;
using path_t = std::vector<uint16_t>;

// The common start is an unnamed, parentless buffer, top, made current, plus two languages of
// which just one has fold markers. Tests build trees with load(), press bound keys with keys(),
// and then compare the cursor, line number and buffers. Where a test calls restart() for each
// case, it does so before it takes a reference to top or makes further buffers.
class fold_entry_test : public message_screen_fixture {
protected:
  void SetUp() override {
    message_screen_fixture::SetUp();
    // The base fixture is set up first because the languages, buffers and key bindings below all
    // go into the editor state it provides. emplace() also destroys a directory left from an
    // earlier SetUp, so each run starts with a new one.
    scratch.emplace();
    directory = scratch->root().string();
    c_lang = make_language("c", "/*...", "*/", ".*\\.c", "", 0, 0);
    top_lang = make_language("top", "", "", ".*\\.top", "", 0, 0);
    // The empty file name and the parent -1 both matter later: the empty name lets a virtual fold
    // without a name find this buffer, and -1 means there is no parent to return to on F8.
    top = make_buffer("", -1, top_lang);
    ed().text.current_buffer = top;
    const char* bindings[][2] = {
        {"F7", "fold_in"},     {"F8", "fold_out"},      {"^Home", "fold_start"},
        {"^End", "fold_end"},  {"F5", "fold_open yes"}, {"F6", "fold_open no"},
        {"Down", "line_down"},
    };
    // The first entry becomes the action key_bind "F7" "fold_in". The inner quotes keep a command
    // with an argument, such as "fold_open yes", together as one value.
    for (const auto& b : bindings)
      ASSERT_TRUE(run_action(std::string("key_bind \"") + b[0] + "\" \"" + b[1] + "\""));
  }

  void TearDown() override {
    message_screen_fixture::TearDown();
    // The directory goes last, so its files still exist while the base fixture shuts down.
    scratch.reset();
  }

  std::string path(const std::string& name) const { return scratch->path(name); }
  void put_file(const std::string& name, const std::string& bytes) const {
    scratch->put_file(name, bytes);
  }
  std::string file_bytes(const std::string& name) const { return scratch->file_bytes(name); }

  // Fills a buffer's top fold: "text", "{{{tag" a closed fold, "{{+tag" an open
  // one, "}}}" ends it, ":::name" a virtual fold. Every cursor ends rewound.
  static void load(buffer& b, const std::vector<std::string_view>& lines) {
    // This is a stack of the folds being filled, with the top fold at the bottom. Each "}}}" pops
    // one, so there must never be more "}}}" lines than fold lines before them. Lines go in at the
    // fold's cursor without emptying it first, which is why the first go_to_line test replaces
    // top_fold before it loads the next tree.
    std::vector<fold*> open{b.top_fold.get()};
    for (std::string_view line : lines) {
      fold& f = *open.back();
      if (line.starts_with("{{")) {
        // The first three characters are the marker and the rest is the tag: "{{+loop" makes an
        // open fold tagged "loop", "{{{loop" a closed one. A line that starts with "{{" therefore
        // needs a third character.
        insert_node(f, make_fold_node(line.substr(3), 0, line[2] == '+'));
        // insert_node leaves the cursor on the new node, so the new fold has to be taken from it
        // before step_forward moves on. Without the step the next line would be inserted in front
        // of this one.
        fold* inner = f.current->fold_record();
        step_forward(f);
        open.push_back(inner);
        continue;
      }
      if (line == "}}}") {
        open.pop_back();
        continue;
      }
      // A bare ":::" is valid and gives a virtual fold with an empty file name.
      insert_node(f, line.starts_with(":::") ? make_virtual_fold_node(line.substr(3), 0, 0)
                                             : make_text_node(line));
      step_forward(f);
    }
    // Filling has left the cursors behind the last inserted nodes. Cursors, current fold, line
    // number and modified flag are put back together, because the tests compare them with each
    // other from a clean start.
    rewind_all(*b.top_fold);
    b.current_fold = b.top_fold.get();
    b.line = 0;
    b.modified = false;
  }

  // Rewinds this fold and all folds nested in it, entered or not. It does not correct the buffer's
  // line number or current fold, so the caller must set both.
  static void rewind_all(fold& f) {
    rewind_fold(f);
    for (node* n = f.first; n; n = n->next)
      if (fold* inner = n->fold_record()) rewind_all(*inner);
  }

  // Clears the redraw mark on the end marker of this fold and of every nested one, so that a mark
  // found later must come from the command under test.
  static void clear_end_marks(fold& f) {
    f.end_marker->set_changed(false);
    for (node* n = f.first; n; n = n->next)
      if (fold* inner = n->fold_record()) clear_end_marks(*inner);
  }

  // Puts the buffer's cursor on a line given as the node indexes that lead
  // to it from the top fold.
  static void place(buffer& b, const path_t& path, uint64_t line) {
    // Rewinding everything first gives the folds off the path the state a real move would leave
    // them in. The cursor is set with seek_index and not with go_to_line, so the starting position
    // does not depend on the command being tested. The line number is the caller's and is not
    // checked here.
    rewind_all(*b.top_fold);
    fold* f = b.top_fold.get();
    // All indexes but the last must name fold nodes, and the last one is the node the cursor rests
    // on. In the nested tree below, {1, 1, 0} goes through F at index 1 and G at index 1 to the
    // text "c". An empty path is not allowed, as back() needs an element.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      seek_index(*f, path[i]);
      f = f->current->fold_record();
    }
    seek_index(*f, path.back());
    b.current_fold = f;
    b.line = line;
  }

  // The node indexes from the top fold down to the cursor.
  static path_t path_of(const buffer& b) {
    // The walk goes from the innermost fold outwards, so each index is put in front. It relies on
    // every enclosing fold having its cursor on the fold that was entered, and so also shows when
    // an outer cursor was left behind.
    path_t path;
    for (const fold* f = b.current_fold; f; f = f->parent)
      path.insert(path.begin(), f->cursor_index);
    return path;
  }

  // Lists one level only: a nested fold appears as "{{{tag", whether open or closed, and its
  // contents are not visited. The end marker is left out, so an empty fold gives an empty list.
  static texts lines_of(const fold& f) {
    texts out;
    for (const node* n = f.first; n != f.end_marker; n = n->next) {
      if (const fold* inner = n->fold_record())
        out.push_back("{{{" + std::string(inner->tag()));
      else if (const virtual_fold* v = n->virtual_record())
        out.push_back(":::" + std::string(v->file_name()));
      else
        out.emplace_back(n->text());
    }
    return out;
  }

  // Every key of a command and of the questions it asks goes in at once.
  // A single character stands for its own key.
  void keys(const std::vector<std::string_view>& names) {
    // The first call draws the whole screen, so the commands start from a window that is already
    // laid out.
    if (!drawn) full_redraw();
    drawn = true;
    for (std::string_view name : names)
      screen->push_key(name.size() == 1 ? key_code(uint8_t(name[0])) : key_code_of(name));
    run_keys(*screen);
  }
  // Joins a command key with the answers to its question, for example F7 with y and Enter, since a
  // question is answered from the keys already queued when it is asked.
  static std::vector<std::string_view> with(std::vector<std::string_view> first,
                                            const std::vector<std::string_view>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
  }
  // Calls the function directly instead of through a key, so a test sees the error code and not
  // the message. It returns 0 when the call comes back normally; exceptions of another type pass
  // through.
  static uint16_t error_of_leave(bool without_asking) {
    try {
      leave_virtual_fold(without_asking);
    } catch (const editor_exception& error) {
      return error.code();
    }
    return 0;
  }
  // Unlike keys(), this does not draw the screen first, so the tests call it only after a key has
  // been pressed.
  void type(std::string_view text) {
    type_text(*screen, text);
    run_keys(*screen);
  }

  buffer& current() { return *ed().text.current_buffer; }
  fold& cur_fold() { return *current().current_fold; }

  // A buffer for main.c in the directory, entered from the top buffer, holding
  // the lines and current; the cursor is on its line at index.
  buffer& holder(const std::vector<std::string_view>& lines, uint16_t index) {
    // The full path lets relative names in virtual folds resolve inside the scratch directory.
    // Only the buffer is made, not the file: a test that needs main.c on disk must write it
    // itself. The parent is cast to a signed type because -1 stands for no parent.
    buffer* b = make_buffer(path("main.c"), int16_t(top->number), c_lang);
    load(*b, lines);
    // seek_index returns the distance moved in lines, which can be negative, so the sum is done in
    // signed arithmetic. Lines inside skipped folds count too, so the result can be larger than
    // the node index.
    b->line = uint64_t(int64_t(b->line) + seek_index(*b->top_fold, index));
    ed().text.current_buffer = b;
    return *b;
  }

  // Set by the first call of keys(); nothing in this class sets it back.
  bool drawn = false;
  // Optional, so that SetUp and TearDown decide when the directory is made and removed, and not
  // the lifetime of the fixture object.
  std::optional<scratch_directory> scratch;
  std::string directory;
  language* c_lang = nullptr;
  language* top_lang = nullptr;
  buffer* top = nullptr;
};

// ---------------------------------------------------------------- go_to_line

struct tree_case {
  const char* name;
  // Written in the notation of load(). There is one path more than there are lines here, because
  // the end marker of the top fold is a line as well: 6 lines give 7 paths in the first tree, 14
  // give 15 in the second.
  std::vector<std::string_view> lines;
  std::vector<path_t> paths; // the node path of every absolute line, in order
};

// clang-format off
const tree_case trees[] = {
    {"text line, fold of two lines, virtual fold", {"T1", "{{{F", "T2", "T3", "}}}", ":::V"}, {{0}, {1}, {1, 0}, {1, 1}, {1, 2}, {2}, {3}}},
    {"nested folds and a sibling fold", {"a", "{{{F", "b", "{{{G", "c", "}}}", "d", "}}}", "{{+H", "e", "}}}", "{{{E", "}}}", "f"},
     {{0},
      {1},
      {1, 0},
      {1, 1},
      {1, 1, 0},
      {1, 1, 1},
      {1, 2},
      {1, 3},
      {2},
      {2, 0},
      {2, 1},
      {3},
      {3, 0},
      {4},
      {5}}},
};
// clang-format on

// The folds on a path below the top fold, one per entered level.
std::vector<const fold*> folds_on(const buffer& b, const path_t& path) {
  // Follows the node links and moves no cursor, so it can be used between the command and the
  // checks on its result. A cursor on a fold line has not entered that fold: {1} gives no folds,
  // while {1, 1, 0} in the nested tree gives F and G.
  std::vector<const fold*> folds;
  const fold* f = b.top_fold.get();
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const node* n = f->first;
    for (uint16_t k = 0; k < path[i]; ++k) n = n->next;
    f = n->fold_record();
    folds.push_back(f);
  }
  return folds;
}

bool holds(const std::vector<const fold*>& folds, const fold* f) {
  return std::find(folds.begin(), folds.end(), f) != folds.end();
}

// Collects the nested folds in depth-first order but not the fold it is called with. The top fold
// is thus left out of the redraw check, as it is never entered or left.
void every_fold(const fold& f, std::vector<const fold*>& out) {
  for (const node* n = f.first; n; n = n->next)
    if (const fold* inner = n->fold_record()) {
      out.push_back(inner);
      every_fold(*inner, out);
    }
}

TEST_F(fold_entry_test, go_to_line_reaches_every_line_from_every_line) {
  for (const tree_case& tree : trees) {
    buffer& b = *top;
    clear_history(b); // its changes name nodes of the tree replaced here
    b.top_fold = make_fold("", 0, 0);
    // The old current fold belonged to the tree just replaced, so it must be set again before
    // load() uses the buffer.
    b.current_fold = b.top_fold.get();
    load(b, tree.lines);
    // The count covers the lines of nested folds and all end markers. It has to match the table
    // before the loops below can use a position in paths as a line number.
    ASSERT_EQ(b.top_fold->line_count, tree.paths.size()) << tree.name;
    std::vector<const fold*> all;
    every_fold(*b.top_fold, all);

    for (uint16_t from = 0; from < tree.paths.size(); ++from) {
      // Every ordered pair is tried, including a jump to the line the cursor is already on: 49
      // pairs for the first tree and 225 for the second.
      for (uint16_t to = 0; to < tree.paths.size(); ++to) {
        const std::string where =
            std::string(tree.name) + ": " + std::to_string(from) + " to " + std::to_string(to);
        place(b, tree.paths[from], from);
        // This has to stand between place() and the jump, so that only marks set by go_to_line are
        // seen.
        clear_end_marks(*b.top_fold);
        go_to_line(b, to);
        EXPECT_EQ(b.line, to) << where;
        EXPECT_EQ(path_of(b), tree.paths[to]) << where;
        EXPECT_EQ(line_from_tree(b), to) << where;
        // Each fold entered or left is drawn again; a fold left is rewound.
        const auto before = folds_on(b, tree.paths[from]);
        const auto after = folds_on(b, tree.paths[to]);
        for (const fold* f : all) {
          const bool crossed = holds(before, f) != holds(after, f);
          EXPECT_EQ(f->end_marker->changed(), crossed) << where << ", fold " << f->tag();
          // This covers folds that were just left as well as those that were never entered. Folds
          // on the target path are excluded because their cursors point the way to the target.
          if (!holds(after, f)) {
            EXPECT_EQ(f->cursor_index, 0) << where << ", fold " << f->tag();
          }
        }
      }
    }
  }
}

TEST_F(fold_entry_test, go_to_line_adds_up_across_folds_of_more_than_32767_lines) {
  buffer& b = *top;
  load(b, {"a", "{{{big", "}}}", "z"});
  fold& big = *b.top_fold->first->next->fold_record();
  // The loop starts from the rewound cursor load() left, and stepping after each insertion keeps
  // the end marker behind the new lines. 40000 lines are more than a signed 16-bit distance can
  // hold.
  for (int i = 0; i < 40000; ++i) {
    insert_node(big, make_text_node("x"));
    step_forward(big);
  }
  rewind_fold(big);
  // a 0, big 1, its lines 2 to 40001, its end 40002, z 40003, the end marker 40004.
  const struct {
    uint16_t target;
    path_t path;
  } moves[] = {
      {40003, {2}}, {40001, {1, 39999}}, {0, {0}}, {30000, {1, 29998}},
      {40004, {3}}, {40002, {1, 40000}}, {1, {1}}, {2, {1, 0}},
  };
  for (const auto& m : moves) {
    go_to_line(b, m.target);
    EXPECT_EQ(b.line, m.target);
    EXPECT_EQ(path_of(b), m.path) << "to " << m.target;
    EXPECT_EQ(line_from_tree(b), m.target);
  }
}

TEST_F(fold_entry_test, go_to_line_places_the_window_row_as_a_move_up_or_down) {
  for (int i = 0; i < 100; ++i) {
    insert_node(*top->top_fold, make_text_node("line " + std::to_string(i)));
    step_forward(*top->top_fold);
  }
  rewind_fold(*top->top_fold);
  full_redraw();
  // Rows 4 to 23 keep the cursor; a line already shown keeps its row.
  const struct {
    uint16_t target, row;
  } moves[] = {{10, 14}, {60, 23}, {55, 18}, {5, 4}, {3, 4}, {99, 23}, {99, 23}, {0, 4}};
  for (const auto& m : moves) {
    go_to_line(*top, m.target);
    EXPECT_EQ(top->line, m.target);
    EXPECT_EQ(top->current_fold->window_row, m.row) << "to " << m.target;
    // The row number alone is just a stored value; drawing shows that the target text really
    // appears there.
    redraw();
    EXPECT_EQ(screen->row_text(m.row), "line " + std::to_string(m.target));
  }
}

TEST_F(fold_entry_test, go_to_line_in_another_buffer_leaves_the_window_alone) {
  load(*top, {"a", "b"});
  buffer& other = *make_buffer("", -1, top_lang);
  load(other, {"x", "{{{f", "y", "}}}"});
  top->current_fold->window_row = 9;
  other.current_fold->window_row = 7;
  go_to_line(other, 2);
  EXPECT_EQ(&current(), top);
  EXPECT_EQ(other.line, 2);
  EXPECT_EQ(path_of(other), (path_t{1, 0}));
  EXPECT_EQ(other.current_fold->window_row, 4) << "a fold entered keeps its own row";
  EXPECT_EQ(top->current_fold->window_row, 9);
  EXPECT_EQ(other.top_fold->window_row, 7);
}

// ------------------------------------------------------- folds through keys

struct fold_in_case {
  const char* name;
  std::vector<std::string_view> lines; // the fold is at index 1
};

TEST_F(fold_entry_test, fold_in_and_out_of_closed_open_and_empty_folds) {
  const fold_in_case cases[] = {
      {"closed", {"a", "{{{loop", "x", "y", "}}}", "b"}},
      {"open", {"a", "{{+loop", "x", "y", "}}}", "b"}},
      {"empty", {"a", "{{{loop", "}}}", "b"}},
  };
  for (const fold_in_case& c : cases) {
    restart();
    buffer& b = *top;
    load(b, c.lines);
    b.line = uint64_t(int64_t(b.line) + seek_index(*b.top_fold, 1));
    // The column belongs to the outer fold. F7 starts the inner fold at column 0, and F8 has to
    // bring this 6 back.
    set_cursor_column(6);
    fold* inner = b.top_fold->current->fold_record();
    // A fold entered before keeps no stale cursor: it lands on its first line.
    go_to_fold_end(*inner);

    keys({"F7"});
    EXPECT_EQ(b.current_fold, inner) << c.name;
    EXPECT_EQ(b.current_fold->current, inner->first) << c.name;
    EXPECT_EQ(b.line, 2) << c.name;
    EXPECT_EQ(b.current_fold->cursor_column, 0) << c.name;
    EXPECT_EQ(b.current_fold->window_row, 4) << c.name;
    EXPECT_EQ(line_from_tree(b), b.line) << c.name;
    EXPECT_EQ(message(), "") << c.name;

    keys({"^End", "F8"});
    EXPECT_EQ(b.current_fold, b.top_fold.get()) << c.name;
    EXPECT_EQ(b.top_fold->cursor_index, 1) << c.name << ": on the fold line again";
    EXPECT_EQ(b.line, 1) << c.name;
    EXPECT_EQ(b.top_fold->cursor_column, 6) << c.name << ": the column it had";
    EXPECT_EQ(b.top_fold->window_row, row_after_fold_out) << c.name;
    EXPECT_EQ(inner->cursor_index, 0) << c.name << ": the fold left is rewound";
    EXPECT_EQ(line_from_tree(b), b.line) << c.name;
    EXPECT_EQ(b.modified, 0) << c.name;
  }
}

// go_to_line passes through folds without touching the column of the folds
// around the target; leaving them later keeps the cursor within the fold line.
TEST_F(fold_entry_test, fold_out_after_a_jump_keeps_the_cursor_within_the_fold_line) {
  struct jump_case {
    const char* name;
    uint16_t from_index, from_column, target;
    // The number of times F8 is pressed. It must not exceed the depth of the target, because F8 in
    // the top fold is refused here.
    uint16_t folds_left;
    uint16_t column_after;
  };
  // A fold line is drawn as a four-character mark followed by its tag, so "ab" ends at column 4 +
  // 2 = 6. The columns 20 and 15 are cut back to that, while 3 already fits and stays.
  const jump_case cases[] = {
      {"forward from a long line", 0, 20, 3, 1, 6},
      {"forward two folds deep, out of both", 0, 20, 4, 2, 6},
      {"backward from a long line", 2, 15, 2, 1, 6},
      {"a short column is kept", 0, 3, 3, 1, 3},
  };
  for (const jump_case& c : cases) {
    restart();
    buffer& b = *top;
    load(b,
         {"a long text line here", "{{{ab", "x", "{{{cd", "y", "}}}", "}}}", "another long line"});
    b.line = uint64_t(int64_t(b.line) + seek_index(*b.top_fold, c.from_index));
    set_cursor_column(c.from_column);
    go_to_line(b, c.target);
    ASSERT_NE(b.current_fold, b.top_fold.get()) << c.name;
    for (uint16_t k = 0; k < c.folds_left; ++k) keys({"F8"});
    EXPECT_EQ(b.current_fold->current->kind(), node_kind::fold) << c.name;
    EXPECT_EQ(b.current_fold->cursor_column, c.column_after) << c.name;
    EXPECT_EQ(line_from_tree(b), b.line) << c.name;
  }
}

TEST_F(fold_entry_test, fold_start_and_fold_end_move_within_the_fold) {
  load(*top, {"a", "{{{f", "x", "y", "z", "}}}"});
  top->line = uint64_t(int64_t(top->line) + seek_index(*top->top_fold, 1));
  keys({"F7", "Down"});
  ASSERT_EQ(top->line, 3);

  const struct {
    const char* key;
    uint16_t index, line;
  } moves[] = {{"^End", 3, 5}, {"^Home", 0, 2}, {"^Home", 0, 2}, {"^End", 3, 5}, {"^End", 3, 5}};
  for (const auto& m : moves) {
    // A column other than 0 is set before each key, so the check shows that the command resets it
    // even when the cursor is already at that end of the fold.
    cur_fold().cursor_column = 1;
    keys({m.key});
    EXPECT_EQ(&cur_fold(), top->top_fold->first->next->fold_record()) << m.key;
    EXPECT_EQ(cur_fold().cursor_index, m.index) << m.key;
    EXPECT_EQ(top->line, m.line) << m.key;
    EXPECT_EQ(cur_fold().cursor_column, 0) << m.key;
    EXPECT_EQ(line_from_tree(*top), top->line) << m.key;
  }
}

TEST_F(fold_entry_test, fold_out_at_the_top_of_a_buffer_without_parent_is_refused) {
  load(*top, {"a", "b"});
  top->line = uint64_t(int64_t(top->line) + seek_index(*top->top_fold, 1));
  // The cursor is already in the top fold and the buffer's parent is -1, so there is neither an
  // outer fold nor another buffer to go to. The command must fail without moving the cursor.
  keys({"F8"});
  EXPECT_EQ(message(), "fold has no parent");
  EXPECT_EQ(&current(), top);
  EXPECT_EQ(top->line, 1);
}

struct open_case {
  uint16_t index; // on "text", the fold, the virtual fold, the end marker
  const char* key;
  const char* message;
  uint16_t open_after, modified_after;
  const char* mark; // drawn before the title
};

TEST_F(fold_entry_test, fold_open_sets_the_flag_of_fold_and_virtual_fold_lines) {
  const open_case cases[] = {
      {0, "F5", "expected fold or virtual fold line", 0, 0, ""},
      {3, "F5", "expected fold or virtual fold line", 0, 0, ""},
      {1, "F5", "", 1, 1, "{{{ "},
      {1, "F6", "", 0, 1, "... "}, // modified even though the flag does not change
      {2, "F5", "", 1, 1, ">>> "},
      {2, "F6", "", 0, 1, "::: "},
  };
  for (const open_case& c : cases) {
    restart();
    load(*top, {"text", "{{{f", "x", "}}}", ":::v.c"});
    top->line = uint64_t(int64_t(top->line) + seek_index(*top->top_fold, c.index));
    const uint16_t line = top->line;
    const std::string where = std::to_string(c.index) + " " + c.key;
    keys({c.key});
    EXPECT_EQ(message(), c.message) << where;
    EXPECT_EQ(top->modified, c.modified_after) << where;
    // Text lines and the end marker have no heading, so for them only the message, the modified
    // flag and the unchanged position are checked.
    if (const fold_heading* heading = top->top_fold->current->heading()) {
      EXPECT_EQ(heading->open, c.open_after) << where;
      const uint16_t row = top->top_fold->window_row;
      EXPECT_EQ(screen->row_text(row).substr(0, 4), c.mark) << where;
    }
    EXPECT_EQ(top->line, line) << where;
    EXPECT_EQ(line_from_tree(*top), line) << where;
  }
}

TEST_F(fold_entry_test, fold_in_on_a_text_line_or_the_end_marker_is_refused) {
  for (const uint16_t index : {0, 1}) {
    load(*top, {"text"});
    top->line = uint64_t(int64_t(top->line) + seek_index(*top->top_fold, index));
    keys({"F7"});
    EXPECT_EQ(message(), "expected fold or virtual fold line") << index;
    EXPECT_EQ(top->current_fold, top->top_fold.get());
    EXPECT_EQ(top->line, index);
  }
}

// ------------------------------------------------------------ virtual folds

struct open_file_case {
  const char* name;
  const char* file_name; // as the virtual fold holds it
  const char* resolved;  // relative to the directory
  const char* language;
};

TEST_F(fold_entry_test, fold_in_opens_the_named_file_and_fold_out_returns) {
  const open_file_case cases[] = {
      {"relative to the holding file", "sub.c", "sub.c", "c"},
      {"an environment reference", "$(zu_fold_entry_dir)/sub.c", "sub.c", "c"},
      {"a blank ends the name", "sub.c the rest is a comment", "sub.c", "c"},
      {"a dot directory stays as written", "./sub.c", "./sub.c", "c"},
      {"back-slashes", "dir\\notes.zz", "dir/notes.zz", "top"},
  };
  for (const open_file_case& c : cases) {
    restart();
    // The table refers to the variable in lower case while it is set here in upper case, so this
    // case also checks that the letter case of the reference does not matter.
    ASSERT_EQ(setenv("ZU_FOLD_ENTRY_DIR", directory.c_str(), 1), 0);
    // Both files hold the same bytes, so a difference in what is read can only come from the
    // language. In sub.c the second line starts a fold tagged "inner" that contains "two", and the
    // last line ends it; lines_of() then shows only "one" and the fold.
    put_file("sub.c", "one\n/*...sinner:0:*/\ntwo\n/*...e*/\n");
    std::filesystem::create_directory(path("dir"));
    put_file("dir/notes.zz", "one\n/*...sinner:0:*/\ntwo\n/*...e*/\n");
    const std::string reference = std::string(":::") + c.file_name;
    buffer& h = holder({"before", reference, "after"}, 1);
    // Counted after the holder is made, so any difference later is due to F7 and F8 alone.
    const uint16_t buffers = ed().text.buffer_count;

    keys({"F7"});
    buffer& entered = current();
    ASSERT_NE(&entered, &h) << c.name << ": " << message();
    // The resolved name is compared as text: a leading "./" is kept, a back-slash becomes a slash
    // and everything from the first blank on is dropped.
    EXPECT_EQ(entered.file_name, path(c.resolved)) << c.name;
    EXPECT_EQ(entered.parent_number, h.number) << c.name;
    EXPECT_EQ(entered.lang->name, c.language) << c.name;
    EXPECT_EQ(entered.modified, 0) << c.name;
    EXPECT_EQ(entered.line, 0) << c.name;
    EXPECT_EQ(entered.current_fold, entered.top_fold.get()) << c.name;
    EXPECT_EQ(entered.top_fold->window_row, 4) << c.name;
    EXPECT_EQ(message(), "") << c.name << ": the reading message is cleared";
    EXPECT_EQ(ed().text.buffer_count, buffers + 1) << c.name;
    const texts read = c.language == std::string("c")
                           ? texts{"one", "{{{inner"}
                           : texts{"one", "/*...sinner:0:*/", "two", "/*...e*/"};
    // The top language has no markers: every line reads as text.
    EXPECT_EQ(lines_of(*entered.top_fold), read) << c.name;

    // Forgets what was recorded up to here, so the check below concerns only questions asked by
    // F8.
    screen->messages_at_keys.clear();
    keys({"F8"});
    // Leaving has deleted the buffer entered above, so its reference must not be used from here
    // on.
    EXPECT_EQ(&current(), &h) << c.name;
    EXPECT_EQ(find_buffer_by_name(path(c.resolved)), nullptr) << c.name << ": deleted";
    EXPECT_EQ(ed().text.buffer_count, buffers) << c.name;
    EXPECT_EQ(h.top_fold->cursor_index, 1) << c.name << ": on the virtual-fold line";
    EXPECT_EQ(h.line, 1) << c.name;
    EXPECT_EQ(h.top_fold->window_row, row_after_fold_out) << c.name;
    EXPECT_FALSE(screen->was_asked(path(c.resolved))) << c.name << ": nothing to write";
    EXPECT_EQ(message(), "") << c.name;
  }
  // The environment is shared by the whole process, so the variable is removed for the tests that
  // follow.
  unsetenv("ZU_FOLD_ENTRY_DIR");
}

TEST_F(fold_entry_test, fold_in_on_a_file_that_does_not_exist_yet_opens_it_empty) {
  buffer& h = holder({"before", ":::fresh.c"}, 1);
  keys({"F7"});
  buffer& entered = current();
  ASSERT_NE(&entered, &h);
  EXPECT_EQ(message(), "new file");
  EXPECT_EQ(entered.file_name, path("fresh.c"));
  // The single node is the end marker, which even an empty fold has.
  EXPECT_EQ(entered.top_fold->node_count, 1);
  EXPECT_EQ(entered.modified, 0);
}

// One character over the limit, enough for the name to be refused. It lives outside the test
// because the table keeps only a pointer to its characters.
const std::string too_long_name(max_file_name_length + 1, 'n');

struct failed_entry_case {
  const char* name;
  const char* file_name;
  const char* message;
  bool new_buffer_current; // the buffer made before the read stays current
};

TEST_F(fold_entry_test, fold_in_on_a_file_that_cannot_be_read) {
  const failed_entry_case cases[] = {
      {"a directory", "dir", "can't open file", true},
      {"unfinished fold", "broken.c", "fold structure of file corrupt at line 2", true},
      {"end line without fold", "stray.c", "fold structure of file corrupt at line 2", true},
      {"name too long", too_long_name.c_str(), "bad filename", false},
  };
  for (const failed_entry_case& c : cases) {
    restart();
    std::filesystem::create_directory(path("dir"));
    put_file("broken.c", "kept\n/*...sf:0:*/\nx\n");
    put_file("stray.c", "kept\n/*...e*/\n");
    const std::string reference = std::string(":::") + c.file_name;
    buffer& h = holder({"before", reference, "after"}, 1);
    const uint16_t buffers = ed().text.buffer_count;

    keys({"F7"});
    EXPECT_EQ(message(), c.message) << c.name;
    // A bad name is refused before a buffer is made, so the holder is still current and there is
    // nothing to leave.
    if (!c.new_buffer_current) {
      EXPECT_EQ(&current(), &h) << c.name;
      EXPECT_EQ(ed().text.buffer_count, buffers) << c.name;
      continue;
    }
    buffer& entered = current();
    ASSERT_NE(&entered, &h) << c.name;
    EXPECT_EQ(entered.file_name, path(c.file_name)) << c.name;
    EXPECT_EQ(entered.parent_number, h.number) << c.name;
    EXPECT_EQ(entered.modified, 0) << c.name;
    // Reading may have stopped part of the way through, so the line number is checked against the
    // nodes that were kept.
    EXPECT_EQ(entered.line, line_from_tree(entered)) << c.name;

    // Not modified: leaving asks nothing and deletes it.
    screen->messages_at_keys.clear();
    keys({"F8"});
    EXPECT_EQ(&current(), &h) << c.name;
    EXPECT_EQ(ed().text.buffer_count, buffers) << c.name;
    EXPECT_FALSE(screen->was_asked(path(c.file_name))) << c.name;
    EXPECT_EQ(h.line, 1) << c.name;
  }
}

constexpr std::string_view use_existing = "already have file in memory, use existing copy: ";

// Which buffer is current after the answer: the copy already in memory, a second one read from
// disk, or the buffer with the virtual fold.
enum class lands_in { existing, new_buffer, holder };

struct existing_copy_case {
  const char* name;
  std::vector<std::string_view> answer;
  lands_in where;
  const char* message;
};

TEST_F(fold_entry_test, fold_in_on_a_file_already_in_memory_asks_which_copy) {
  const existing_copy_case cases[] = {
      {"yes uses the copy in memory", {"y", "Enter"}, lands_in::existing, ""},
      {"no reads a second copy", {"n", "Enter"}, lands_in::new_buffer, ""},
      {"Esc aborts", {"Esc"}, lands_in::holder, "aborted"},
  };
  for (const existing_copy_case& c : cases) {
    restart();
    put_file("sub.c", "on disk\n");
    buffer& copy = *make_buffer(path("sub.c"), -1, c_lang);
    // The text differs from that on disk, so it tells which copy was used. The cursor is then
    // moved off the first line to show that entering an existing copy does not rewind it.
    load(copy, {"in memory", "second"});
    copy.line = uint64_t(int64_t(copy.line) + seek_index(*copy.top_fold, 1));
    buffer& h = holder({"before", ":::sub.c"}, 1);
    const uint16_t buffers = ed().text.buffer_count;

    keys(with({"F7"}, c.answer));
    EXPECT_TRUE(screen->was_asked(use_existing)) << c.name;
    EXPECT_EQ(message(), c.message) << c.name;
    switch (c.where) {
    case lands_in::existing:
      EXPECT_EQ(&current(), &copy) << c.name;
      EXPECT_EQ(copy.parent_number, h.number) << c.name << ": re-parented";
      EXPECT_EQ(copy.line, 1) << c.name << ": its cursor as it was";
      EXPECT_EQ(copy.top_fold->window_row, 4) << c.name;
      EXPECT_EQ(ed().text.buffer_count, buffers) << c.name;
      break;
    case lands_in::new_buffer:
      ASSERT_NE(&current(), &copy) << c.name;
      ASSERT_NE(&current(), &h) << c.name;
      EXPECT_EQ(current().file_name, path("sub.c")) << c.name;
      EXPECT_EQ(lines_of(*current().top_fold), texts{"on disk"}) << c.name;
      // Reading a second copy must leave the first one outside the chain of parents, so F8 goes
      // from the new buffer to the holder.
      EXPECT_EQ(copy.parent_number, -1) << c.name;
      EXPECT_EQ(ed().text.buffer_count, buffers + 1) << c.name;
      break;
    case lands_in::holder:
      EXPECT_EQ(&current(), &h) << c.name;
      EXPECT_EQ(copy.parent_number, -1) << c.name;
      EXPECT_EQ(ed().text.buffer_count, buffers) << c.name;
      break;
    }
    // Leaving the copy in memory or the second copy returns to the holder.
    if (c.where != lands_in::holder) {
      keys({"F8"});
      EXPECT_EQ(&current(), &h) << c.name;
      EXPECT_EQ(h.line, 1) << c.name;
    }
  }
}

TEST_F(fold_entry_test, fold_in_on_the_holding_buffers_own_file_answered_yes_changes_nothing) {
  put_file("main.c", "on disk\n");
  buffer& h = holder({"before", ":::main.c", "after"}, 1);
  h.top_fold->window_row = 9;
  // The copy in memory is the holding buffer itself. Giving it the holder's number as its parent
  // would make it its own parent, so the old number has to survive; only the window row changes,
  // from 9 to 4.
  const int16_t parent = h.parent_number;
  keys({"F7", "y", "Enter"});
  EXPECT_TRUE(screen->was_asked(use_existing));
  EXPECT_EQ(&current(), &h);
  EXPECT_EQ(h.parent_number, parent);
  EXPECT_EQ(h.line, 1);
  EXPECT_EQ(h.current_fold, h.top_fold.get());
  EXPECT_EQ(h.top_fold->window_row, 4);
  EXPECT_EQ(message(), "");
}

struct leave_modified_case {
  const char* name;
  std::vector<std::string_view> answer;
  bool written, deleted;
  const char* message;
};

TEST_F(fold_entry_test, fold_out_of_a_modified_buffer_offers_to_write_it) {
  const leave_modified_case cases[] = {
      {"no discards the changes", {"n", "Enter"}, false, true, ""},
      {"yes writes with a backup", {"y", "Enter"}, true, true, ""},
      {"Esc aborts and stays", {"Esc"}, false, false, "aborted"},
  };
  for (const leave_modified_case& c : cases) {
    restart();
    put_file("sub.c", "on disk\n");
    buffer& h = holder({"before", ":::sub.c"}, 1);
    keys({"F7"});
    buffer& entered = current();
    ASSERT_NE(&entered, &h) << c.name;
    type("new ");
    ASSERT_EQ(entered.modified, 1) << c.name;
    // The text is read back from the buffer, so the test does not assume how typing treats the
    // characters already there. It has to be copied because F8 may delete the buffer together with
    // its nodes.
    const std::string edited(entered.top_fold->first->text());
    ASSERT_NE(edited, "on disk") << c.name;
    const uint16_t buffers = ed().text.buffer_count;

    screen->messages_at_keys.clear();
    keys(with({"F8"}, c.answer));
    EXPECT_TRUE(screen->was_asked(path("sub.c") + " not written, write: ")) << c.name;

    EXPECT_EQ(message(), c.message) << c.name;
    // The file ends with a newline that is not part of the node's text. When nothing is written
    // the old bytes must remain, and there must be no backup.
    EXPECT_EQ(file_bytes("sub.c"), c.written ? edited + "\n" : "on disk\n") << c.name;
    EXPECT_EQ(std::filesystem::exists(path("sub.c.bak")), c.written) << c.name;
    if (c.written) {
      EXPECT_EQ(file_bytes("sub.c.bak"), "on disk\n") << c.name;
    }
    if (c.deleted) {
      EXPECT_EQ(&current(), &h) << c.name;
      EXPECT_EQ(h.top_fold->cursor_index, 1) << c.name << ": on the virtual-fold line";
      // The count was taken while the entered buffer existed, hence one less after it is deleted.
      EXPECT_EQ(ed().text.buffer_count, buffers - 1) << c.name;
    } else {
      EXPECT_EQ(&current(), &entered) << c.name;
      EXPECT_EQ(entered.modified, 1) << c.name;
      EXPECT_EQ(ed().text.buffer_count, buffers) << c.name;
    }
  }
}

TEST_F(fold_entry_test, fold_out_whose_write_fails_keeps_the_buffer) {
  buffer& h = holder({"before", ":::nowhere/sub.c"}, 1);
  keys({"F7"});
  buffer& entered = current();
  ASSERT_NE(&entered, &h);
  ASSERT_EQ(message(), "new file"); // its directory is missing too
  type("text");
  // The answer is yes, but the directory "nowhere" does not exist, so the write fails. The buffer
  // has to stay current, findable and modified, since it holds the only copy of the typed text.
  keys({"F8", "y", "Enter"});
  EXPECT_EQ(message(), "can't write file (making the new file: no such file or directory)");
  EXPECT_EQ(&current(), &entered);
  EXPECT_EQ(find_buffer_by_name(path("nowhere/sub.c")), &entered);
  EXPECT_EQ(entered.modified, 1);
}

struct empty_name_case {
  const char* name;
  bool from_top; // the virtual fold is in the top buffer, else in main.c
  std::vector<std::string_view> answer;
  bool new_buffer;
  const char* message;
};

// An empty name matches top, whose file name is empty, so the question about an existing copy
// comes up. Answering no tries to read a file without a name; that fails, but the new buffer stays
// current until F8 leaves it.
TEST_F(fold_entry_test, fold_in_on_an_empty_name_finds_a_buffer_without_file) {
  const empty_name_case cases[] = {
      {"top buffer, yes", true, {"y", "Enter"}, false, ""},
      {"top buffer, no", true, {"n", "Enter"}, true, "can't open file"},
      {"main.c, yes", false, {"y", "Enter"}, false, ""},
      {"main.c, no", false, {"n", "Enter"}, true, "can't open file"},
  };
  for (const empty_name_case& c : cases) {
    restart();
    buffer* h = top;
    if (c.from_top) {
      load(*top, {"a", ":::"});
      top->line = uint64_t(int64_t(top->line) + seek_index(*top->top_fold, 1));
    } else {
      h = &holder({"a", ":::"}, 1);
    }
    const uint16_t buffers = ed().text.buffer_count;
    keys(with({"F7"}, c.answer));
    EXPECT_TRUE(screen->was_asked(use_existing)) << c.name;
    EXPECT_EQ(message(), c.message) << c.name;
    if (c.new_buffer) {
      EXPECT_NE(&current(), h) << c.name;
      EXPECT_EQ(current().file_name, "") << c.name;
      EXPECT_EQ(current().parent_number, h->number) << c.name;
      EXPECT_EQ(ed().text.buffer_count, buffers + 1) << c.name;
      screen->messages_at_keys.clear();
      keys({"F8"});
      EXPECT_EQ(&current(), h) << c.name;
      EXPECT_EQ(ed().text.buffer_count, buffers) << c.name;
    } else {
      // The top buffer is the copy found: used as it is, under the holder.
      EXPECT_EQ(&current(), top) << c.name;
      EXPECT_EQ(ed().text.buffer_count, buffers) << c.name;
      // From top itself the copy found is the holder, which must not become its own parent and
      // keeps -1. From main.c, top is put under main.c although main.c already has top as its
      // parent, so the two then point at each other.
      const int16_t parent = c.from_top ? int16_t(-1) : int16_t(h->number);
      EXPECT_EQ(top->parent_number, parent) << c.name;
    }
  }
}

TEST_F(fold_entry_test, fold_out_when_the_parent_buffer_is_gone) {
  put_file("sub.c", "on disk\n");
  buffer& h = holder({"before", ":::sub.c"}, 1);
  keys({"F7"});
  buffer& entered = current();
  ASSERT_NE(&entered, &h);
  // Deleting a buffer resets the parent number of those entered from it to -1, so no stale number
  // stays behind. The reference to the holder must not be used after this.
  ASSERT_TRUE(delete_buffer(&h));
  EXPECT_EQ(entered.parent_number, -1);
  keys({"F8"});
  EXPECT_EQ(message(), "fold has no parent");
  EXPECT_EQ(&current(), &entered);

  // A parent number that matches no buffer is a different case from -1. It is set by hand and the
  // function is called directly, so the error code can be checked.
  entered.parent_number = 77; // a number no buffer has
  EXPECT_EQ(error_of_leave(false), 21);
  EXPECT_EQ(&current(), &entered);
}

// A re-parented ancestor makes a cycle of parent numbers; leaving still works
// and the walk up the ancestry still ends.
TEST_F(fold_entry_test, a_cycle_of_parents_is_left_buffer_by_buffer) {
  // The second line reads as a virtual fold named main.c, which is the holder's own file. Entering
  // it from sub.c and answering yes puts the holder under sub.c, while sub.c is still under the
  // holder.
  put_file("sub.c", "one\n/*...vmain.c:0:*/\n");
  buffer& h = holder({"before", ":::sub.c"}, 1);
  keys({"F7"});
  buffer& sub = current();
  ASSERT_NE(&sub, &h);
  sub.line = uint64_t(int64_t(sub.line) + seek_index(*sub.top_fold, 1));
  keys({"F7", "y", "Enter"});
  ASSERT_TRUE(screen->was_asked(use_existing));
  ASSERT_EQ(&current(), &h);
  EXPECT_EQ(h.parent_number, sub.number);
  EXPECT_EQ(sub.parent_number, h.number);
  // Neither parent number is -1 now, so looking for a name that is not there ends only if the walk
  // notices it has come round.
  EXPECT_FALSE(file_in_ancestry(h, "no such file"));
  EXPECT_TRUE(file_in_ancestry(h, path("sub.c")));

  // This leaves main.c for its new parent sub.c and deletes it. Only the reference to sub is still
  // valid afterwards, and as its parent is gone the next F8 is refused.
  keys({"F8"});
  EXPECT_EQ(&current(), &sub);
  EXPECT_EQ(find_buffer_by_name(path("main.c")), nullptr);
  EXPECT_EQ(sub.parent_number, -1) << "the deleted buffer no longer parents it";
  EXPECT_EQ(sub.line, 1);
  keys({"F8"});
  EXPECT_EQ(message(), "fold has no parent");
}

// --------------------------------------------------- direct uses of the walk

TEST_F(fold_entry_test, leave_without_asking_writes_a_modified_buffer) {
  put_file("sub.c", "on disk\n");
  buffer& h = holder({"before", ":::sub.c"}, 1);
  keys({"F7"});
  buffer& entered = current();
  ASSERT_NE(&entered, &h);
  type("x");
  const std::string edited(entered.top_fold->first->text());
  screen->messages_at_keys.clear();
  // With true the changes are written without a question, backup included, unlike F8, which offers
  // to write them first. The edited text was copied beforehand because the buffer is deleted on
  // the way out.
  EXPECT_EQ(error_of_leave(true), 0);
  EXPECT_EQ(&current(), &h);
  EXPECT_EQ(file_bytes("sub.c"), edited + "\n");
  EXPECT_EQ(file_bytes("sub.c.bak"), "on disk\n");
  EXPECT_TRUE(screen->messages_at_keys.empty()) << "no question was asked";
}

struct ancestry_case {
  const char* name;
  int start; // index into the chain a <- b <- c
  const char* file_name;
  bool expected;
};

TEST_F(fold_entry_test, file_in_ancestry_follows_parent_numbers) {
  buffer& a = *make_buffer("a.c", -1, c_lang);
  buffer& b = *make_buffer("b.c", int16_t(a.number), c_lang);
  buffer& c = *make_buffer("", int16_t(b.number), c_lang);
  buffer* chain[] = {&a, &b, &c};
  // The search includes the starting buffer and goes only towards the parents. So b finds its own
  // name, a does not find b below it, and b does not find the empty name of c.
  const ancestry_case straight[] = {
      {"own name", 1, "b.c", true},    {"grandparent", 2, "a.c", true},
      {"own empty name", 2, "", true}, {"not an ancestor", 0, "b.c", false},
      {"nowhere", 2, "z.c", false},    {"empty name above", 1, "", false},
  };
  for (const ancestry_case& k : straight)
    EXPECT_EQ(file_in_ancestry(*chain[k.start], k.file_name), k.expected) << k.name;

  a.parent_number = int16_t(c.number); // a <- b <- c <- a
  const ancestry_case cycle[] = {
      {"around the cycle", 0, "b.c", true},
      {"the empty name of c", 0, "", true},
      {"nowhere, the walk ends", 1, "z.c", false},
  };
  // From a the walk goes on to c and then to b, so both of their names are now found. From b it
  // passes a and c, comes back to b and has to stop there with false.
  for (const ancestry_case& k : cycle)
    EXPECT_EQ(file_in_ancestry(*chain[k.start], k.file_name), k.expected) << k.name;
}

} // namespace
