/*
 * Moves by word in single cursor steps, giving up when one fails.
 */
#include "interpreter/handlers.h"

#include <cstdint>

#include "commands/cursor_line.h"
#include "commands/cursor_moves.h"

namespace {
bool word_at_cursor() {
  return is_word_character(character_text_at_cursor());
}
} // namespace

void word_left() {
  do {
    if (!cursor_left()) return;
  } while (!word_at_cursor());
  do {
    if (!cursor_left()) return;
  } while (word_at_cursor());
  // The loop ended on the character before the word, so return to its first.
  character_right();
}

void word_right() {
  while (!word_at_cursor()) {
    if (!cursor_right()) return;
  }
  // Stops just past the word's end.
  do {
    if (!cursor_right()) return;
  } while (word_at_cursor());
}
