#pragma once
// The last search: everything search_again needs to repeat a search or a
// replacement, and the state of the line being searched. The fold the search
// is confined to is text().search_scope, kept with the trees because
// freeing that fold clears it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "regex/regex.h"

struct fold;
struct node;

// When a search walk goes into a fold or a virtual fold; the argument's
// never, if_open and always, in that order.
enum class fold_entry : uint8_t { never = 0, if_open = 1, always = 2 };

struct search_record {
  std::string pattern;         // case-folded for a plain search that ignores case
  regex_ptr compiled;          // present exactly when the search uses a regular expression
  uint64_t pattern_length = 0; // plain: the pattern's length; else the shortest match
  bool case_sensitive = false;
  bool forwards = false;
  fold_entry fold_mode = fold_entry::never;
  fold_entry virtual_fold_mode = fold_entry::never;
  uint64_t times = 0; // matches after which a run stops; 0: no limit
  bool confirm = false;
  bool replacing = false;
  std::string replacement;
  bool pattern_given = false;
  bool last_match_empty = false; // the next run first moves one position on
  uint64_t scope_buffer = 0;     // number of the buffer holding the scope fold
  uint64_t match_count = 0;      // matches met in the current run
};


// The cursor line as the search sees it. Positions count from the start of
// the node's text (a text line's characters, a fold's tag, a virtual fold's
// file name); the match covers match_start <= i < match_end.
struct search_line {
  std::string_view text;
  uint64_t text_start = 0; // text_start_column of the node
  uint64_t length = 0;
  uint64_t position = 0;     // the cursor's position in the text
  std::string_view searched; // the text, or its case-folded copy in `lowered`
  uint64_t match_start = 0;
  uint64_t match_end = 0;
  // Work areas reserved once for a whole line: a line's copy reuses them.
  std::string lowered;
  // When the folded copy's length differs from the line's: for each
  // character start of the one, the position in the other.
  bool folded_length_differs = false;
  std::vector<uint64_t> searched_at; // indexed by line positions
  std::vector<uint64_t> text_at;     // indexed by copy positions
  // A run without confirm shows nothing until it ends, so a match places the
  // cursor without its wanted column: that fold's wanted column is worked out
  // from this node and column when the walk changes folds or the run ends.
  fold* unsettled_fold = nullptr;
  const node* unsettled_node = nullptr;
  uint64_t unsettled_column = 0;
};

constexpr uint64_t search_no_position = UINT64_MAX;

struct search_state {
  search_record last_search;
  search_line line;
};

search_record& last_search(); // the search the search commands repeat and walk
