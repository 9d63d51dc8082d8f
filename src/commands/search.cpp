#include "interpreter/handlers.h"

#include "commands/placeholder.h"

void search_for() {
  not_available("search_for");
}
void search_replace() {
  not_available("search_replace");
}
void search_again() {
  not_available("search_again");
}
void search_bracket() {
  not_available("search_bracket");
}
