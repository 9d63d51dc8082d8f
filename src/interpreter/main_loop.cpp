#include "interpreter/main_loop.h"

#include <string>

#include "interpreter/action.h"
#include "interpreter/bindings.h"
#include "interpreter/command_menu.h"
#include "interpreter/editor_error.h"
#include "interpreter/key_names.h"
#include "commands/character_edit.h"
#include "display/prompt.h"
#include "display/window.h"
#include "entry/editor_state.h"
#include "terminal/terminal.h"
#include "text/history.h"

namespace {
constexpr uint16_t esc_key = 27;

bool is_character_key(uint16_t key) {
  return key >= 32 && key <= 255;
}

void run_binding(uint16_t key, uint16_t second_key) {
  int index = find_binding(key, second_key);
  if (index < 0) {
    show_message("key not bound");
    return;
  }
  run_action(ed().command.bindings[index].action);
}

// A prefix key waits for the key that completes it.
void dispatch_prefix(int prefix_index) {
  std::string message(key_name_table[prefix_index].name);
  message += " ...";
  show_message(message);
  uint16_t second = terminal_read_key();
  if (second == esc_key) {
    show_message("aborted");
    return;
  }
  if (find_key_by_code(second) < 0) {
    show_message("key not recognised");
    return;
  }
  if (find_binding(key_name_table[prefix_index].code, second) < 0) {
    show_message("key not bound");
    return;
  }
  show_message("");
  run_binding(key_name_table[prefix_index].code, second);
}
} // namespace

void type_character(uint16_t key) {
  run_at_recovery_point([key] {
    uint8_t character = uint8_t(key & 0xFF);
    if (character == 0) return;
    if (ed().command.insert_mode)
      insert_character(character, 1);
    else
      overtype_character(character, 1);
  });
}

void dispatch_key(uint16_t key) {
  if (key == esc_key) {
    command_menu();
    return;
  }
  if (is_character_key(key)) {
    type_character(key);
    return;
  }
  int index = find_key_by_code(key);
  if (index < 0) {
    show_message("key not recognised");
    return;
  }
  if (ed().command.key_prefix_flags[index])
    dispatch_prefix(index);
  else
    run_binding(key, 0);
}

namespace {
key_kind kind_of_key(uint16_t key) {
  if (ed().terminal.paste_in_progress) return key_kind::pasted;
  return is_character_key(key) ? key_kind::typed : key_kind::command;
}
} // namespace

void main_loop_step() {
  uint16_t key = terminal_read_key();
  show_message("");
  begin_key_changes(kind_of_key(key));
  dispatch_key(key);
  end_key_changes(); // what the key changed is one step of each buffer's history
  redraw();
}

void main_loop() {
  while (!ed().command.exit_requested) main_loop_step();
}
