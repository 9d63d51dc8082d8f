#pragma once
// Process-wide state of the display subsystem, one member of the editor state:
// the colour settings, the horizontal offset, visible mode, the two window
// tables, the remembered editing cursor, the message-line flag and what the
// status lines show.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/line_columns.h"

struct node;
struct fold;

// One row of a window table.
struct screen_line {
  node* shown = nullptr;     // null for an empty row
  uint64_t start_column = 0; // display column at which the row's text begins
  bool marked = false;       // the row belongs to the block
  bool tagged = false;       // " T" is drawn at the right edge
  bool stale = false;        // what the row shows is not known: it is drawn again
  // Shown as far as the window's moves know, but not drawn yet: keys were
  // waiting when it came (see redraw_after_key); the next drawing update draws it.
  bool unpainted = false;
};

// Where the window's rows are laid out from: the fold's node shown on the
// row, the nodes after it below, those before it above (each line or fold
// one row, open folds with their lines inside).
struct window_anchor {
  fold* place = nullptr;
  node* at = nullptr;
  uint64_t index = 0; // of at in place
  uint16_t row = 0;
};

// What the status lines show now, so that only changed fields are rewritten.
struct status_memory {
  std::string file_name;
  std::string language_name;
  std::string fold_tag;
  uint16_t file_name_width = 0;
  uint16_t language_width = 0;
  uint16_t fold_tag_width = 0;
  // -1 (the largest value): nothing shown yet, matches no real value
  uint64_t line = UINT64_MAX;
  uint64_t column = UINT64_MAX;
  uint16_t position_start = 0; // where the line and column field begins now
  int16_t autoindent = -1;
  int16_t tab_size = -1;
  int32_t insert_mode = -1;
  int16_t modified = -1; // the mark after the file name
};

// What was measured of one large text's display columns (display/line_columns.h).
struct measured_text {
  uint64_t identity = 0; // the text's (line_text_view::identity); 0: unused
  uint64_t edits = 0;    // its edits when the points were last checked
  uint64_t start = 0;    // the column its first character is drawn at
  bool utf8 = false;     // the mode the points were measured in
  uint8_t count = 0;
  column_point points[3]; // the last measured, and boundaries behind it
  uint64_t last_use = 0;
};

struct display_state {
  // The six colour settings, in the order other_colours takes them.
  uint16_t text_colour = 7;
  uint16_t fold_colour = 14;
  uint16_t status_colour = 78;
  uint16_t marked_text_colour = 23;
  uint16_t marked_fold_colour = 30;
  uint16_t marked_status_colour = 112;
  // Start-up has yet to draw the first screen, which paints every row: a
  // change of colours until then needs no redraw of its own.
  bool first_screen_pending = false;

  uint64_t horizontal_offset = 0; // always a multiple of 20
  bool visible_mode = false;
  uint8_t space_glyph = ' ';
  uint8_t tab_end_glyph = ' ';

  // One entry a screen row; they grow with the screen (window_tables_fit).
  std::vector<screen_line> shown_lines;
  std::vector<screen_line> wanted_lines;

  // Some rows are unpainted and the status lines not brought up to date:
  // the next redraw draws them, at the latest before output goes out.
  bool window_held = false;
  // While keys wait, the rows a key leaves are known by their anchor alone:
  // the rows are worked out from it only when something needs them as rows
  // (a list about to change, a redraw); moving to a row near the anchor
  // walks only as far as that row.
  bool rows_owed = false;
  window_anchor owed_rows;

  // The editing cursor as last placed by redraw.
  uint16_t cursor_row = 0;
  uint16_t cursor_column = 0;
  int cursor_shape = 0;

  bool message_shown = false;
  std::string message_text;                // what put_message last showed
  std::function<void()> redraw_question;   // the question now on the message line, drawn again
  status_memory status;
  // The cells of the row being drawn, kept so that drawing a row allocates
  // nothing once the buffers have grown to the screen's width: bytes while
  // every cell is a code page 437 glyph, glyphs from the first that is not.
  std::string row_bytes;
  std::u32string row_glyphs;
  std::string row_heading; // the text of the fold or virtual fold row being drawn
  // Large texts measured lately, the least lately used giving way.
  std::array<measured_text, 8> measured_texts;
  uint64_t measures = 0;
};

display_state& display(); // the editor's display state (the editor state object holds it)
