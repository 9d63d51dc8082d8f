/*
 * Reads keys and turns them into typed text, the menu or a bound action until an exit is
 * requested. main_loop_step reads a key, opens a history step, sends the key down the paste path
 * or through dispatch_key, then closes the step, updates the recovery files and redraws. The paste
 * path inserts text and splits lines without looking at bindings. Its flags in the command state
 * carry over from one step to the next.
 */
#include "interpreter/main_loop.h"

#include <new>
#include <string>
#include <utility>

#include "base/editor_error.h"
#include "base/key_codes.h"
#include "display/prompt.h"
#include "display/window.h"
#include "interpreter/action.h"
#include "interpreter/bindings.h"
#include "interpreter/command_menu.h"
#include "interpreter/command_state.h"
#include "interpreter/handlers.h"
#include "interpreter/key_names.h"
#include "interpreter/recovery_point.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "text/buffer.h"
#include "text/history.h"
#include "text/recovery.h"
#include "text/text_state.h"

namespace {
bool is_character_key(uint16_t key) {
  return key >= 32 && key <= 255;
}

void run_binding(uint16_t key, uint16_t second_key) {
  int index = find_binding(key, second_key);
  if (index < 0) {
    show_message("key not bound");
    return;
  }
  run_action(command().bindings[index].action);
}

// A prefix key waits for the key that completes it.
void dispatch_prefix(int prefix_index) {
  std::string message(key_name_table[prefix_index].name);
  message += " ...";
  show_message(message);
  uint16_t second = terminal_read_key();
  if (second == key_escape) {
    show_message("aborted");
    return;
  }
  // Only keys in the name table can complete a prefix, so a plain letter ends here.
  if (find_key_by_code(second) < 0) {
    show_message("key not recognised");
    return;
  }
  if (find_binding(key_name_table[prefix_index].code, second) < 0) {
    show_message("key not bound");
    return;
  }
  // Clears the "..." message before the action runs, so that a message from the action is not
  // wiped.
  show_message("");
  run_binding(key_name_table[prefix_index].code, second);
}
} // namespace

namespace {
void put_typed_byte(uint16_t key) {
  const char character = char(key & 0xFF);
  if (character != 0) character_typed(std::string_view(&character, 1));
}

// A pasted key is text: characters and tabs are typed as they are, a line end
// splits the line (never autoindented, line_split sees the paste), anything
// else is no text and is left out.
void put_pasted(const typed_key& typed) {
  const key_code key = typed.code;
  const key_code previous = std::exchange(command().last_pasted_key, key);
  if (key == key_text) {
    character_typed(typed.text);
  } else if (key == key_not_storable) {
    editor_error_message("character not in code page 437");
  } else if (key == '\r' || key == '\n') {
    // The line feed of a "\r\n" pair is skipped, so the pair splits once, while "\n\n" splits
    // twice.
    if (!(key == '\n' && previous == '\r')) line_split();
  } else if (key < 256) {
    put_typed_byte(key);
  }
}

// A paste is never shortened in silence: the first error drops the rest of
// it, and the message says so until the next key after the paste.
void type_pasted(const typed_key& key) {
  std::string message;
  try {
    put_pasted(key);
    return;
  } catch (const editor_exception& error) {
    message = error.message();
  } catch (const std::bad_alloc&) {
    message = error_table[error_out_of_memory];
  }
  show_message(message + ", rest of paste dropped");
  command().dropping_paste = true;
}
} // namespace

void type_character(uint16_t key) {
  run_at_recovery_point([key] { put_typed_byte(key); });
}

void type_text_character(std::string_view character) {
  run_at_recovery_point([&character] { character_typed(character); });
}

void dispatch_key(uint16_t key, std::string_view text) {
  // Esc comes first because it has no entry in the name table and would end as "key not
  // recognised".
  if (key == key_escape) {
    command_menu();
    return;
  }
  if (key == key_text) {
    type_text_character(text);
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
  if (command().key_prefix_flags[index])
    dispatch_prefix(index);
  else
    run_binding(key, 0);
}

namespace {
key_kind kind_of_key(uint16_t key) {
  // Tested first, as a pasted letter would otherwise count as typed.
  if (terminal().paste_in_progress) return key_kind::pasted;
  return is_character_key(key) || key == key_text ? key_kind::typed : key_kind::command;
}
} // namespace

namespace {
void update_recovery_files(bool idle) {
  const std::string trouble = recovery_update(idle);
  if (!trouble.empty()) show_message(trouble);
}

void show_history_notices() {
  // Slots can be empty; with several notices, each is shown in slot order.
  for (auto& slot : text().buffers)
    if (slot)
      if (const std::string_view notice = history_notice(*slot); !notice.empty())
        show_message(notice);
}

void update_recovery_files_when_idle() {
  update_recovery_files(true);
}
} // namespace

void main_loop_step() {
  const typed_key key = terminal_read_typed_key();
  command_state& state = command();
  if (state.dropping_paste) {
    // Tested after the read, so it tells whether the paste is still going on. Returning here
    // leaves the error message standing and opens no history step.
    if (terminal().paste_in_progress) return;
    state.dropping_paste = false;
  }
  show_message("");
  begin_key_changes(kind_of_key(key.code));
  if (terminal().paste_in_progress) {
    type_pasted(key);
  } else {
    // Without this, a line feed that opens the next paste would be skipped if the last paste ended
    // in a carriage return.
    state.last_pasted_key = 0;
    dispatch_key(key.code, key.text);
  }
  end_key_changes(); // what the key changed is one step of each buffer's history
  show_history_notices();
  update_recovery_files(false);
  redraw_after_key();
  terminal().idle_work = recovery_has_work() ? update_recovery_files_when_idle : nullptr;
}

// The request is tested between steps, so the key that asks to exit still gets its history,
// recovery and redraw work.
void main_loop() {
  while (!command().exit_requested) main_loop_step();
}
