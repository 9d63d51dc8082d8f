/*
 * Turns an error code or a free text into an editor_exception and throws it, so no call here
 * returns. Coded errors look up their message in the table, and the exception carries its own copy
 * of the text.
 */
#include "base/editor_error.h"

// The index is the code, so the order must follow error_code: entry 23 is "fold structure of file
// corrupt". A new error needs its string, its enumerator and a higher error_count together; too
// few strings would leave null pointers at the end.
const char* const error_table[error_count + 1] = {
    "",
    "out of memory",
    "aborted",
    "expected fold line",
    "expected fold or virtual fold line",
    "expected text, fold or virtual fold line",
    "command not found",
    "insufficient arguments",
    "bad number",
    "bad string",
    "bad character",
    "bad yes/no flag",
    "bad search criterion",
    "bad buffer",
    "bad language",
    "bad filename",
    "bad key name",
    "can't type on fold indentation",
    "line too long",
    "can't write file",
    "can't deduce language",
    "fold has no parent",
    "can't open file",
    "fold structure of file corrupt",
    "can't delete language if in use",
    "can't delete current buffer",
    "command failure",
    "can't run command from restricted editor",
    "not on a bracket",
    "not found",
    "not editing file",
    "no line number",
    "bad line number",
    "no previous search pattern",
    "failed to rename existing file to backup file",
    "too many bindings",
    "infinite recursion detected",
    "undeleted stack empty",
    "no block",
};

void editor_error(uint16_t code) {
  // Code 0 and codes past the table have no message; raising one is a fault
  // of the caller, reported as the nearest honest thing rather than a crash.
  const char* message = code >= 1 && code <= error_count ? error_table[code] : "";
  // The code is passed on unchanged even when it has no message.
  throw editor_exception(code, message);
}

void editor_error_message(std::string_view text) {
  throw editor_exception(0, std::string(text));
}

// A code without a message leaves only a space and the name.
void editor_error_naming(uint16_t code, std::string_view what) {
  const char* message = code >= 1 && code <= error_count ? error_table[code] : "";
  throw editor_exception(code, std::string(message) + " " + std::string(what));
}
