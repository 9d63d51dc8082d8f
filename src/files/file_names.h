#pragma once
// File names: which are valid, their one canonical form, environment
// references in virtual-fold names, names relative to a holding file, and
// backup names. Every operation gives nothing (std::nullopt) for a name that is
// not valid; the caller picks the error, mostly 15 "bad filename".
//
// A canonical name is the name with every "\" turned into "/", at most
// PATH_MAX bytes (as long as the system takes), any of them but NUL (blanks, accents, "=", "?", "*"
// and the rest are ordinary). Names are case-sensitive and not made absolute: "." and ".." stay as
// written.
#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

constexpr std::size_t max_file_name_length = PATH_MAX - 1; // PATH_MAX counts the NUL

// There are no drives here: nothing to remember.
void remember_current_drive();

std::optional<std::string> canonical_name(std::string_view name);

// Copies the name up to its first blank (the rest is a comment), or, when it
// begins with a double quote and has a closing one, what stands between the
// two, blanks included; every $(NAME) is replaced by the value of the
// environment variable NAME (upper-cased; unset gives nothing). At most
// max_file_name_length characters: copying stops before anything that would
// pass them.
std::string expand_environment(std::string_view written);

// The name as a virtual-fold line holds it: in double quotes when it has a
// blank, so that the blank does not end it; unchanged otherwise.
std::string virtual_fold_name(std::string_view file_name);

// name taken relative to the directory of base (a canonical name, possibly
// empty); a name beginning with "/" (or "\") is absolute. An empty name gives "".
std::optional<std::string> resolve_file_name(std::string_view base, std::string_view name);

// Position of the dot that starts the extension of the last path component; a
// dot that begins the component (".profile") starts no extension.
std::optional<std::size_t> file_extension(std::string_view name);

// The whole name with ".bak" appended, so that main.c and main.h keep backups
// of their own; nothing for a name that already ends in ".bak".
std::optional<std::string> backup_name(std::string_view name);
