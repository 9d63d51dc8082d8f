#pragma once
// Running other programs: a command line, or the command interpreter itself
// when the line is empty, either on the console or as a filter from one file
// to another, with the terminal given to the program for the run
// (with_terminal_given_back).
#include <functional>
#include <string>
#include <string_view>

enum class command_outcome {
  failed_to_start = 0, // the interpreter or the command could not be started
  ran = 1,             // whatever its exit status
  interrupted = 2,     // Ctrl-C at the terminal while it ran
};

// $SHELL, else /bin/sh; a line is run by it with "-c".
std::string command_interpreter();

// All three standard handles on the console; after a command line the user's
// Return is waited for, so that its output stays on the screen.
command_outcome run_shell_command(std::string_view line);

// Standard input from input_fd, standard output and standard error to
// output_fd, both from their start (the output emptied first). Nothing is
// waited for and nothing is written to the console.
command_outcome run_filter_command(std::string_view line, int input_fd, int output_fd);

// Takes the terminal again after a run. When no usable screen can be set the
// user is asked on standard error whether to retry; "n" or the end of the
// input ends the process with status 3, nothing saved.
void reinit_terminal();

// Gives the terminal to a program for the length of the run and takes it back
// afterwards, even when the run fails. Ctrl-C is held back while the terminal
// changes hands, so that from the moment the terminal can send it until the
// editor has the keyboard again it only interrupts the command.
command_outcome with_terminal_given_back(const std::function<command_outcome()>& run);
