#pragma once
// The main loop: one key at a time, Esc for the menu, character keys typed,
// every other key run through its binding.
#include <cstdint>

void main_loop();      // until exit_requested is set
void main_loop_step(); // reads one key, handles it, updates the screen
void dispatch_key(uint16_t key);
void type_character(uint16_t key); // a character key: insert or overtype it
