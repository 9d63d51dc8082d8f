#pragma once
// Display columns in long lines without walking them from their start on
// every key: for each large text measured lately a few points (a byte
// position and its display column) are kept, and a measure walks on from the
// nearest point before it. A point stands while the text's edits since it was
// taken all lie beyond it; a small text is walked from its start (it is only
// a few kilobytes).
#include <cstddef>
#include <cstdint>

#include "text/line_text.h"

struct column_point {
  std::size_t byte = 0; // a cell group boundary of the text
  uint64_t column = 0;  // the display column the group there starts at
};

// The display column of byte position `position` (clamped to the text) of a
// text whose first character is drawn at column `start`.
uint64_t measured_column(line_text_view text, uint64_t start, std::size_t position);
// The group that covers display column `column`: the last boundary whose
// column is at most `column` and whose group does not end at or before it;
// the text's end when the text ends first.
column_point point_at_column(line_text_view text, uint64_t start, uint64_t column);
