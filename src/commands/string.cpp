/*
 * Each command passes argument 0's text to insert_string or overtype_string; only string_type lets
 * the current insert_mode pick which.
 */
#include "interpreter/handlers.h"

#include "base/base_state.h"
#include "commands/character_edit.h"
#include "interpreter/arguments.h"

void string_insert() {
  insert_string(argument(0).text(), 1);
}

void string_overtype() {
  overtype_string(argument(0).text(), 1);
}

void string_type() {
  if (base().insert_mode)
    insert_string(argument(0).text(), 1);
  else
    overtype_string(argument(0).text(), 1);
}
