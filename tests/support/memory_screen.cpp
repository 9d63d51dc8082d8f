/*
 * Drawing calls land in grid_, which tests read back, and bump the public counters on the way.
 * Once count_bytes has made wire_, the drawing, scrolling and cursor calls are mirrored to it too,
 * and flush encodes it to learn how many bytes a terminal would get. Input runs the other way: the
 * push functions fill keys_, texts_ and sizes_, and read_key takes from them in step.
 * install_screen hands the screen to the editor, after which both sides work on the same object.
 */
#include "support/memory_screen.h"

#include <algorithm>

#include "entry/editor_state.h"
#include "base/utf8.h"

// In the initializers rows and columns mean the parameters, so rows_touched starts with one false
// mark per row whatever order the members are declared in.
memory_screen::memory_screen(uint16_t rows, uint16_t columns)
    : rows(rows), columns(columns), rows_touched(rows), grid_(rows, columns) {}

int memory_screen::current_rows() {
  return rows;
}

int memory_screen::current_columns() {
  return columns;
}

// Forced refusals are used up before the size is looked at: with modes_to_refuse at 1 on a 25 by
// 80 screen, a first request for 25 by 80 fails and a second succeeds. An accepted mode is just
// recorded; rows, columns and grid_ keep the terminal's size. A refusal leaves the last accepted
// mode in place.
bool memory_screen::set_mode(uint16_t wanted_rows, uint16_t wanted_columns) {
  if (modes_to_refuse > 0) {
    --modes_to_refuse;
    return false;
  }
  if (wanted_rows == 0 || wanted_rows > rows || wanted_rows > largest_mode ||
      wanted_columns > columns || wanted_columns < 80)
    return false;
  mode_rows = wanted_rows;
  mode_columns = wanted_columns;
  return true;
}

// This draws on grid_ directly, so strings_written and rows_touched do not move. The corners given
// to clear are inclusive, hence the minus one.
void memory_screen::show_too_small() {
  grid_.clear(0, 0, uint16_t(rows - 1), uint16_t(columns - 1), 7);
  grid_.put(0, 0, U"terminal too small", 7);
}

// The queue's length now is the number of keys ahead of the change. With three ordinary keys
// queued, after_keys is 3, three reads return those keys and the fourth returns terminal_resized.
// Keys pushed later do not alter it.
void memory_screen::push_resize(uint16_t new_rows, uint16_t new_columns) {
  sizes_.push_back({keys_.size(), new_rows, new_columns});
}

void memory_screen::take_pending_size() {
  // Copied, not referenced, because pop_front destroys the entry.
  const pending_size size = sizes_.front();
  sizes_.pop_front();
  for (pending_size& later : sizes_) later.after_keys -= size.after_keys;
  cell_grid grid(size.rows, size.columns);
  for (uint16_t row = 0; row < std::min(rows, size.rows); ++row)
    for (uint16_t column = 0; column < std::min(columns, size.columns); ++column) {
      const screen_cell& kept = grid_.cell(row, column);
      grid.put(row, column, std::u32string_view(&kept.character, 1), kept.attribute);
    }
  grid_ = std::move(grid);
  // Updated after the copy above, which needs the old size to find the part both grids share.
  rows = size.rows;
  columns = size.columns;
  // The marks start afresh at the new length, so rows touched before the resize no longer count.
  rows_touched.assign(rows, false);
  if (wire_) wire_->resize(rows, columns, rows, columns);
}

void memory_screen::take_over() {
  ++take_overs;
  taken_over = true;
}

void memory_screen::give_back() {
  ++give_backs;
  taken_over = false;
  cursor_shape = cursor_shape_found;
}

