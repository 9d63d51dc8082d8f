#pragma once
// What the terminal shows and what the editor wants it to show, and the bytes
// that bring the one to the other. The editor's writes, clears and scrolls
// change the wanted cells only; encode sends just the cells that differ, with
// the shortest cursor moves the terminal offers, a clear to the end of the row
// where that is shorter than blanks, and the line insertions and deletions of
// scrolling when they save more than they cost.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/cell_grid.h"

// The terminfo strings the encoder may use; an empty one is never used. The
// parameterised ones are formatted by terminfo_format.
struct output_capabilities {
  std::string cursor_address, cursor_home, carriage_return, column_address, row_address;
  std::string cursor_right, cursor_right_n, cursor_left, cursor_left_n;
  std::string cursor_up, cursor_up_n, cursor_down, cursor_down_n;
  std::string clear_eol, clear_all, insert_lines, delete_lines, scroll_region;
  std::string scroll_forward, scroll_reverse; // ind, ri: at the region's bottom, top, they scroll it
  std::string insert_characters, delete_characters; // ich, dch: the rest of the row shifts
  bool background_erase = false; // bce: a clear takes the background colour in force
  bool utf8 = false;             // glyphs are sent as UTF-8
  // A terminal without colours shows an attribute with a background as
  // standout and one with a bright foreground as bold, after sgr0.
  bool colours = true;
  std::string attributes_off, standout, bold;
};

class output_model {
public:
  void set_capabilities(const output_capabilities& caps);
  // The editor's area, inside a device of the given size. What the terminal
  // shows becomes unknown.
  void resize(uint16_t rows, uint16_t columns, uint16_t device_rows, uint16_t device_columns);
  uint16_t rows() const { return wanted_.rows(); }
  uint16_t columns() const { return wanted_.columns(); }

  // The terminal has been cleared (clear_all) with the attribute in force;
  // -1: with the terminal's default colours, which no attribute matches.
  void terminal_cleared(int attribute);
  // Something else has written to the terminal: its cells, cursor, colours and
  // scroll region are unknown, so the next encode sends everything.
  void forget_terminal();
  // Appends a clear of the whole terminal in the attribute of the wanted
  // screen's last cell, the one an encode of a new screen would clear in;
  // false (nothing appended) where a clear does not take that colour (no bce).
  bool clear_terminal(std::string& out);

  void put(uint16_t row, uint16_t column, std::u32string_view glyphs, uint8_t attribute);
  void put_bytes(uint16_t row, uint16_t column, std::string_view bytes, uint8_t attribute) {
    wanted_.put_bytes(row, column, bytes, attribute);
  }
  void put_bytes_to_end(uint16_t row, uint16_t column, std::string_view bytes, uint8_t attribute) {
    wanted_.put_bytes_to_end(row, column, bytes, attribute);
  }
  void clear(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, uint8_t attribute);
  void scroll(bool down, uint16_t top, uint16_t bottom, uint8_t attribute);
  void place_cursor(uint16_t row, uint16_t column);
  const cell_grid& wanted() const { return wanted_; }
  const cell_grid& shown() const { return shown_; }

  // Appends the bytes that make the terminal show the wanted cells with the
  // cursor in its place; afterwards the terminal shows what is wanted.
  void encode(std::string& out);
  // The same for some rows only (all of them while a scroll is pending); the
  // others follow with a later encode.
  void encode_rows(std::string& out, uint16_t top, uint16_t bottom);
  bool up_to_date() const; // nothing would be sent

  // Where the terminal's state is after the model's bytes; for the caller's
  // own sequences (a region reset, the cursor shape).
  void cursor_unknown() { cursor_row_ = cursor_column_ = unknown; }
  void region_unknown() { region_top_ = region_bottom_ = unknown; }
  // The caller has set the scroll region (which homes the cursor).
  void region_set(int top, int bottom) {
    region_top_ = top;
    region_bottom_ = bottom;
    cursor_unknown();
  }

private:
  static constexpr int unknown = -1;
  static constexpr int pending_wrap = -2; // column: past the last one, not yet wrapped

