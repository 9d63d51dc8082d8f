#pragma once
// Every match of a search as a list: one line per match in the form compilers
// write, "<file name>:<line>:<column>: <text of the line>", in a buffer of its
// own, so that tag_error (and the error walk) can go to each place.
#include <string>
#include <string_view>
#include <vector>

struct buffer;

constexpr std::string_view match_list_name = "*matches*";

// Walks the whole tree of the buffer with the stored search (last_search),
// in its direction, entering folds and virtual folds as its fold entry modes
// allow: a fold's tag before its contents forwards, after them backwards.
// Lines count as the file is written; columns are display columns from 1.
// A virtual fold's file is the buffer that holds it, else read for the walk
// (a file not made yet holds nothing).
std::vector<std::string> list_matches(const buffer& searched);

// The lines become the contents of the "*matches*" buffer (made when there
// is none, a step of its history when it held a list already), which becomes
// the current buffer with its cursor on the first line. Leaving it returns to
// the buffer searched.
void show_match_list(const std::vector<std::string>& lines, const buffer& searched);
