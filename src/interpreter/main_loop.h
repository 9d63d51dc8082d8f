#pragma once
// The main loop: one key at a time, Esc for the menu, character keys typed,
// every other key run through its binding.
#include <cstdint>
#include <string_view>

void main_loop();      // until exit_requested is set
void main_loop_step(); // reads one key, handles it, updates the screen
void dispatch_key(uint16_t key, std::string_view text = {}); // text: a key_text's character
void type_character(uint16_t key); // a character key: insert or overtype it
void type_text_character(std::string_view character); // a typed character of several bytes
