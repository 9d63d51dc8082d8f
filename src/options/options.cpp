/*
 * Takes single-letter options out of the argument vector in place and records them in the shared
 * state behind options(), which option_value reads afterwards. Each parse clears the letter slots
 * first, so answers about letters come from the latest parse. An option's argument is kept as a
 * pointer to the caller's own string, which must outlive its use.
 */
#include "options/options.h"

#include <cstring>

#include "options/options_state.h"

namespace {

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

option_slot* slot_of(char letter) {
  auto& slots = options().slots;
  // Capitals take slots 0 to 25 and small letters 26 to 51, so 'b' lands in 27.
  if (letter >= 'A' && letter <= 'Z') return &slots[size_t(letter - 'A')];
  if (letter >= 'a' && letter <= 'z') return &slots[size_t(26 + letter - 'a')];
  return nullptr;
}

bool is_one_of(char c, std::string_view letters) {
  // The letter test keeps a '-' in the flag letters, which stands for the lone dash, from counting
  // as a flag inside a group.
  return is_letter(c) && letters.find(c) != std::string_view::npos;
}

// Takes the flag letters at the start of the group out of the word, stopping
// at its end, at "=" or at a letter that is no flag.
void take_flag_letters(char* word, std::string_view flag_letters) {
  char* current = word + 1;
  while (*current != '\0' && *current != '=' && is_one_of(*current, flag_letters)) {
    slot_of(*current)->set = true;
    // The move includes the terminator, and current stays put because the next letter slides under
    // it: with flags "ab", "-abx" becomes "-bx", then "-x".
    std::memmove(current, current + 1, std::strlen(current + 1) + 1);
  }
}

} // namespace

bool parse_options(int& argument_count, char** argument_vector, std::string_view flag_letters,
                   std::string_view argument_letters) {
  options().slots.fill(option_slot{});
  bool result = true;
  if (argument_count < 1) return result;
  int kept = 1;
  int words = argument_count;
  // kept never passes index, so closing up overwrites no word still to be read.
  auto retain = [&](char* word) { argument_vector[kept++] = word; };
  for (int index = 1; index < words; ++index) {
    char* word = argument_vector[index];
    if (word[0] != '-') {
      retain(word);
      continue;
    }
    if (word[1] == '\0') {
      if (flag_letters.find('-') != std::string_view::npos) {
        options().lone_dash_flag = true;
      } else {
        result = false;
        retain(word);
      }
      continue;
    }
    take_flag_letters(word, flag_letters);
    char letter = word[1];
    if (letter == '\0') continue;
    if (is_one_of(letter, argument_letters)) {
      option_slot* slot = slot_of(letter);
      slot->set = true;
      slot->argument = index + 1 < words ? argument_vector[++index] : nullptr;
      continue;
    }
    result = false;
    retain(word);
  }
  argument_count = kept;
  return result;
}

bool option_value(std::string_view name, char** argument_place) {
  if (name.empty()) return false;
  if (name[0] == '-') return options().lone_dash_flag;
  option_slot* slot = slot_of(name[0]);
  if (!slot) return false;
  // The place is written even when the option was not given; it then receives null.
  if (name.size() > 1 && argument_place) *argument_place = slot->argument;
  return slot->set;
}
