#pragma once
// Every test starts from a fresh editor: nothing leaks between cases.
#include <gtest/gtest.h>

#include "entry/editor_state.h"

class fresh_editor : public ::testing::Test {
protected:
  void SetUp() override { editor_reset(); }
  void TearDown() override { editor_reset(); }
};
