// The message line (row 2): messages, the line editor for strings and numbers,
// single-key questions and choice lists. Everything here is drawn in the status
// colour with the horizontal offset set to 0, and every question ends with the
// message line cleared.
#include "display/prompt.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "base/text_scan.h"
#include "display/display_width.h"
#include "base/utf8.h"
#include "display/window.h"
#include "display/display_state.h"
#include "base/key_codes.h"
#include "terminal/terminal.h"

namespace {

constexpr uint16_t message_row = 2;
constexpr uint16_t message_margin = 5; // a message shows at most columns - 5 columns
constexpr uint16_t slide_back_margin = 8;

// The line editor of prompt_string: the answer is laid out from the column
// after the prompt; a window of it slides so that its end stays on the row.
// Positions are bytes, always on the boundaries of cell groups (a character
// with the marks after it, base/utf8.h): a group is shown, stepped over and
// erased whole, as in the window. The column entries inside a group repeat
// the column it starts at.
class line_editor {
public:
  explicit line_editor(uint16_t prompt_end) : columns_{prompt_end} {}

  // Screen column just after the group ending at byte k with the present window.
  int64_t end_column(std::size_t k) const {
    return int64_t(columns_[k] - columns_[first_] + columns_[0]);
  }

  void back() {
    if (i_ == 0) return;
    const std::size_t old_end = i_;
    i_ = previous_cell_group_start(stored(), i_);
    // After a prompt that ends right of the limit the end never falls left of
    // it; the window must still slide back over a group it no longer shows,
    // or the erase below would wipe the prompt.
    const int64_t slide_limit = screen_columns() - slide_back_margin;
    auto slide_back = [&] { return first_ > 0 && (end_column(i_) < slide_limit || first_ > i_); };
    if (slide_back()) {
      while (slide_back()) first_ = previous_cell_group_start(stored(), first_);
      return;
    }
    for (std::size_t k = columns_[old_end] - columns_[i_]; k > 0; --k) terminal_tty_string("\b \b");
  }

  void forward() {
    if (i_ == longest_) return;
    put(std::string(stored().substr(i_, cell_group_length(stored(), i_))));
  }

  // A character goes in whole or not at all. A mark typed after a character
  // joins its group, which is drawn again with the mark in its cells.
  void put(std::string_view characters) {
    if (characters.empty()) return;
    const std::size_t end = i_ + characters.size();
    if (area_.size() < end) area_.resize(end);
    if (columns_.size() < end + 1) columns_.resize(end + 1);
    std::copy(characters.begin(), characters.end(), area_.begin() + std::ptrdiff_t(i_));
    // A shorter or longer character over one kept for Right must not leave half of it.
    if (end < longest_ && !is_character_boundary(stored(), end)) longest_ = end;
    const std::string_view answer(area_.data(), end);
    const std::size_t group = inside_cell_group(answer, i_) ? previous_cell_group_start(answer, i_) : i_;
    lay_out(answer, group);
    first_ = std::min(first_, group);
    while (end_column(end) >= screen_columns()) first_ += cell_group_length(answer, first_);
    if (first_ == shown_) {
      if (group < i_) terminal_move(message_row, uint16_t(end_column(group)));
      terminal_put_glyphs(group_glyphs(answer, group));
    }
    i_ = end;
    longest_ = std::max(longest_, i_);
  }

  // The prompt and the answer again, on a message line that was cleared and
  // may have another width: the columns are laid out anew and the window
  // slides so that the end of the answer stays on the row.
  void redraw(std::string_view prompt) {
    columns_[0] = put_message(prompt);
    const std::string_view answer(area_.data(), i_);
    lay_out(answer, 0);
    first_ = 0;
    while (first_ < i_ && end_column(i_) >= screen_columns())
      first_ += cell_group_length(answer, first_);
    shown_ = std::size_t(-1);
    show_window();
  }

  // Rewrites the shown part when the window has slid since it was last drawn.
  void show_window() {
    if (first_ == shown_) return;
    shown_ = first_;
    terminal_move(message_row, uint16_t(columns_[0]));
    terminal_put_glyphs(group_glyphs(std::string_view(area_.data(), i_), first_));
    terminal_clear_to_eol();
  }

  std::string answer() const { return std::string(area_.data(), i_); }

private:
  std::string_view stored() const { return stored(longest_); }
  std::string_view stored(std::size_t end) const {
    return std::string_view(area_.data(), std::max(end, longest_));
  }

  std::string area_;                 // the answer, and what Right may bring back after it
  std::vector<std::size_t> columns_; // screen column after each byte, columns_[0] the start
  std::size_t i_ = 0;
  std::size_t longest_ = 0;
  std::size_t first_ = 0;
  std::size_t shown_ = 0;

