#pragma once
// The message line (row 2) and the four ways of asking: a line editor for
// strings and numbers, a single key, a choice list, and yes or no. A question
// cancelled with Esc returns false; callers inside a command turn that into error_aborted.
#include <cstdint>
#include <string>
#include <string_view>

void show_message(std::string_view text); // empty text clears the line
// A message announcing work about to run ("reading ", "please wait"): sent to
// the terminal at once, even while keys are typed ahead.
void show_notice(std::string_view text);
uint16_t put_message(std::string_view text);
void clear_message();
// After the screen was cleared: the message or the question that was on the
// message line is drawn again as it stood.
void redraw_message_line();

// The answer may be of any length; the row scrolls sideways over a long one.
bool prompt_string(std::string_view prompt, std::string& answer);
// A character key, or a typed character of several bytes (UTF-8 mode), as
// its bytes; keys that are not characters are passed over. false on Esc.
bool prompt_character(std::string_view prompt, std::string& character);
bool prompt_number(std::string_view prompt, uint64_t& value);

struct choice_item {
  std::string_view text;
  uint16_t value = 0;
  uint16_t position = 0; // set by prompt_choice
  uint16_t length = 0;   // set by prompt_choice
};

bool prompt_choice(std::string_view prompt, const choice_item*& chosen, choice_item* items,
                   uint16_t count, uint16_t initial_index);
bool prompt_yes_no(std::string_view prompt, bool& yes);