// xterm's capabilities, in terminfo's notation.
void memory_screen::count_bytes() {
  output_capabilities caps;
  // %i makes the zero-based parameters one-based: row 4, column 9 goes out as ESC [5;10H.
  caps.cursor_address = "\x1b[%i%p1%d;%p2%dH";
  caps.cursor_home = "\x1b[H";
  caps.carriage_return = "\r";
  caps.column_address = "\x1b[%i%p1%dG";
  caps.row_address = "\x1b[%i%p1%dd";
  caps.cursor_right = "\x1b[C";
  caps.cursor_right_n = "\x1b[%p1%dC";
  caps.cursor_left = "\b";
  caps.cursor_left_n = "\x1b[%p1%dD";
  caps.cursor_up = "\x1b[A";
  caps.cursor_up_n = "\x1b[%p1%dA";
  caps.cursor_down = "\n";
  caps.cursor_down_n = "\x1b[%p1%dB";
  caps.clear_eol = "\x1b[K";
  caps.clear_all = "\x1b[H\x1b[2J";
  caps.insert_lines = "\x1b[%p1%dL";
  caps.delete_lines = "\x1b[%p1%dM";
  caps.scroll_region = "\x1b[%i%p1%d;%p2%dr";
  caps.insert_characters = "\x1b[%p1%d@";
  caps.delete_characters = "\x1b[%p1%dP";
  caps.background_erase = true;
  caps.utf8 = true;
  wire_ = std::make_unique<output_model>();
  wire_->set_capabilities(caps);
  wire_->resize(rows, columns, rows, columns);
  // The model gets the present cells and cursor first, so that later flushes are measured against
  // what is already on the screen.
  for (uint16_t row = 0; row < rows; ++row)
    for (uint16_t column = 0; column < columns; ++column) {
      const screen_cell& shown = grid_.cell(row, column);
      wire_->put(row, column, std::u32string_view(&shown.character, 1), shown.attribute);
    }
  wire_->place_cursor(cursor_row, cursor_column);
  // These bytes are dropped without being added to bytes_sent; otherwise the first flush would be
  // charged for the whole screen.
  std::string already_shown; // the terminal starts out showing the screen as it is
  wire_->encode(already_shown);
}

// The check keeps a row below the screen from indexing past rows_touched.
void memory_screen::touch(uint16_t row) {
  if (row < rows) rows_touched[row] = true;
}

// The call is counted and its row marked whatever it changes: rewriting the same cells still
// raises strings_written. The two byte versions below do likewise.
void memory_screen::put_cells(uint16_t row, uint16_t column, std::u32string_view glyphs,
                              uint8_t attribute) {
  ++strings_written;
  grid_.put(row, column, glyphs, attribute);
  if (wire_) wire_->put(row, column, glyphs, attribute);
  touch(row);
}

void memory_screen::put_bytes(uint16_t row, uint16_t column, std::string_view bytes,
                              uint8_t attribute) {
  ++strings_written;
  grid_.put_bytes(row, column, bytes, attribute);
  if (wire_) wire_->put_bytes(row, column, bytes, attribute);
  touch(row);
}

void memory_screen::put_bytes_to_end(uint16_t row, uint16_t column, std::string_view bytes,
                                     uint8_t attribute) {
  ++strings_written;
  grid_.put_bytes_to_end(row, column, bytes, attribute);
  if (wire_) wire_->put_bytes_to_end(row, column, bytes, attribute);
  touch(row);
}

// The bottom row is included: top 2 and bottom 4 mark rows 2, 3 and 4. A clear does not count in
// strings_written.
void memory_screen::clear_rectangle(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                                    uint8_t attribute) {
  grid_.clear(top, left, bottom, right, attribute);
  if (wire_) wire_->clear(top, left, bottom, right, attribute);
  for (uint32_t row = top; row <= bottom && row < rows; ++row) touch(uint16_t(row));
}

// A scroll counts as one line inserted and marks no row, so rows_written() tells redrawn rows from
// rows that merely moved. scroll_up does the same with lines_deleted.
void memory_screen::scroll_down(uint16_t top, uint16_t bottom, uint8_t attribute) {
  ++lines_inserted;
  grid_.scroll_down(top, bottom, attribute);
  if (wire_) wire_->scroll(true, top, bottom, attribute);
}

void memory_screen::scroll_up(uint16_t top, uint16_t bottom, uint8_t attribute) {
  ++lines_deleted;
  grid_.scroll_up(top, bottom, attribute);
  if (wire_) wire_->scroll(false, top, bottom, attribute);
}

void memory_screen::place_cursor(uint16_t row, uint16_t column) {
  cursor_row = row;
  cursor_column = column;
  if (wire_) wire_->place_cursor(row, column);
}

