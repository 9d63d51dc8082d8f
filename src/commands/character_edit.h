#pragma once
// Putting characters and strings at the cursor: shared by typing, the
// character and string commands and undelete. With advance 1 the cursor moves
// past what was put; with advance 0 it stays where it was.
#include <cstdint>
#include <string_view>

void insert_character(uint8_t character, int advance);
void overtype_character(uint8_t character, int advance);
// One character of one or more bytes (UTF-8 mode), put whole or not at all.
void insert_character_text(std::string_view character, int advance);
void overtype_character_text(std::string_view character, int advance);
// Each character in turn, advancing; an error part way keeps what was placed.
void insert_string(std::string_view text, int advance);
void overtype_string(std::string_view text, int advance);
