#pragma once
// Whether the user's locale asks for UTF-8 output.

// True when the character set of the locale in force for LC_CTYPE is UTF-8.
// A locale the system does not have installed (LANG=en_US.UTF-8 on a machine
// without it) still tells, by its name, what the user's terminal speaks.
bool locale_is_utf8();
