#pragma once
// The one editor state object: every process-wide table, flag and setting,
// a struct per subsystem. Tests replace it with a fresh one for every case.
// Only entry/ and the tests see the whole; each subsystem reaches its own
// member through the accessor declared in its state header (text(),
// terminal(), ...), defined in editor_state.cpp.
#include "base/base_state.h"
#include "interpreter/command_state.h"
#include "commands/commands_state.h"
#include "display/display_state.h"
#include "entry/entry_state.h"
#include "files/files_state.h"
#include "options/options_state.h"
#include "shell/shell_state.h"
#include "terminal/terminal_state.h"
#include "text/text_state.h"
#include "text/folded_file_state.h"

// Members are destroyed in reverse order: the text trees go before the
// display and the terminal.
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
