#pragma once
// An editor with the in-memory screen, the "top" language and one buffer
// without a file, like the one start-up makes. The screen records what the
// message line showed whenever a key was read.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/action.h"
#include "base/editor_error.h"
#include "display/window.h"
#include "entry/editor_state.h"
#include "support/fresh_editor.h"
#include "support/keys.h"
#include "support/editor_errors.h"
#include "support/message_screen.h"

class command_test : public fresh_editor {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    auto installed = std::make_unique<message_screen>(25, 80);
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

  message_screen* screen = nullptr;
  language* top = nullptr;
  buffer* main_buffer = nullptr;
};
