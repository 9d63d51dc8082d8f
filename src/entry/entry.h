#pragma once
// Program entry: options, taking the terminal, start-up, shut-down, exit status.

int zu_main(int argc, char** argv);
[[noreturn]] void abort_startup(const char* message);
[[noreturn]] void show_usage_and_exit();
void shut_down();
