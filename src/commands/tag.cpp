#include "interpreter/handlers.h"

#include "commands/placeholder.h"

void tag_line() {
  not_available("tag_line");
}
void tag_error() {
  not_available("tag_error");
}
void tag_goto() {
  not_available("tag_goto");
}
