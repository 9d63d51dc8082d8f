#pragma once
// Process-wide state of the commands subsystem, one member of the editor state.

struct commands_state {};
