#pragma once
// The action interpreter: runs a line of commands with their arguments.
#include <string_view>

#include "interpreter/command_table.h"

// True when the action ran to its end or stopped because the editor is to end,
// false when an editor error ended it (its message is on the message line).
bool run_action(std::string_view action);

// Reads one command with its arguments at the scan position and runs it.
void run_command();

// Converts the argument at the scan position of action_text into slot
// position, asking for it when it is "?". Raises error_aborted and error_bad_number to
// error_bad_language.
void read_argument(int position, const argument_descriptor& descriptor);
