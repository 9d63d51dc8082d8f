#pragma once
// A fresh editor holding one buffer whose top fold is built from a short
// description, with helpers that run actions and read the tree back.
//
// Description lines: "text" is a text line, "{{{tag" opens a closed fold and
// "}}}" ends it, ":::name" is a closed virtual fold.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/editor_error.h"
#include "commands/cursor_line.h"
#include "entry/editor_state.h"
#include "interpreter/action.h"
#include "support/editor_errors.h"
#include "support/keys.h"
#include "support/message_screen.h"
#include "support/tree_lines.h"
#include "text/buffer.h"
#include "text/history.h"
#include "text/node.h"
#include "text/undelete_stack.h"

class editing_test : public message_screen_fixture {
protected:
  void SetUp() override {
    message_screen_fixture::SetUp();
    lang = make_language("test", "", "", "", "", 0, 0);
    buf = make_buffer("", -1, lang);
    ed().text.current_buffer = buf;
  }

  // Fills the top fold; the cursor ends on its first line, column 0.
  void load(const std::vector<std::string_view>& lines) {
    std::vector<fold*> open{buf->top_fold.get()};
    for (std::string_view line : lines) {
      fold& f = *open.back();
      if (line.starts_with("{{{")) {
        insert_node(f, make_fold_node(line.substr(3), 0, 0));
        fold* inner = f.current->fold_record();
        step_forward(f);
        open.push_back(inner);
      } else if (line == "}}}") {
        open.pop_back();
      } else if (line.starts_with(":::")) {
        insert_node(f, make_virtual_fold_node(line.substr(3), 0, 0));
        step_forward(f);
      } else {
        insert_node(f, make_text_node(line));
        step_forward(f);
      }
    }
    for (fold* f : open) rewind_fold(*f);
    buf->line = 0;
    buf->modified = false;
    clear_history(*buf); // the loaded lines are where the history starts
  }

  fold& cur() { return *buf->current_fold; }
  node& cursor_node() { return *cur().current; }

  // Puts the cursor on node index i of the current fold, at a column.
  void place(uint64_t index, uint64_t column) {
    buf->line = uint64_t(int64_t(buf->line) + seek_index(cur(), index));
    set_cursor_column(column);
  }

  // The current fold's lines: text as it is, "{{{tag", ":::name", "^".
  static std::vector<std::string> lines_of(const fold& f) {
    std::vector<std::string> out;
    for (const node* n = f.first; n; n = n->next) out.push_back(describe(*n));
    return out;
  }
  std::vector<std::string> lines() { return lines_of(cur()); }

  static std::string describe(const node& n) {
    switch (n.kind()) {
    case node_kind::text_line: return std::string(n.text());
    case node_kind::fold: return "{{{" + std::string(node_text(n));
    case node_kind::virtual_fold: return ":::" + std::string(node_text(n));
    case node_kind::end_marker: return "^";
    }
    return "?";
  }

  // Runs an action; true when it ran to its end.
  bool run(std::string_view action) { return run_action(action); }

  // Binds each key name to its action, as a configuration file would.
  void bind_keys(std::initializer_list<std::pair<const char*, const char*>> bindings) {
    for (const auto& [key, action] : bindings)
      ASSERT_TRUE(run(std::string("key_bind \"") + key + "\" \"" + action + "\""));
  }

  // The keys that move over characters and words and delete and split them,
  // bound as a configuration binds them.
  void bind_character_keys() {
    bind_keys({
        {"Left", "character_left"},
        {"Right", "character_right"},
        {"^H", "character_delete_left"},
        {"Del", "character_delete_right"},
        {"^M", "line_split"},
        {"^Right", "word_right"},
        {"^Left", "word_left"},
    });
  }

  // The named keys pressed, or the text typed a byte a key, and run through
  // the main loop until none is left.
  void keys(std::initializer_list<std::string_view> names) {
    push_keys(*screen, names);
    run_keys(*screen);
  }
  void type(std::string_view text) {
    type_text(*screen, text);
    run_keys(*screen);
  }

  uint64_t line_from_tree() const { return ::line_from_tree(*buf); }
  void expect_line_in_step() { EXPECT_EQ(buf->line, line_from_tree()); }

  language* lang = nullptr;
  buffer* buf = nullptr;
};
