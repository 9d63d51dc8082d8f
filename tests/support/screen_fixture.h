#pragma once
// A fresh editor drawing on an in-memory screen of 25 rows by 80 columns.
#include <string>
#include <vector>

#include "support/fresh_editor.h"
#include "support/memory_screen.h"

class screen_fixture : public fresh_editor {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    screen = &use_memory_screen(25, 80);
  }

  // Each row shows its own number and a letter, with the attribute given.
  void fill_rows(uint8_t attribute = 7);
  // The screen's rows as text, one string per row.
  std::vector<std::string> screen_rows() const;

  memory_screen* screen = nullptr;
};
