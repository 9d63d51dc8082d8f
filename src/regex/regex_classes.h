#pragma once
// The named classes of bracket expressions ("[:alpha:]" and the like).
#include <string_view>

#include "regex/char_set.h"

// The members of the class with that name, or null for an unknown name.
// Matching bytes, a class holds ASCII characters only; matching characters,
// it holds every code point the C library's UTF-8 classification puts in it.
const char_set* regex_named_class(std::string_view name, bool characters);
