#pragma once
// A line of UTF-8 in several scripts, with the faults a real file may hold,
// and the editor switched to UTF-8 text (a fresh editor is not: fixtures
// switch after their SetUp has made it).
#include <string_view>

#include "entry/editor_state.h"

// c a f é, Greek, a wide CJK character, an arrow, e with a combining acute, a
// lead byte whose sequence breaks off ("\xC3("), and a stray byte 0xE9.
constexpr std::string_view utf8_sample =
    "caf\xC3\xA9 \xCE\xB1\xCE\xB2 \xE4\xB8\xAD \xE2\x86\x92 e\xCC\x81 \xC3( \xE9";

// Where each character of utf8_sample starts (bytes) and the display column it
// is drawn at; the last pair is the end of the line. The e and its combining
// mark are one cell group: one stop, one column.
struct sample_stop {
  unsigned short position, column;
};
constexpr sample_stop utf8_sample_stops[] = {
    {0, 0},   {1, 1},   {2, 2},   {3, 3},   {5, 4},   {6, 5},   {8, 6},
    {10, 7},  {11, 8},  {14, 10}, {15, 11}, {18, 12}, {19, 13}, {22, 14},
    {23, 15}, {24, 16}, {25, 17}, {26, 18}, {27, 19},
};

inline void use_utf8_text() {
  ed().base.utf8_mode = true;
}
