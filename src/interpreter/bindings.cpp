/*
 * Looks up bindings by a linear scan for both keys; set_binding searches before adding, so a pair
 * has one entry at most.
 */
#include "interpreter/bindings.h"

#include <string>

#include "interpreter/command_state.h"

int find_binding(uint16_t key, uint16_t second_key) {
  const auto& bindings = command().bindings;
  for (std::size_t i = 0; i < bindings.size(); ++i)
    if (bindings[i].key == key && bindings[i].second_key == second_key) return int(i);
  return -1;
}

void set_binding(uint16_t key, uint16_t second_key, std::string_view action) {
  auto& bindings = command().bindings;
  // Copied before the table changes, as action may view a string stored in it.
  std::string copy(action);
  int existing = find_binding(key, second_key);
  if (existing >= 0) {
    bindings[existing].action = std::move(copy);
    return;
  }
  bindings.push_back({key, second_key, std::move(copy)});
}
