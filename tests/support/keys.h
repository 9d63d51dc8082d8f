#pragma once
// Scripted keys for tests: keys pushed by their names in the key-name table
// ("Up", "^A", "αF1" with either spelling of alpha), plus "Esc" and the
// aliases "Enter", "Tab" and "Backspace"; and text typed as character keys.
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "support/memory_screen.h"

// The key code of a name; throws std::invalid_argument for an unknown name.
uint16_t key_code_of(std::string_view name);

void push_keys(memory_screen& screen, std::initializer_list<std::string_view> names);
void type_text(memory_screen& screen, std::string_view text); // each byte a character key

// Runs the main loop, one key after the other, until every pushed key is read.
void run_keys(memory_screen& screen);