  struct scroll_step {
    bool down;
    uint16_t top, bottom;
    uint8_t attribute;
    uint16_t count;
  };

  bool cell_differs(uint16_t row, uint16_t column) const;
  void mark_unknown(uint16_t row);
  bool row_may_differ(uint16_t row) const;
  void note_differences(uint16_t row);
  // The columns [begin, end) outside which the row shows what is wanted.
  struct column_span {
    uint16_t begin, end;
  };
  column_span differing_span(uint16_t row) const;
  bool row_differs(uint16_t row) const;
  // Notes which cells of [begin, end) differ (a wide character's two cells
  // together), for differing() to answer; cells outside do not.
  void find_differences(uint16_t row, column_span span);
  bool differing(int column) const {
    return column >= difference_span_.begin && column < difference_span_.end &&
           differing_[column] != 0;
  }
  // The first column from the given one on that differing() names, or the
  // end of the span found when none does.
  int first_differing(int from) const {
    while (from < difference_span_.end && !differing(from)) ++from;
    return from;
  }
  // The column from which the wanted and shown rows are alike because their
  // tails are of the same cell: the later tail's start, or columns() when the
  // tails differ.
  int tails_alike_from(uint16_t row) const;
  bool has_wide_characters(uint16_t row, int from, int to) const;
  bool scrolling_possible() const;
  void scroll_shown(const scroll_step& step);
  bool merge_scroll(const scroll_step& step);
  void find_moved_rows();
  void send_scrolls(std::string& out);
  void scroll_by_lines(std::string& out, const scroll_step& step, int count);
  void scroll_by_feeds(std::string& out, const scroll_step& step, int count, const std::string& feed);
  // Where the terminal's cursor, colours and scroll region are, for trying
  // two ways of sending the same thing.
  struct wire_state {
    int cursor_row, cursor_column, attribute, region_top, region_bottom;
  };
  wire_state wire() const {
    return {cursor_row_, cursor_column_, attribute_, region_top_, region_bottom_};
  }
  void set_wire(const wire_state& state) {
    cursor_row_ = state.cursor_row;
    cursor_column_ = state.cursor_column;
    attribute_ = state.attribute;
    region_top_ = state.region_top;
    region_bottom_ = state.region_bottom;
  }
  void apply_scroll(cell_grid& grid, const scroll_step& step) const;
  void send_changed_row(std::string& out, uint16_t row);
  void send_changed_rows(std::string& out);
  size_t wanted_blank_tail(uint16_t row, uint16_t from, uint8_t attribute);
  bool clear_all_pays();
  void clear_everything(std::string& out, uint8_t attribute);
  // differences_found: find_differences has been made for the span already.
  void send_row(std::string& out, uint16_t row, column_span span, bool differences_found = false);
  int shift_row(std::string& out, uint16_t row, column_span span);
  void send_row_shortest(std::string& out, uint16_t row, column_span span);
  bool clear_cannot_pay(uint16_t row, uint16_t first) const;
  void send_cell(std::string& out, uint16_t row, uint16_t column);
  void send_cells(std::string& out, uint16_t row, int from, int to);
  // A cursor move as the capabilities that make it, each sent as it is some
  // times or formatted with its parameters, and its length: the ways of
  // making a move are weighed by their lengths, worked out without their
  // bytes, and only the one kept is formatted. One that cannot be made is
  // longer than any.
  struct move_piece {
    const std::string* capability;
    int first, second;
    int times; // 0: formatted with the parameters
  };
  struct move_plan {
    static constexpr size_t impossible_length = SIZE_MAX;
    std::array<move_piece, 4> pieces;
    uint8_t count = 0;
    size_t length = 0;
    static move_plan impossible() {
      move_plan plan;
      plan.length = impossible_length;
      return plan;
    }
    bool possible() const { return length != impossible_length; }
    void add(const move_plan& other) {
      if (!possible() || !other.possible() || count + other.count > int(pieces.size())) {
        length = impossible_length;
        return;
      }
      for (uint8_t k = 0; k < other.count; ++k) pieces[count++] = other.pieces[k];
      length += other.length;
    }
    void keep_shorter(const move_plan& other) {
      if (other.length < length) *this = other;
    }
  };
  move_plan formatted_plan(const std::string& capability, int first, int second = 0) const;
  move_plan repeated_plan(const std::string& capability, int times) const;
  size_t formatted_length(const std::string& capability, long first, long second = 0) const;
  void append_move(std::string& out, const move_plan& plan) const;
  void move(std::string& out, uint16_t row, uint16_t column);
  move_plan cheapest_move(uint16_t row, uint16_t column) const;
  size_t shortest_address() const;
  size_t shortest_right_move() const;
  move_plan horizontal_move(int from, uint16_t to) const;
  move_plan vertical_move(int from, uint16_t to) const;
  void make_decimal_programs();
  struct decimal_program;
  const decimal_program* program_of(const std::string& capability) const;
  void use_attribute(std::string& out, uint8_t attribute);
  size_t glyph_bytes(const screen_cell& cell) const;
  std::string_view format(const std::string& capability, long first, long second = 0) const;

