/*
 * Makes uniquely named directories under the system's temporary directory and removes them in
 * destructors, which ignore errors because throwing there would end the test process.
 */
#include "support/scratch_directory.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {
// Recovery files that cannot go beside their file go to $XDG_STATE_HOME/zu:
// for the tests' files that is a directory of the test process's own, gone
// when it ends, never the user's.
struct scratch_state_home {
  std::string root = (fs::temp_directory_path() / "zu_state_XXXXXX").string();
  scratch_state_home() {
    // mkdtemp writes the final name over the X's in root itself, so root is the real path from
    // here on.
    if (!::mkdtemp(root.data())) throw std::runtime_error("cannot make a state directory");
    ::setenv("XDG_STATE_HOME", root.c_str(), 1);
  }
  ~scratch_state_home() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};
} // namespace

scratch_directory::scratch_directory() {
  // One per process: made with the first scratch directory and kept until exit, so later ones
  // share it.
  static scratch_state_home state_home;
  std::string name = (fs::temp_directory_path() / "zu_test_XXXXXX").string();
  if (!::mkdtemp(name.data())) throw std::runtime_error("cannot make a scratch directory");
  root_ = name;
}

scratch_directory::~scratch_directory() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string scratch_directory::put_file(const std::string& name, std::string_view bytes) const {
  const fs::path file = root_ / name;
  fs::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the path is returned.
  std::ofstream(file, std::ios::binary) << bytes;
  return file.string();
}

std::string scratch_directory::file_bytes(const std::string& name) const {
  std::ifstream in(root_ / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The old directory is recorded before the change, so the destructor can go back to it.
scoped_current_directory::scoped_current_directory(const fs::path& directory)
    : previous_(fs::current_path()) {
  fs::current_path(directory);
}

scoped_current_directory::~scoped_current_directory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}
