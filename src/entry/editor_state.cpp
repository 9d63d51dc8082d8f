#include "entry/editor_state.h"

#include <memory>
#include <utility>

namespace {
std::unique_ptr<editor_state> the_editor = std::make_unique<editor_state>();
}

editor_state& ed() {
  return *the_editor;
}

// Each subsystem reaches its own share of the editor through these, declared
// beside its state record, so that nothing below entry/ names the whole.
base_state& base() {
  return the_editor->base;
}

entry_state& entry() {
  return the_editor->entry;
}

options_state& options() {
  return the_editor->options;
}

terminal_state& terminal() {
  return the_editor->terminal;
}

display_state& display() {
  return the_editor->display;
}

command_state& command() {
  return the_editor->command;
}

files_state& files() {
  return the_editor->files;
}

text_state& text() {
  return the_editor->text;
}

folded_file_state& folded_file() {
  return the_editor->folded_file;
}

commands_state& commands() {
  return the_editor->commands;
}

shell_state& shell() {
  return the_editor->shell;
}

// The fresh state is in place before the old one is destroyed, so whatever
// the old state's members do while they go reaches a live editor.
void editor_reset() {
  auto old_editor = std::exchange(the_editor, std::make_unique<editor_state>());
  old_editor.reset();
}