  // The columns of the groups of the text from the byte `from` (a group
  // boundary whose column is known) to its end.
  void lay_out(std::string_view text, std::size_t from) {
    for (std::size_t k = from; k < text.size();) {
      const std::size_t length = cell_group_length(text, k);
      for (std::size_t inside = k + 1; inside < k + length; ++inside) columns_[inside] = columns_[k];
      columns_[k + length] = columns_[k] + display_width_at(text, k, uint16_t(columns_[k] % 8));
      k += length;
    }
  }

  // What the groups of the text from the byte `from` to its end look like.
  std::u32string group_glyphs(std::string_view text, std::size_t from) const {
    std::u32string out;
    for (std::size_t k = from; k < text.size();) {
      const std::size_t length = cell_group_length(text, k);
      expand_group(out, text, k, length, uint16_t(columns_[k] % 8));
      k += length;
    }
    return out;
  }
};

// An item's text one glyph a column, as it is: no tab expansion. A character
// of several bytes (UTF-8 mode) is shown as the window shows it.
std::u32string item_glyphs(std::string_view text) {
  std::u32string glyphs;
  for (std::size_t i = 0; i < text.size();) {
    const text_character c = character_at(text, i);
    if (c.decoded)
      expand_character(glyphs, c, 0);
    else if (utf8_mode() && (c.code < 0x20 || c.code == 0x7F))
      glyphs.push_back(placeholder_glyph());
    else
      glyphs.push_back(glyph(c.code));
    i += c.length;
  }
  return glyphs;
}

// While a question waits, a resize can clear the screen: the question says
// how it is drawn again. Questions nest (a prompt inside a command's choice),
// so the one it replaced comes back afterwards.
class question_on_screen {
public:
  explicit question_on_screen(std::function<void()> redraw)
      : saved_(std::move(display().redraw_question)) {
    display().redraw_question = std::move(redraw);
  }
  ~question_on_screen() { display().redraw_question = std::move(saved_); }
  question_on_screen(const question_on_screen&) = delete;
  question_on_screen& operator=(const question_on_screen&) = delete;

private:
  std::function<void()> saved_;
};

// The part of an item inside the visible stretch of the list, at its column.
// The list starts at screen column list_column and is list_width columns wide;
// scroll is the list column shown first, so the item stands at shown_at.
void draw_choice_item(const choice_item& item, uint16_t list_column, int scroll, int list_width,
                      bool selected) {
  int shown_at = item.position - scroll;
  int length = item.length;
  if (-shown_at >= length || shown_at + length - list_width >= length) return;
  int cut_left = std::max(-shown_at, 0);
  int cut_right = std::max(shown_at + length - list_width, 0);
  const display_state& ds = display();
  terminal_set_attribute(selected ? ds.marked_status_colour : ds.status_colour);
  terminal_move(message_row, uint16_t(list_column + std::max(shown_at, 0)));
  const std::u32string glyphs = item_glyphs(item.text);
  const std::size_t end = std::size_t(length - cut_right);
  std::u32string shown = glyphs.substr(std::size_t(cut_left), end - std::size_t(cut_left));
  // A wide character cut by either end of the list shows as a placeholder.
  if (!shown.empty() && shown.front() == wide_right_half) shown.front() = placeholder_glyph();
  if (!shown.empty() && end < glyphs.size() && glyphs[end] == wide_right_half)
    shown.back() = placeholder_glyph();
  terminal_put_glyphs(shown);
}

void draw_all_items(const choice_item* items, uint16_t count, uint16_t selected,
                    uint16_t list_column, int scroll, int list_width) {
  for (uint16_t k = 0; k < count; ++k)
    draw_choice_item(items[k], list_column, scroll, list_width, k == selected);
}

// The offset that shows the selected item whole.
int scroll_for(const choice_item& item, int scroll, int list_width) {
  if (item.position + item.length > scroll + list_width)
    scroll = item.position + item.length - list_width;
  if (item.position < scroll) scroll = item.position;
  return scroll;
}

// The next item, cyclically after the selected one, whose text begins with c.
uint16_t item_starting_with(const choice_item* items, uint16_t count, uint16_t selected, char c) {
  for (uint16_t step = 1; step <= count; ++step) {
    uint16_t k = uint16_t((selected + step) % count);
    if (!items[k].text.empty() && items[k].text[0] == c) return k;
  }
  return selected;
}

} // namespace

void show_message(std::string_view text) {
  if (!text.empty()) {
    put_message(text);
  } else if (display().message_shown) {
    clear_message();
  }
  restore_edit_cursor();
}

void show_notice(std::string_view text) {
  show_message(text);
  terminal_flush_rows(message_row, message_row);
}

uint16_t put_message(std::string_view text) {
  terminal_move(message_row, 0);
  terminal_set_attribute(display().status_colour);
  uint16_t written = draw_text(text, 0, uint16_t(screen_columns() - message_margin), 0);
  terminal_clear_to_eol();
  display().message_shown = true;
  display().message_text.assign(text);
  return written;
}

