/*
 * Constructor and destructor share one helper in which an absent value means unset, so a variable
 * that did not exist before is removed again rather than left empty.
 */
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable for one test and puts the old value back.
class scoped_environment {
public:
  scoped_environment(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied into a string before set runs, since changing the environment may invalidate getenv's
    // pointer.
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~scoped_environment() { set(old_); }
  scoped_environment(const scoped_environment&) = delete;
  scoped_environment& operator=(const scoped_environment&) = delete;

private:
  void set(const std::optional<std::string>& value) {
    if (value)
      ::setenv(name_.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  std::string name_;
  std::optional<std::string> old_;
};
