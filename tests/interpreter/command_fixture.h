#pragma once
// An editor with the in-memory screen, the "top" language and one buffer
// without a file, like the one start-up makes. The screen records what the
// message line showed whenever a key was read, so that a test sees every
// prompt and message in the order the user did.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/action.h"
#include "interpreter/editor_error.h"
#include "display/window.h"
#include "entry/editor_state.h"
#include "support/fresh_editor.h"
#include "support/keys.h"
#include "support/memory_screen.h"

class recording_screen : public memory_screen {
public:
  using memory_screen::memory_screen;
  key_code read_key() override {
    message_lines.push_back(row_text(2));
    return memory_screen::read_key();
  }
  std::vector<std::string> message_lines; // row 2 at every key read
};

class command_test : public fresh_editor {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    auto installed = std::make_unique<recording_screen>(25, 80);
    screen = installed.get();
    ed().terminal.platform = std::move(installed);
    ed().terminal.screen_rows = 25;
    terminal_set_attribute(7);
    top = make_language("top", "", "", "", "", 0, 0);
    main_buffer = make_buffer("", -1, top);
    ed().text.current_buffer = main_buffer;
    full_redraw();
  }

  std::string message() const { return screen->row_text(2); }

  // The error code an action's conversion raised, 0 when none.
  static uint16_t error_of(void (*work)()) {
    try {
      work();
    } catch (const editor_exception& error) {
      return error.code();
    }
    return 0;
  }

  recording_screen* screen = nullptr;
  language* top = nullptr;
  buffer* main_buffer = nullptr;
};
