#pragma once
// Process-wide state of the files subsystem, one member of the editor state.

struct files_state {};
