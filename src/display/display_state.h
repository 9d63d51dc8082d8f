#pragma once
// Process-wide state of the display subsystem, one member of the editor state.

struct display_state {};
