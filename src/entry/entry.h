#pragma once
// Program entry: options, taking the terminal, start-up, shut-down, exit status.

// Runs the editor on the command line; returns the exit status.
int zu_main(int argc, char** argv);
// Gives the terminal back, writes "zu: " and the message to standard error and
// exits with status 2.
[[noreturn]] void abort_startup(const char* message);
// Writes the usage line to standard error and exits with status 2.
[[noreturn]] void show_usage_and_exit();
// Gives the screen and keyboard back when they were taken; else nothing.
void shut_down();
