#pragma once
// Process-wide state of the shell subsystem, one member of the editor state.

struct shell_state {};
