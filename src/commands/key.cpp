/*
 * Looks key names up in key_name_table and binds text to one key or to a pair. A pair needs
 * key_prefix first, because key_bind reads a second name only when the first key's flag is set.
 */
#include "interpreter/handlers.h"

#include <string>

#include "interpreter/command_state.h"
#include "interpreter/arguments.h"
#include "interpreter/bindings.h"
#include "base/editor_error.h"
#include "interpreter/key_names.h"
#include "base/text_scan.h"

namespace {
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
  command().key_prefix_flags[index] = true;
}

void key_bind() {
  std::string_view keys = argument(0).text();
  std::string word;
  std::size_t position = read_word(keys, skip_blanks(keys, 0), word);
  int first = key_index_or_error(word);
  uint16_t second_key = 0;
  // Without the flag, second_key stays 0 and the rest of the argument is ignored.
  if (command().key_prefix_flags[first]) {
    read_word(keys, skip_blanks(keys, position), word);
    second_key = key_name_table[key_index_or_error(word)].code;
  }
  set_binding(key_name_table[first].code, second_key, argument(1).text());
}
