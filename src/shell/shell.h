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
  ran = 1,             // whatever its exit status (a filter: it exited 0)
  interrupted = 2,     // Ctrl-C at the terminal while it ran
  failed = 3,          // a filter that exited with another status or was killed
  session_ended = 4,   // a hang-up or termination of the editor stopped it
};

struct command_result {
  command_outcome outcome = command_outcome::ran;
  int wait_status = 0; // as waitpid gives it, when the command ran
};

// $SHELL, else /bin/sh; a line is run by it with "-c".
std::string command_interpreter();

// All three standard handles on the console; after a command line the user's
// Return is waited for, so that its output stays on the screen.
command_outcome run_shell_command(std::string_view line);

// Standard input from input_fd, standard output to output_fd and standard
// error to error_fd, all from their start (the outputs emptied first).
// Nothing is waited for and nothing is written to the console. The outcome is
// ran only when the command exited 0; failed, with its wait status, when it
// exited otherwise (126 and 127 included) or was killed by a signal.
command_result run_filter_command(std::string_view line, int input_fd, int output_fd, int error_fd);
// "exit status N" or "killed by signal N (SIGNAME)" for a failed command.
std::string describe_failure(const command_result& result);

// Takes the terminal again after a run. When no usable screen can be set the
// user is asked on standard error whether to retry; "n" or the end of the
// input ends the process with status 3, nothing saved.
void reinit_terminal();

// Gives the terminal to a program for the length of the run and takes it back
// afterwards, even when the run fails. Ctrl-C is held back while the terminal
// changes hands, so that from the moment the terminal can send it until the
// editor has the keyboard again it only interrupts the command. Every command
// runs in a process group of its own; a hang-up or a termination of the editor
// while it runs stops that group and ends the session (the emergency save),
// with no change made after the command.
command_outcome with_terminal_given_back(const std::function<command_outcome()>& run);
