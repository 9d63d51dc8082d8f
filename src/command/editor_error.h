#pragma once
// Numbered editor errors. Raising one abandons the rest of the action: the
// exception travels to the recovery point of run_action or type_character,
// which shows its message on the message line. Memory exhaustion (std::bad_alloc)
// becomes error 1 there.
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

constexpr uint16_t error_count = 38;

// error_table[code] is the message of code 1 to 38; entry 0 is empty.
extern const char* const error_table[error_count + 1];

class editor_exception {
public:
  editor_exception(uint16_t code, std::string message)
      : code_(code), message_(std::move(message)) {}
  uint16_t code() const { return code_; } // 0 for a message outside the table
  const std::string& message() const { return message_; }

private:
  uint16_t code_;
  std::string message_;
};

[[noreturn]] void editor_error(uint16_t code);
[[noreturn]] void editor_error_message(std::string_view text);

// The recovery point: runs the work, and when an editor error (or memory
// exhaustion) ends it, shows the message and returns false.
template <class Work>
bool run_at_recovery_point(Work&& work);

void show_error_message(std::string_view message); // show_message, kept out of the header chain

template <class Work>
bool run_at_recovery_point(Work&& work) {
  try {
    work();
    return true;
  } catch (const editor_exception& error) {
    show_error_message(error.message());
  } catch (const std::bad_alloc&) {
    show_error_message(error_table[1]);
  }
  return false;
}
