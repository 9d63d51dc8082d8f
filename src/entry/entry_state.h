#pragma once
// Process-wide state of the entry subsystem, one member of the editor state.

struct entry_state {};
