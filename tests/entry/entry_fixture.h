#pragma once
// A fresh editor on an in-memory screen that remembers what the message line
// said each time a key was waited for, and a scratch directory for files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "entry/editor_state.h"
#include "support/message_screen.h"
#include "support/scoped_environment.h"
#include "support/scratch_directory.h"

class entry_test : public message_screen_fixture {
protected:
  void SetUp() override {
    message_screen_fixture::SetUp();
    scratch.emplace();
    directory = scratch->root();
  }
  void TearDown() override {
    message_screen_fixture::TearDown();
    scratch.reset();
  }

  std::string write_file(const std::string& relative, const std::string& contents) {
    return scratch->put_file(relative, contents);
  }
  std::optional<scratch_directory> scratch;
  std::filesystem::path directory;
};
