#include "interpreter/handlers.h"

#include <cstdint>

#include "commands/cursor_line.h"
#include "entry/editor_state.h"

namespace {
uint16_t& move_succeeded() {
  return ed().commands.move_succeeded;
}

bool word_at_cursor(uint8_t& x) {
  x = character_at_cursor();
  return x != 0 && is_word_character(x);
}
} // namespace

void word_left() {
  move_succeeded() = 1;
  uint8_t x = 0;
  do {
    character_left();
    if (!move_succeeded()) return;
  } while (!word_at_cursor(x));
  do {
    character_left();
    if (!move_succeeded()) return;
  } while (word_at_cursor(x));
  character_right();
}

void word_right() {
  move_succeeded() = 1;
  uint8_t x = 0;
  while (!word_at_cursor(x)) {
    character_right();
    if (!move_succeeded()) return;
  }
  do {
    character_right();
    if (!move_succeeded()) return;
  } while (word_at_cursor(x));
}
