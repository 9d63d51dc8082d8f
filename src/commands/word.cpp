#include "interpreter/handlers.h"

#include <cstdint>

#include "commands/cursor_line.h"
#include "entry/editor_state.h"

namespace {
uint16_t& move_succeeded() {
  return ed().commands.move_succeeded;
}

bool word_at_cursor() {
  return is_word_character(character_text_at_cursor());
}
} // namespace

void word_left() {
  move_succeeded() = 1;
  do {
    character_left();
    if (!move_succeeded()) return;
  } while (!word_at_cursor());
  do {
    character_left();
    if (!move_succeeded()) return;
  } while (word_at_cursor());
  character_right();
}

void word_right() {
  move_succeeded() = 1;
  while (!word_at_cursor()) {
    character_right();
    if (!move_succeeded()) return;
  }
  do {
    character_right();
    if (!move_succeeded()) return;
  } while (word_at_cursor());
}
