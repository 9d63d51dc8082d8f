#pragma once
// Rows 0 and 1: file name, modified mark, language, line and column, fold tag,
// autoindent, insert mode and tab size. Each field is rewritten only when its value changed.
#include <cstdint>
#include <string>
#include <string_view>

void update_status(); // called by redraw
void forget_status(); // called by full_redraw: the next update writes every field

// Writes source at (row, column) cut at width columns when it differs from the
// remembered text, blanking what is left of a longer previous text.
void draw_status_field(std::string& remembered, uint16_t& remembered_width, uint16_t width,
                       std::string_view source, uint16_t row, uint16_t column);
