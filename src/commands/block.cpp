#include "interpreter/handlers.h"

#include "commands/placeholder.h"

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
void block_filter() {
  not_available("block_filter");
}
void block_delete() {
  not_available("block_delete");
}
void block_yank() {
  not_available("block_yank");
}
