#include "entry/editor_state.h"

#include <memory>

namespace {
std::unique_ptr<editor_state> the_editor = std::make_unique<editor_state>();
}

editor_state& ed() { return *the_editor; }

void editor_reset() {
  the_editor.reset();
  the_editor = std::make_unique<editor_state>();
}
