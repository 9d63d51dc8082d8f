// Stand-ins until fold entry lands; weak, so the real definitions win. The
// display tests call pending_display_linked() so that this file is linked
// before the library that needs go_to_line.
#include "command/editor_error.h"
#include "text/buffer.h"
#include "text/fold_entry.h"

void pending_display_linked() {}

__attribute__((weak)) void go_to_line(buffer&, uint16_t) {
  editor_error_message("not available yet: go_to_line");
}