void clear_message() {
  terminal_move(message_row, 0);
  terminal_set_attribute(display().status_colour);
  terminal_clear_to_eol();
  display().message_shown = false;
}

void redraw_message_line() {
  display_state& d = display();
  if (d.redraw_question) {
    d.redraw_question();
  } else if (d.message_shown) {
    std::string text = d.message_text;
    show_message(text);
  }
}

bool prompt_string(std::string_view prompt, std::string& answer) {
  line_editor editor(put_message(prompt));
  question_on_screen on_screen([&] {
    terminal_set_attribute(display().status_colour);
    editor.redraw(prompt);
  });
  for (;;) {
    const typed_key typed = terminal_read_typed_key();
    const key_code key = typed.code;
    if (key == key_enter || key == key_escape) {
      clear_message();
      restore_edit_cursor();
      answer = key == key_enter ? editor.answer() : std::string();
      return key == key_enter;
    }
    terminal_set_attribute(display().status_colour);
    if (key == key_backspace || key == key_delete_character || key == key_left) {
      editor.back();
    } else if (key == key_right) {
      editor.forward();
    } else if (key == key_text) {
      editor.put(typed.text);
    } else if (key < 256) {
      const char byte = char(key);
      editor.put(std::string_view(&byte, 1));
    } else {
      continue;
    }
    editor.show_window();
  }
}

bool prompt_character(std::string_view prompt, std::string& character) {
  put_message(prompt);
  question_on_screen on_screen([&] { put_message(prompt); });
  typed_key typed;
  do {
    typed = terminal_read_typed_key();
  } while (typed.code >= 256 && typed.code != key_escape && typed.code != key_text);
  const key_code key = typed.code;
  if (key == key_text)
    character = typed.text;
  else
    character.assign(1, char(key & 0xFF));
  clear_message();
  restore_edit_cursor();
  return key != key_escape;
}

bool prompt_number(std::string_view prompt, uint64_t& value) {
  std::string answer;
  if (!prompt_string(prompt, answer)) return false;
  read_number(answer, 0, value);
  return true;
}

bool prompt_choice(std::string_view prompt, const choice_item*& chosen, choice_item* items,
                   uint16_t count, uint16_t initial_index) {
  uint16_t list_column = put_message(prompt);
  int list_width = screen_columns() - list_column;
  uint16_t position = 0;
  for (uint16_t k = 0; k < count; ++k) {
    if (items[k].text.empty()) items[k].text = " ";
    items[k].position = position;
    items[k].length = uint16_t(item_glyphs(items[k].text).size()); // columns
    position = uint16_t(position + items[k].length + 1);
  }
  uint16_t selected = count ? std::min<uint16_t>(initial_index, uint16_t(count - 1)) : 0;
  int scroll = count ? scroll_for(items[selected], 0, list_width) : 0;
  draw_all_items(items, count, selected, list_column, scroll, list_width);
  question_on_screen on_screen([&] {
    list_column = put_message(prompt);
    list_width = screen_columns() - list_column;
    if (count) scroll = scroll_for(items[selected], 0, list_width);
    draw_all_items(items, count, selected, list_column, scroll, list_width);
    restore_edit_cursor();
  });
  key_code key;
  for (;;) {
    restore_edit_cursor();
    key = terminal_read_key();
    if (key == key_enter || key == key_escape) break;
    if (count == 0) {
      terminal_beep();
      continue;
    }
    draw_choice_item(items[selected], list_column, scroll, list_width, false);
    if (key == key_tab || key == key_right) {
      if (selected + 1 < count) ++selected;
    } else if (key == key_left) {
      if (selected > 0) --selected;
    } else if (key == key_up) {
      selected = 0;
    } else if (key == key_down) {
      selected = uint16_t(count - 1);
    } else if (key >= 32 && key <= 126) {
      selected = item_starting_with(items, count, selected, char(key));
    } else {
      restore_edit_cursor();
      terminal_beep();
    }
    int new_scroll = scroll_for(items[selected], scroll, list_width);
    if (new_scroll == scroll) {
      draw_choice_item(items[selected], list_column, scroll, list_width, true);
    } else {
      scroll = new_scroll;
      terminal_set_attribute(display().status_colour);
      terminal_move(message_row, list_column);
      terminal_clear_to_eol();
      draw_all_items(items, count, selected, list_column, scroll, list_width);
    }
  }
  clear_message();
  if (key == key_escape || count == 0) return false;
  chosen = &items[selected];
  return true;
}

bool prompt_yes_no(std::string_view prompt, bool& yes) {
  std::array<choice_item, 2> yes_no{{{"yes", 1}, {"no", 0}}};
  const choice_item* chosen = nullptr;
  if (!prompt_choice(prompt, chosen, yes_no.data(), uint16_t(yes_no.size()), 0)) return false;
  yes = chosen->value == 1;
  return true;
}
