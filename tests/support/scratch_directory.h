#pragma once
// A fresh directory of its own for one test, removed with all it holds when
// the test ends, and the small file helpers the tests use inside it.
#include <filesystem>
#include <string>
#include <string_view>

class scratch_directory {
public:
  scratch_directory();
  ~scratch_directory();
  scratch_directory(const scratch_directory&) = delete;
  scratch_directory& operator=(const scratch_directory&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::string path(const std::string& name) const { return (root_ / name).string(); }
  // Writes the bytes as the file, making the directories on its way.
  std::string put_file(const std::string& name, std::string_view bytes) const;
  std::string file_bytes(const std::string& name) const; // "" when it cannot be read

private:
  std::filesystem::path root_;
};

// Makes a directory the current one for as long as it lives.
class scoped_current_directory {
public:
  explicit scoped_current_directory(const std::filesystem::path& directory);
  ~scoped_current_directory();
  scoped_current_directory(const scoped_current_directory&) = delete;
  scoped_current_directory& operator=(const scoped_current_directory&) = delete;

private:
  std::filesystem::path previous_;
};
