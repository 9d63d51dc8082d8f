#pragma once
// The configuration file: actions run once at start-up, one per line. It is
// the user's own zu.ini when there is one ($XDG_CONFIG_HOME/zu/zu.ini, else
// ~/.config/zu/zu.ini), otherwise the zu.ini beside the running executable.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Runs the configuration file found for the executable; never raises.
void read_configuration(std::string_view executable_path);
// Runs the lines of the file at path, reporting a missing file or a failing
// line on the message line and waiting for a key each time.
void run_configuration_file(std::string_view path);

std::string configuration_path(std::string_view executable_path);
std::optional<std::string> user_configuration_path(); // set when the user's file exists
std::string configuration_beside(std::string_view executable);
// The running executable: /proc/self/exe, else the path searched along PATH.
std::string running_executable(std::string_view executable_path);

// A name holding "/" is taken as it stands; any other is looked for in the
// directories of the variable (":" between them). Only a readable regular
// file counts; candidates longer than a
// file name may be are not tried.
std::optional<std::string> search_path(std::string_view name, const char* variable);

// The lines of a configuration file: LF ends a line, a CR right before it is
// dropped, Ctrl-Z ends the file. A line may be of any length.
std::vector<std::string> configuration_lines(std::string_view contents);
