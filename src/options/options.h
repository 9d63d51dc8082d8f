#pragma once
// Single-letter command-line options: flags, letters taking an argument, and
// "-" alone as a flag when asked for.
#include <string_view>

// Takes the option words out of the vector (entry 0 is left alone) and closes
// up the others in order, lowering the count. True when every option was
// understood, false when an undeclared letter was met; such a word stays, less
// the flag letters taken out of it.
bool parse_options(int& argument_count, char** argument_vector, std::string_view flag_letters,
                   std::string_view argument_letters);

// Whether the option named by the name's first character ("-" for the lone
// dash) was given. With a second character in the name, the option's argument
// is also stored into the place given.
bool option_value(std::string_view name, char** argument_place = nullptr);