// Shapes 0 to 3 are kept; another value, such as 4, falls back to cursor_shape_found.
void memory_screen::set_cursor_shape(int shape) {
  cursor_shape = shape >= 0 && shape <= 3 ? shape : cursor_shape_found;
}

void memory_screen::beep() {
  ++beeps;
}

void memory_screen::flush() {
  ++flushes;
  if (!wire_) return;
  // A new string for each flush, so its size is what this flush alone adds.
  std::string bytes;
  wire_->encode(bytes);
  bytes_sent += bytes.size();
}

key_code memory_screen::read_key() {
  // A resize that is due comes before the key check, so one pushed after the last key is still
  // reported instead of the script running out. The new size is in place before the caller sees
  // terminal_resized.
  if (!sizes_.empty() && sizes_.front().after_keys == 0) {
    take_pending_size();
    return terminal_resized;
  }
  // The real keyboard never delivers 0; a script holding one is skipped alike.
  while (!keys_.empty() && keys_.front() == 0) {
    keys_.pop_front();
    for (pending_size& size : sizes_) --size.after_keys;
  }
  // Throwing ends a main loop that would otherwise wait for a key that cannot come.
  if (keys_.empty()) throw out_of_scripted_keys();
  key_code key = keys_.front();
  keys_.pop_front();
  // Texts pair with key_text keys by order alone. Queue such keys through push_key_text: one
  // pushed bare would take the text meant for a later one. last_text_ stays until the next text
  // replaces it.
  if (key == key_text && !texts_.empty()) {
    last_text_ = texts_.front();
    texts_.pop_front();
  }
  for (pending_size& size : sizes_) --size.after_keys;
  return key;
}

void memory_screen::push_key(key_code code) {
  keys_.push_back(code);
}

void memory_screen::push_keys(std::initializer_list<key_code> codes) {
  for (key_code code : codes) push_key(code);
}

void memory_screen::push_text(std::string_view characters) {
  // Without the cast, a byte such as 0xE9 would turn negative where char is signed; with it the
  // key is 233.
  for (char c : characters) push_key(static_cast<uint8_t>(c));
}

// For "a" followed by the bytes C3 A9, i goes 0, 1, 3 and two keys are queued: 0x61, then a
// key_text holding both bytes.
void memory_screen::push_typed(std::string_view utf8_text) {
  for (std::size_t i = 0; i < utf8_text.size();) {
    const std::size_t length = character_length(utf8_text, i);
    if (length == 1) {
      push_key(static_cast<uint8_t>(utf8_text[i]));
    } else {
      push_key_text(utf8_text.substr(i, length));
    }
    i += length;
  }
}

void memory_screen::push_key_text(std::string_view character) {
  push_key(key_text);
  texts_.emplace_back(character);
}

std::string memory_screen::row_text(uint16_t row) const {
  return grid_.row_text(row);
}

const screen_cell& memory_screen::cell(uint16_t row, uint16_t column) const {
  return grid_.cell(row, column);
}

// Clears counts and row marks; the cells, cursor, mode and queued keys stay, so a test can reset
// halfway through a script.
void memory_screen::reset_counts() {
  strings_written = lines_inserted = lines_deleted = beeps = flushes = take_overs = give_backs = 0;
  bytes_sent = 0;
  std::fill(rows_touched.begin(), rows_touched.end(), false);
}

// Counts rows, not writes: a row written three times adds one.
int memory_screen::rows_written() const {
  return int(std::count(rows_touched.begin(), rows_touched.end(), true));
}

// The size is read before the move, which leaves screen null. Ownership passes to the terminal
// state.
void install_screen(std::unique_ptr<memory_screen> screen) {
  terminal_state& t = ed().terminal;
  t.screen_rows = screen->rows;
  t.screen_columns = screen->columns;
  t.platform = std::move(screen);
  t.terminal_row = t.terminal_column = 0;
  t.mode_request = terminal_mode_keep_rows;
  terminal_set_attribute(7);
}

memory_screen& use_memory_screen(uint16_t rows, uint16_t columns) {
  auto screen = std::make_unique<memory_screen>(rows, columns);
  // Taken before the move empties the pointer; the reference holds for as long as the editor keeps
  // this screen as its platform.
  memory_screen& installed = *screen;
  install_screen(std::move(screen));
  return installed;
}
