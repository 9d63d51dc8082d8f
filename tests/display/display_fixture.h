#pragma once
// A fresh editor on a 25-row in-memory screen with one buffer whose top fold
// the tests fill, and helpers to build trees and move the cursor.
#include <memory>
#include <string>
#include <string_view>

#include "display/window.h"
#include "entry/editor_state.h"
#include "support/fresh_editor.h"
#include "support/memory_screen.h"
#include "text/buffer.h"
#include "text/node.h"

class display_test : public fresh_editor {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    open_screen(25);
    auto lang = std::make_unique<language>();
    lang->name = "plain";
    lang->tab_size = 8;
    plain = lang.get();
    ed().text.languages.push_back(std::move(lang));
    ed().text.language_count = 1;
    auto b = std::make_unique<buffer>();
    b->top_fold = make_fold("", 0, 0);
    b->current_fold = b->top_fold.get();
    b->lang = plain;
    b->file_name = "notes.txt";
    buf = b.get();
    ed().text.buffers.push_back(std::move(b));
    ed().text.buffer_count = 1;
    ed().text.current_buffer = buf;
  }

  void open_screen(uint16_t rows) {
    screen = &use_memory_screen(rows);
    ed().terminal.screen_rows = rows;
  }

  fold& top() { return *buf->top_fold; }

  // Appends a node at the end of the fold and leaves the cursor where it was.
  node* append(fold& f, node_ptr n) {
    uint16_t index = f.cursor_index;
    seek_index(f, uint16_t(f.node_count - 1));
    node* added = n.get();
    insert_node(f, std::move(n));
    seek_index(f, index);
    return added;
  }
  node* append_line(fold& f, std::string_view text) { return append(f, make_text_node(text)); }
  void append_lines(fold& f, int count, std::string_view prefix = "line ") {
    for (int k = 0; k < count; ++k) append_line(f, std::string(prefix) + std::to_string(k));
  }
  // Appends a fold node and returns its record.
  fold& append_fold(fold& f, std::string_view tag, uint16_t indent, uint16_t open) {
    return *append(f, make_fold_node(tag, indent, open))->fold_record();
  }

  // Moves the current fold's cursor as the line commands do.
  void cursor_to(uint16_t index) {
    buf->line = uint64_t(int64_t(buf->line) + seek_index(*buf->current_fold, index));
  }
  void move_down() {
    fold& f = *buf->current_fold;
    buf->line = uint64_t(int64_t(buf->line) + step_forward(f));
    anchor_row_below();
  }
  void move_up() {
    fold& f = *buf->current_fold;
    buf->line = uint64_t(int64_t(buf->line) + step_back(f));
    anchor_row_above();
  }

  // Draws everything, then starts counting what the next update writes.
  void settle() {
    full_redraw();
    screen->reset_counts();
  }

  std::string row(uint16_t r) const { return screen->row_text(r); }
  uint8_t glyph(uint16_t r, uint16_t c) const { return screen->cell(r, c).character; }
  uint8_t colour(uint16_t r, uint16_t c) const { return screen->attribute_at(r, c); }

  // Rows 3 and below that the last update wrote or cleared.
  int window_rows_written() const {
    int count = 0;
    for (std::size_t r = first_window_row; r < screen->rows_touched.size(); ++r) {
      count += screen->rows_touched[r] ? 1 : 0;
    }
    return count;
  }
  bool window_row_written(uint16_t r) const {
    return r < screen->rows_touched.size() && screen->rows_touched[r];
  }

  memory_screen* screen = nullptr;
  buffer* buf = nullptr;
  language* plain = nullptr;
};