  output_capabilities caps_;
  // Formatted capabilities by member of caps_ and parameters; shared by copies,
  // made with the first one. Its slots are plain bytes, all zero while unused,
  // so that the table comes from calloc's untouched pages, each page taken only
  // when a slot in it is first filled, and is freed without a destructor a slot.
  struct formatted_capability {
    uint64_t stored_key; // the key plus one; 0: unused
    uint8_t size;
    char text[23];
  };
  static constexpr int formatted_table_bits = 12;
  static constexpr size_t formatted_table_size = size_t(1) << formatted_table_bits;
  mutable std::shared_ptr<formatted_capability[]> formatted_;
  mutable std::string formatted_long_; // one too long for a slot, until the next such
  // By member of caps_ (its offset in strings), a capability that is literal
  // bytes with its parameters in decimal, as ANSI terminals' moves are: the
  // bytes, with 1 to 4 standing for the first and second parameter (3 and 4:
  // plus one). Empty for any other. These are formatted without terminfo.
  // Its length is that of its literal bytes and its parameters' digits.
  struct decimal_program {
    std::string bytes;
    uint8_t literal_length = 0;
    std::array<char, 2> parameters = {0, 0}; // the markers in it, 0 for none
  };
  static constexpr size_t decimal_program_slots = 32;
  std::array<decimal_program, decimal_program_slots> decimal_programs_;
  mutable size_t shortest_address_ = 0; // 0: not worked out yet
  mutable size_t shortest_right_move_ = 0; // 0: not worked out yet
  // The cells send_cell has written into the terminal's row, and its last
  // cell before them, for the grid to learn of once the row is sent.
  struct cell_writes {
    screen_cell last_before;
    int begin, end;
  };
  cell_writes writes_ = {};
  std::vector<uint8_t> differing_; // by column, for find_differences
  column_span difference_span_ = {0, 0}; // narrowed to where cells may differ
  int difference_count_ = 0;             // of the cells that differ in it
  cell_grid::saved_row saved_cells_; // a row's cells while another way is tried
  cell_grid::saved_row plain_cells_; // and as the first way left them
  cell_grid wanted_{0, 0}, shown_{0, 0};
  std::vector<bool> row_unknown_; // the terminal's row is not known at all
  // Row hashes of moved rows: the terminal's rows', and the wanted rows' of
  // the update under way, which the rows show once sent.
  std::vector<uint64_t> shown_hash_, wanted_hash_;
  std::vector<bool> shown_hash_known_, wanted_hash_known_;
  std::vector<scroll_step> scrolls_;
  uint16_t device_rows_ = 0, device_columns_ = 0;
  uint16_t wanted_row_ = 0, wanted_column_ = 0;
  int cursor_row_ = unknown, cursor_column_ = unknown;
  int attribute_ = unknown;
  int region_top_ = unknown, region_bottom_ = unknown;
  // The terminal shows every cell blank in cleared_attribute_ and nothing has
  // been sent since: what differs in a row is the wanted row less its blank
  // tail, nothing shown can be scrolled into place, and a clear cannot pay.
  bool just_cleared_ = false;
  uint8_t cleared_attribute_ = 0;
};
