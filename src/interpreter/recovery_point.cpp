/*
 * Passes the text on to show_message, so recovery_point.h needs no display header.
 */
#include "interpreter/recovery_point.h"

#include "display/prompt.h"

void show_error_message(std::string_view message) {
  show_message(message);
}
