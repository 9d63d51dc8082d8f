// Stand-ins until the buffer table lands; weak, so the real definitions win.
#include "entry/editor_state.h"
#include "text/buffer.h"

__attribute__((weak)) buffer& current_buffer() {
  return *ed().text.current_buffer;
}
__attribute__((weak)) fold& current_fold() {
  return *current_buffer().current_fold;
}
__attribute__((weak)) language& current_language() {
  return *current_buffer().lang;
}
