#pragma once
// A fresh editor on an in-memory screen that remembers what the message line
// said each time a key was waited for, and a scratch directory for files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "entry/editor_state.h"
#include "support/fresh_editor.h"
#include "support/message_screen.h"
#include "support/scoped_environment.h"
#include "support/scratch_directory.h"

class entry_test : public fresh_editor {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    auto installed = std::make_unique<message_screen>(25, 80);
    screen = installed.get();
    terminal_state& t = ed().terminal;
    t.platform = std::move(installed);
    t.screen_rows = 25;
    t.terminal_row = t.terminal_column = 0;
    scratch.emplace();
    directory = scratch->root();
  }
  void TearDown() override {
    fresh_editor::TearDown();
    scratch.reset();
  }

  std::string write_file(const std::string& relative, const std::string& contents) {
    return scratch->put_file(relative, contents);
  }
  std::string message() const { return screen->row_text(2); }

  message_screen* screen = nullptr;
  std::optional<scratch_directory> scratch;
  std::filesystem::path directory;
};
