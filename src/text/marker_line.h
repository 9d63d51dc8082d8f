#pragma once
// Marker lines: the fold start, fold end and virtual-fold lines of a folded
// file, each inside the language's reserved comment. A start line is the
// comment start, the letter, the escaped name with its closing ":", the
// absolute indent in decimal, ":" and the comment end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Writes the name escaped: letters, digits, "_" and the space stand for
// themselves, every other byte is "\", its decimal value and "\"; then ":".
void append_escaped_name(std::string& line, std::string_view name);

// The name and the indent of a start line, decoded from what follows the
// letter. The name ends at the first ":" that is not part of an escape (or at
// the end of the line); a decoded NUL ends the text kept of it. The indent is
// the digits after it; a number past the largest stays at the largest.
struct marker_fields {
  std::string name;
  uint64_t indent = 0;
};
void decode_marker_fields(std::string_view after_letter, marker_fields& fields);

void build_start_line(std::string& line, std::string_view comment_start, char letter,
                      std::string_view name, uint64_t absolute_indent,
                      std::string_view comment_end);
void build_end_line(std::string& line, std::string_view comment_start,
                    std::string_view comment_end);
