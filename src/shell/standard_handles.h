#pragma once
// The three standard handles saved while a command runs on others, and put
// back when this goes out of scope.
class standard_handles {
public:
  standard_handles();
  ~standard_handles();
  standard_handles(const standard_handles&) = delete;
  standard_handles& operator=(const standard_handles&) = delete;

  // Makes handles 0, 1 and 2 refer to these descriptors.
  void redirect(int input, int output, int error);

private:
  int saved_[3];
};
