#pragma once
// A command nobody has built yet refuses with a message instead of pretending
// to succeed. Whoever builds a handler drops its placeholder.
#include <string>
#include <string_view>

#include "interpreter/editor_error.h"

[[noreturn]] inline void not_available(std::string_view command) {
  editor_error_message(std::string("not available yet: ").append(command));
}
