/*
 * Hands out argument slots; a position outside 0 to 8 throws.
 */
#include "interpreter/arguments.h"

#include "interpreter/command_state.h"

argument_value& argument(int position) {
  return command().argument_values.at(position);
}
