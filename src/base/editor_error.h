#pragma once
// Numbered editor errors. Raising one abandons the rest of the action: the
// exception travels to the recovery point of run_action or type_character,
// which shows its message on the message line. Memory exhaustion (std::bad_alloc)
// becomes error_out_of_memory there.
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

constexpr uint16_t error_count = 38;

// The codes by name, in the order of error_table.
enum error_code : uint16_t {
  error_out_of_memory = 1,
  error_aborted = 2,
  error_expected_fold_line = 3,
  error_expected_fold_or_virtual_fold_line = 4,
  error_expected_text_fold_or_virtual_fold_line = 5,
  error_command_not_found = 6,
  error_insufficient_arguments = 7,
  error_bad_number = 8,
  error_bad_string = 9,
  error_bad_character = 10,
  error_bad_yes_no = 11,
  error_bad_search_criterion = 12,
  error_bad_buffer = 13,
  error_bad_language = 14,
  error_bad_filename = 15,
  error_bad_key_name = 16,
  error_cant_type_on_fold_indentation = 17,
  error_line_too_long = 18,
  error_cant_write_file = 19,
  error_cant_deduce_language = 20,
  error_fold_has_no_parent = 21,
  error_cant_open_file = 22,
  error_fold_structure_corrupt = 23,
  error_language_in_use = 24,
  error_cant_delete_current_buffer = 25,
  error_command_failure = 26,
  error_restricted_editor = 27,
  error_not_on_bracket = 28,
  error_not_found = 29,
  error_not_editing_file = 30,
  error_no_line_number = 31,
  error_bad_line_number = 32,
  error_no_previous_search = 33,
  error_backup_rename_failed = 34,
  error_too_many_bindings = 35,
  error_infinite_recursion = 36,
  error_undelete_stack_empty = 37,
  error_no_block = 38,
};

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
// The error of the table with what it is about after its message, as in
// "not editing file main.c"; the code stays the table's.
[[noreturn]] void editor_error_naming(uint16_t code, std::string_view what);
