/*
 * Turns key names into codes, queues them or plain text on an in-memory screen, and steps the
 * editor's main loop until the queue is empty, so keys must be pushed before they are run.
 */
#include "support/keys.h"

#include <stdexcept>
#include <string>

#include "interpreter/key_names.h"
#include "interpreter/main_loop.h"

namespace {
struct key_alias {
  std::string_view name;
  uint16_t code;
};
constexpr key_alias aliases[] = {{"Esc", 27}, {"Enter", 13}, {"Tab", 9}, {"Backspace", 8}};
} // namespace

// Aliases win over the editor's own table; a name found in neither throws, so a misspelt key
// cannot pass unnoticed.
uint16_t key_code_of(std::string_view name) {
  for (const key_alias& alias : aliases)
    if (alias.name == name) return alias.code;
  int index = find_key_by_name(name);
  if (index < 0) throw std::invalid_argument("unknown key name: " + std::string(name));
  return key_name_table[index].code;
}

void push_keys(memory_screen& screen, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) screen.push_key(key_code_of(name));
}

void type_text(memory_screen& screen, std::string_view text) {
  screen.push_text(text);
}

void run_keys(memory_screen& screen) {
  while (screen.keys_left()) main_loop_step();
}
