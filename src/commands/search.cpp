#include "interpreter/handlers.h"

#include <cstring>

#include "base/editor_error.h"
#include "commands/cursor_line.h"
#include "commands/cursor_moves.h"
#include "commands/search_list.h"
#include "commands/search_walk.h"
#include "display/prompt.h"
#include "commands/commands_state.h"
#include "interpreter/arguments.h"
#include "text/buffer.h"
#include "text/text_state.h"

search_record& last_search() {
  return commands().search.last_search;
}

namespace {

// The seven settings that follow the texts, from "case sensitive: " on.
search_options options_from(int first) {
  search_options options;
  options.case_sensitive = argument(first).yes();
  options.regular_expression = argument(first + 1).yes();
  options.fold_mode = fold_entry(argument(first + 2).number);
  options.virtual_fold_mode = fold_entry(argument(first + 3).number);
  options.forwards = argument(first + 4).yes();
  options.times = argument(first + 5).number;
  options.confirm = argument(first + 6).yes();
  return options;
}

// Bracket pairs by position: ( ) [ ] { } < > and the back quote with the apostrophe.
constexpr char openers[] = "([{<`";
constexpr char closers[] = ")]}>'";

int pair_of(const char* brackets, uint8_t character) {
  if (character == 0) return -1;
  const char* at = std::strchr(brackets, char(character));
  return at ? int(at - brackets) : -1;
}

// Steps the cursor through the current fold until the bracket's partner,
// counting the nesting; error_not_found at the fold's end or start.
void scan_to_partner(bool (*step)(), uint8_t same, uint8_t partner) {
  for (int depth = 1; depth > 0;) {
    if (!step()) editor_error(error_not_found);
    const uint8_t at = character_at_cursor();
    if (at == same)
      ++depth;
    else if (at == partner)
      --depth;
  }
}

} // namespace

void search_for() {
  search_setup(argument(0).text(), options_from(1));
  set_search_scope();
  last_search().replacing = false;
  search_run();
}

void search_replace() {
  search_setup(argument(0).text(), options_from(2));
  set_search_scope();
  last_search().replacing = true;
  last_search().replacement = argument(1).text();
  search_run();
}

void search_again() {
  if (!last_search().pattern_given) editor_error(error_no_previous_search);
  if (!in_search_scope()) {
    bool reset = false;
    if (!prompt_yes_no("no longer in scope of original search, reset scope: ", reset) || !reset)
      editor_error(error_aborted);
    set_search_scope();
  }
  search_run();
}

void search_bracket() {
  const uint8_t character = character_at_cursor();
  if (const int opener = pair_of(openers, character); opener >= 0)
    scan_to_partner(cursor_right, character, uint8_t(closers[opener]));
  else if (const int closer = pair_of(closers, character); closer >= 0)
    scan_to_partner(cursor_left, character, uint8_t(openers[closer]));
  else
    editor_error(error_not_on_bracket);
}

// The search is stored as search_for would store it, once and without
// confirm, with the whole buffer as its scope: search_again in the buffer
// then goes from match to match.
void search_list() {
  search_options options;
  options.case_sensitive = argument(1).yes();
  options.regular_expression = argument(2).yes();
  options.fold_mode = fold_entry(argument(3).number);
  options.virtual_fold_mode = fold_entry(argument(4).number);
  options.forwards = argument(5).yes();
  search_setup(argument(0).text(), options);
  last_search().replacing = false;
  buffer& searched = current_buffer();
  text().search_scope = searched.top_fold.get();
  last_search().scope_buffer = searched.number;
  const std::vector<std::string> lines = list_matches(searched);
  if (lines.empty()) editor_error(error_not_found);
  show_match_list(lines, searched);
  show_message(std::to_string(lines.size()) + " matches");
}
