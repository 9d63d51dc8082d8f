#pragma once
// Process-wide state of the options subsystem, one member of the editor state.

struct options_state {};
