#pragma once
// The command menu, opened by Esc: a command group, then one of its commands,
// run with "?" for every argument; or "COMMAND", a whole action typed in.

void command_menu();
