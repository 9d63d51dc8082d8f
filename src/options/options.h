#pragma once
// Single-letter command-line options: flags, letters taking an argument, and
// "-" alone as a flag when asked for.
#include <cstdint>
#include <string_view>

// Takes the option words out of the vector (entry 0 is left alone) and closes
// up the others in order, lowering the count. Returns 1 when every option was
// understood, 0 when an undeclared letter was met; such a word stays, less the
// flag letters taken out of it.
uint16_t parse_options(int& argument_count, char** argument_vector, std::string_view flag_letters,
                       std::string_view argument_letters);

// The set flag of the option named by the name's first character ("-" for the
// lone dash). With a second character in the name, the option's argument is
// also stored into the place given.
uint16_t option_value(std::string_view name, char** argument_place = nullptr);
