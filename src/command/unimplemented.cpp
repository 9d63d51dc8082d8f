// Placeholders for the handlers nobody has built yet: each one refuses with a
// message instead of pretending to succeed. Whoever builds a handler deletes
// its line here.
#include <string>
#include <string_view>

#include "command/editor_error.h"
#include "command/handlers.h"

namespace {
// Raises the message as an editor error, for example "not available yet: search_for", and never
// returns. The exception ends the whole action, so whatever was to follow the handler in it does
// not run.
[[noreturn]] void not_available(std::string_view command) {
  editor_error_message(std::string("not available yet: ").append(command));
}
} // namespace

// The name is passed as a literal, so it has to be kept equal to the function's name by hand.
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
void tag_line() {
  not_available("tag_line");
}
void tag_error() {
  not_available("tag_error");
}
void tag_goto() {
  not_available("tag_goto");
}
// Raises before any mark is read or set.
void block_mark_1() {
  not_available("block_mark_1");
}
void block_mark_2() {
  not_available("block_mark_2");
}
void block_unmark() {
  not_available("block_unmark");
}
void block_to_mark_1() {
  not_available("block_to_mark_1");
}
void block_to_mark_2() {
  not_available("block_to_mark_2");
}
void block_fold() {
  not_available("block_fold");
}
void block_unfold() {
  not_available("block_unfold");
}
void block_entab() {
  not_available("block_entab");
}
void block_detab() {
  not_available("block_detab");
}
void block_read() {
  not_available("block_read");
}
void block_write() {
  not_available("block_write");
}
// Neither the command argument nor the block is looked at, so the message is the same whatever was
// given.
void block_filter() {
  not_available("block_filter");
}
void block_delete() {
  not_available("block_delete");
}
void block_yank() {
  not_available("block_yank");
}
void other_undelete() {
  not_available("other_undelete");
}
void other_put() {
  not_available("other_put");
}
// No shell is started and the terminal is not handed over.
void other_shell() {
  not_available("other_shell");
}
void other_squeeze() {
  not_available("other_squeeze");
}
