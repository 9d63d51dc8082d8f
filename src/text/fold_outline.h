#pragma once
// Folds made from the structure of the lines themselves: a head line and its
// body become a closed fold titled by the head's text.
//
// A head either ends in "{" (or is followed by a line that is only "{") and
// its fold runs through the line of the matching "}", or is followed by lines
// indented deeper and its fold runs through the last of them. Braces inside
// string and character literals and inside the language's comments do not
// count, an unmatched brace makes no fold, and an indented fold never cuts a
// matched pair of braces in two. A fold of fewer than four lines is not made.
// Lines already inside folds are folded within their fold.
//
// Planning looks at the tree and changes nothing; applying makes the folds
// through the node operations, so a buffer's history records them.
#include <cstdint>
#include <string>
#include <vector>

struct fold;
struct language;

// The folds to make in one list of nodes, by position in that list.
struct outline_list_plan {
  struct planned_fold {
    uint64_t start = 0; // the head's position
    uint64_t last = 0;  // the last line the fold holds
    std::string title;
  };
  uint64_t base = 0;                // node index of position 0 in its fold
  std::vector<planned_fold> folds;  // in no particular order
  std::vector<int64_t> fold_at;     // per position: the fold whose head it is, or -1
  std::vector<int64_t> inner_plan;  // per position: the plan of an existing fold's list, or -1
};

struct outline_plan {
  std::vector<outline_list_plan> lists; // lists[0]: the range planned
  uint64_t fold_count = 0;              // folds to make, in every list
};

// Plans folds for the nodes first <= i < end of the fold, nested at most
// depth levels (0: no limit); existing folds do not count as levels.
outline_plan plan_outline(const fold& f, uint64_t first, uint64_t end, uint64_t depth,
                          const language& lang);

// Makes the planned folds (closed, indent 0). The fold's cursor stays on its
// node, or goes to the new fold's line when its node went into a fold.
struct outline_outcome {
  int64_t line_change = 0; // of the fold's cursor_line
  bool cursor_went_into_fold = false;
};
outline_outcome apply_outline(fold& f, const outline_plan& plan);

// A head line's text as a title: no leading or trailing blanks, and cut with
// "..." past a width a fold line shows comfortably.
std::string outline_title(std::string_view head);
