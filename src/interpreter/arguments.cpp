#include "interpreter/arguments.h"

#include "entry/editor_state.h"

argument_value& argument(int position) {
  return ed().command.argument_values.at(position);
}
