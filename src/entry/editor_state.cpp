#include "entry/editor_state.h"

#include <memory>
#include <utility>

namespace {
std::unique_ptr<editor_state> the_editor = std::make_unique<editor_state>();
}

editor_state& ed() {
  return *the_editor;
}

base_state& base() {
  return the_editor->base;
}

text_state& text() {
  return the_editor->text;
}

display_state& display() {
  return the_editor->display;
}

// The fresh state is in place before the old one is destroyed, so whatever
// the old state's members do while they go (freeing nodes tells the window to
// forget them) reaches a live editor.
void editor_reset() {
  auto old_editor = std::exchange(the_editor, std::make_unique<editor_state>());
  old_editor.reset();
}
