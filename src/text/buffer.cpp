#include "text/buffer.h"

text_state::~text_state() {
  // The window goes with the editor: release the trees without telling it.
  for (auto& b : buffers)
    if (b) delete b->top_fold.release();
}
