#pragma once
// Every test starts from a fresh editor: nothing leaks between cases.
#include <gtest/gtest.h>

#include "entry/editor_state.h"
#include "text/recovery.h"

class fresh_editor : public ::testing::Test {
protected:
  void SetUp() override { editor_reset(); }
  // Recovery files a test's buffers left go with the test.
  void TearDown() override {
    recovery_discard_all();
    editor_reset();
  }
  // A fresh editor for the next case of a table, set up again by the fixture's
  // SetUp; what the fixture keeps outside the editor (a directory) is its own.
  void restart() {
    fresh_editor::TearDown();
    SetUp();
  }
};
