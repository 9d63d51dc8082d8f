#pragma once
// An editor with the in-memory screen, the "top" language and one buffer
// without a file, like the one start-up makes. The screen records what the
// message line showed whenever a key was read.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/editor_error.h"
#include "display/window.h"
#include "entry/editor_state.h"
#include "interpreter/action.h"
#include "interpreter/key_names.h"
#include "support/editor_errors.h"
#include "support/keys.h"
#include "support/message_screen.h"

class command_test : public message_screen_fixture {
protected:
  void SetUp() override {
    message_screen_fixture::SetUp();
    top = make_language("top", "", "", "", "", 0, 0);
    main_buffer = make_buffer("", -1, top);
    ed().text.current_buffer = main_buffer;
    full_redraw();
  }

  // The key, by its name, is a prefix key.
  static bool is_prefix(std::string_view key_name) {
    return ed().command.key_prefix_flags[find_key_by_name(key_name)];
  }

  language* top = nullptr;
  buffer* main_buffer = nullptr;
};
