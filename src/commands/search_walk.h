#pragma once
// The search walk: line by line through the current buffer's tree from the
// cursor, forwards or backwards, entering folds and virtual folds as the two
// fold entry modes allow and never leaving the fold the search was set up in
// (its scope). The settings live in commands().search.last_search.
#include <cstdint>
#include <string_view>
#include <vector>

#include "commands/search_state.h"

struct node;

struct search_options {
  bool case_sensitive = true;
  bool regular_expression = false;
  fold_entry fold_mode = fold_entry::never;
  fold_entry virtual_fold_mode = fold_entry::never;
  bool forwards = true;
  uint64_t times = 1; // 0: no limit
  bool confirm = false;
};

// Stores a new search. A regular expression that does not compile raises its
// message and leaves the previous search in force exactly as it was.
void search_setup(std::string_view pattern, const search_options& options);
// The scope becomes the current buffer's current fold.
void set_search_scope();
// Runs the stored search from the cursor: stops after `times` matches, or at
// the end of the scope with the count of matches met ("not found" for none).
void search_run();

// The cursor line into the line state; false on an end marker (no line).
bool load_search_line();
// A match in the cursor line from the cursor on (forwards) or ending at or
// before it (backwards); the line state then holds it.
bool search_line_forwards();
bool search_line_backwards();
// Move the cursor to the next (previous) line of the walk; false at the end of
// the scope, after the matches have been reported.
bool search_next_line();
bool search_previous_line();
// Handles the match in the line state: counts it, moves the cursor to it,
// asks when confirming and puts the replacement in place when replacing.
void search_found(uint64_t position);
void report_matches(); // "not found" when no match was met, else the count
bool in_search_scope();
// Whether a walk under the mode goes into the fold or virtual fold.
bool fold_entry_allowed(fold_entry mode, const node& n);

// Every match of the stored search in a text, in the order a run of it meets
// them: from the start forwards, from the end backwards. Each is the byte
// range start <= i < end; a run steps past an empty match one position on.
struct text_match {
  uint64_t start;
  uint64_t end;
};
void find_matches_in_text(std::string_view text, std::vector<text_match>& matches);

// Whether the line's characters start..end count as a match; every candidate
// the line searches find goes through here, and an accepted one is recorded
// as the line's match.
bool accept_match(uint64_t start, uint64_t end);
