/*
 * Maintains the key bindings in the editor state, looked up by a pair of key codes where a second
 * code of 0 means a single key. key_prefix flags a key as a prefix, and key_bind reads a second
 * key name only when that flag is set, so the prefix must be declared first.
 */
#include "command/bindings.h"

#include <string>

#include "command/arguments.h"
#include "command/editor_error.h"
#include "command/handlers.h"
#include "command/key_names.h"
#include "command/text_scan.h"
#include "entry/editor_state.h"

int find_binding(uint16_t key, uint16_t second_key) {
  const auto& bindings = ed().command.bindings;
  for (std::size_t i = 0; i < bindings.size(); ++i)
    if (bindings[i].key == key && bindings[i].second_key == second_key) return int(i);
  return -1;
}

void set_binding(uint16_t key, uint16_t second_key, std::string_view action) {
  auto& bindings = ed().command.bindings;
  std::string copy(action);
  int existing = find_binding(key, second_key);
  if (existing >= 0) {
    bindings[existing].action = std::move(copy);
    return;
  }
  // Checked only for a new pair, so an existing binding can still be replaced when the table is
  // full.
  if (bindings.size() >= binding_limit) editor_error(error_too_many_bindings);
  bindings.push_back({key, second_key, std::move(copy)});
}

namespace {
// editor_error does not return, so the result can index the key tables directly.
int key_index_or_error(std::string_view name) {
  int index = find_key_by_name(name);
  if (index < 0) editor_error(error_bad_key_name);
  return index;
}
} // namespace

void key_prefix() {
  std::string_view text = argument(0).text();
  int index = key_index_or_error(text.substr(skip_blanks(text, 0)));
  set_binding(key_name_table[index].code, 0, "");
  // Set last: if set_binding raises an error, the key does not become a prefix. The flags are
  // indexed by place in key_name_table, not by key code.
  ed().command.key_prefix_flags[index] = 1;
}

void key_bind() {
  std::string_view keys = argument(0).text();
  std::string word;
  std::size_t position = read_word(keys, skip_blanks(keys, 0), word);
  int first = key_index_or_error(word);
  uint16_t second_key = 0;
  if (ed().command.key_prefix_flags[first]) {
    read_word(keys, skip_blanks(keys, position), word);
    second_key = key_name_table[key_index_or_error(word)].code;
  }
  set_binding(key_name_table[first].code, second_key, argument(1).text());
}
