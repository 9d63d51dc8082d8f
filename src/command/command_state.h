#pragma once
// Process-wide state of the command subsystem, one member of the editor state.

struct command_state {};
