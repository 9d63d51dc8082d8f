#pragma once
// The one editor state object: every process-wide table, flag and setting,
// a struct per subsystem. Tests replace it with a fresh one for every case.
#include "base/base_state.h"
#include "interpreter/command_state.h"
#include "commands/commands_state.h"
#include "display/display_state.h"
#include "entry/entry_state.h"
#include "files/files_state.h"
#include "options/options_state.h"
#include "shell/shell_state.h"
#include "terminal/terminal.h"
#include "text/buffer.h"
#include "text/folded_file_state.h"

// Members are destroyed in reverse order: the text tree goes before the
// display that may still be told to forget its nodes, and before the terminal.
struct editor_state {
  base_state base;
  entry_state entry;
  options_state options;
  terminal_state terminal;
  display_state display;
  command_state command;
  files_state files;
  text_state text;
  folded_file_state folded_file;
  commands_state commands;
  shell_state shell;
};

editor_state& ed();  // the editor of this process
void editor_reset(); // replaces it with a fresh one
