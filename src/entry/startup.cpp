#include "entry/startup.h"

// Start-up is built elsewhere; until then the editor only starts and ends.
int start_editor(int, char**, uint16_t) {
  return 1;
}
