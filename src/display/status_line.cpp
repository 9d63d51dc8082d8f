// The two status lines. Every field remembers what it shows, so an ordinary key
// stroke writes only what changed: usually the line and column numbers.
#include "display/status_line.h"

#include <algorithm>
#include <string>

#include "base/base_state.h"
#include "display/window.h"
#include "display/display_state.h"
#include "base/utf8.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "text/buffer.h"

namespace {

// The field layout, as margins from the right edge. The fields on the left
// (file name, modified mark, language, fold tag, autoindent) are placed
// against the first 80 columns and so keep their columns on a wider screen;
// the ones on the right (line and column, mode, tab size) are placed against
// the screen's own right edge. At 80 columns the two are the same.
constexpr uint16_t layout_columns = 80;
constexpr uint16_t file_name_margin = 22;
constexpr uint16_t modified_margin = 22; // the free column between file name and language
constexpr uint16_t language_margin = 21;
constexpr uint16_t language_width = 10;
constexpr uint16_t fold_tag_margin = 23;
constexpr uint16_t line_blank_margin = 10;
constexpr uint16_t column_margin = 4;
constexpr uint16_t autoindent_margin = 22;
constexpr uint16_t mode_margin = 11;
constexpr uint16_t tab_margin = 2;

// Writes text from (row, column) without passing the right edge of the row.
void put_in_row(std::string_view text, uint16_t row, uint16_t column) {
  uint16_t columns = terminal().screen_columns;
  if (column >= columns) return;
  terminal_move(row, column);
  terminal_put_string(text.substr(0, columns - column));
}

// Where the line and column numbers go. They have their ten columns at the
// right edge; numbers too long for them move the field left, and the fields
// to its left give way (they are cut where it begins).
struct position_layout {
  std::string line, column;
  int line_start, column_start, field_start;
};

position_layout layout_position(uint16_t columns, uint64_t line, uint64_t column) {
  position_layout p{std::to_string(line + 1), std::to_string(column + 1), 0, 0, 0};
  const int right = columns;
  p.column_start = std::min(right - int(column_margin), right - int(p.column.size()));
  p.line_start = p.column_start - 1 - int(p.line.size());
  p.field_start = std::max(0, std::min(right - int(line_blank_margin), p.line_start));
  p.line_start = std::max(p.line_start, 0);
  p.column_start = std::max(p.column_start, 0);
  return p;
}

position_layout current_position(uint16_t columns) {
  return layout_position(columns, current_buffer().line, cursor_display_column());
}

void update_position(const position_layout& p, bool moved) {
  status_memory& st = display().status;
  const uint64_t line = current_buffer().line, column = cursor_display_column();
  if (line == st.line && column == st.column) return;
  if (p.line_start > p.field_start)
    put_in_row(std::string(std::size_t(p.line_start - p.field_start), ' '), 0, uint16_t(p.field_start));
  st.line = line;
  put_in_row(p.line, 0, uint16_t(p.line_start));
  // The separator moves with the column number once that passes its four
  // columns, and the cell it leaves may hold a digit of before.
  const bool column_moved =
      st.column == UINT64_MAX ||
      layout_position(terminal().screen_columns, line, st.column).column_start != p.column_start;
  if (moved || column_moved) put_in_row(" ", 0, uint16_t(p.column_start - 1));
  st.column = column;
  put_in_row(p.column, 0, uint16_t(p.column_start));
  if (p.column_start + int(p.column.size()) < terminal().screen_columns) terminal_clear_to_eol();
  st.position_start = uint16_t(p.field_start);
}

// A field of the given width from start, cut so that it ends before the
// column that separates it from the position field.
uint16_t width_before(int position_start, int start, uint16_t width) {
  return uint16_t(std::clamp(position_start - 1 - start, 0, int(width)));
}

void update_language_settings(uint16_t left, uint16_t right, const language& lang) {
  status_memory& st = display().status;
  if (st.autoindent == lang.autoindent && st.tab_size == lang.tab_size) return;
  put_in_row(lang.autoindent ? "autoindent" : "          ", 1, uint16_t(left - autoindent_margin));
  if (lang.tab_size == 0) {
    put_in_row("^I", 1, uint16_t(right - tab_margin));
  } else {
    std::string number = std::to_string(lang.tab_size);
    put_in_row(number, 1, uint16_t(right - tab_margin));
    if (number.size() == 1) terminal_clear_to_eol();
  }
  st.autoindent = lang.autoindent;
  st.tab_size = lang.tab_size;
}

void update_modified_mark(uint16_t columns, const buffer& b) {
  status_memory& st = display().status;
  const int16_t modified = b.modified ? 1 : 0;
  if (modified == st.modified) return;
  put_in_row(modified ? "*" : " ", 0, uint16_t(columns - modified_margin));
  st.modified = modified;
}

void update_mode(uint16_t columns) {
  status_memory& st = display().status;
  uint16_t mode = base().insert_mode;
  if (mode == st.insert_mode) return;
  put_in_row(mode ? " insert " : "overtype", 1, uint16_t(columns - mode_margin));
  st.insert_mode = mode;
}

} // namespace

void draw_status_field(std::string& remembered, uint16_t& remembered_width, uint16_t width,
                       std::string_view source, uint16_t row, uint16_t column) {
  // A UTF-8 character takes at least one column and at most four bytes.
  const std::size_t bytes = utf8_mode() ? std::size_t(width) * 4 : width;
  std::string_view shown = source.substr(0, boundary_at_or_before(source, bytes));
  if (shown == remembered) return;
  remembered.assign(shown);
  terminal_move(row, column);
  uint16_t written = draw_text(remembered, 0, width, 0);
  if (remembered_width > written) {
    terminal_put_string(std::string(remembered_width - written, ' '));
  }
  remembered_width = written;
}

void update_status() {
  display_state& d = display();
  status_memory& st = d.status;
  terminal_set_attribute(d.status_colour);
  const uint16_t left = layout_columns;
  const uint16_t right = terminal().screen_columns;
  const buffer& b = current_buffer();
  const language& lang = current_language();
  const position_layout position = current_position(right);
  const bool moved = position.field_start != st.position_start;
  if (moved) {
    // The field moved: what it covered is blank until the fields are drawn again.
    if (st.position_start > 0 && st.position_start < position.field_start)
      put_in_row(std::string(std::size_t(position.field_start - st.position_start), ' '),
                 0, st.position_start);
    st.line = UINT64_MAX;
    st.modified = -1;
    st.language_name.clear(); // drawn again at its width
  }
  draw_status_field(st.file_name, st.file_name_width,
                    width_before(position.field_start, 0, uint16_t(left - file_name_margin)),
                    b.file_name, 0, 0);
  if (position.field_start > left - modified_margin) update_modified_mark(left, b);
  draw_status_field(st.language_name, st.language_width,
                    width_before(position.field_start, left - language_margin, language_width),
                    lang.name, 0, uint16_t(left - language_margin));
  draw_status_field(st.fold_tag, st.fold_tag_width, uint16_t(left - fold_tag_margin),
                    current_fold().tag(), 1, 0);
  update_position(position, moved);
  update_language_settings(left, right, lang);
  update_mode(right);
}

void forget_status() {
  status_memory& st = display().status;
  st.file_name.clear();
  st.language_name.clear();
  st.fold_tag.clear();
  st.line = UINT64_MAX;
  st.column = UINT64_MAX;
  st.position_start = 0;
  st.autoindent = -1;
  st.tab_size = -1;
  st.insert_mode = -1;
  st.modified = -1;
}
