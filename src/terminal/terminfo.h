#pragma once
// The terminfo database of the terminal named by TERM, kept apart because
// <term.h> defines a macro for every capability name.
#include <string>

bool terminfo_load(int fd);                    // false when TERM names no known terminal
void terminfo_release();                       // frees what terminfo_load read
std::string terminfo_string(const char* name); // empty when absent
int terminfo_number(const char* name);         // -1 when absent
bool terminfo_flag(const char* name);          // false when absent
// The capability with its parameters filled in; empty when the capability is.
std::string terminfo_format(const std::string& capability, long first, long second = 0);
