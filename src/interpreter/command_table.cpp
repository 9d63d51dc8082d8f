/*
 * Ties each command name to its handler and to the types and prompts of its arguments, and finds
 * an entry by name. The rows stay in menu order; a second array of row numbers, sorted by name
 * while compiling, serves the binary search in find_command. A descriptor's place in its row is
 * the position its handler reads through argument(). The count beside the handler must match the
 * descriptors given, since the menu writes one "?" for each counted argument. A new command needs
 * a row and a higher command_count.
 */
#include "interpreter/command_table.h"

#include <algorithm>
#include <string_view>

#include "interpreter/handlers.h"

namespace {
// A type chosen in a row must agree with the member the handler reads: as_string goes with text(),
// as_yes_no with yes(). With the wrong type the handler would read a member that was not set for
// it.
constexpr argument_type as_number = argument_type::number;
constexpr argument_type as_string = argument_type::string;
constexpr argument_type as_buffer = argument_type::buffer;
constexpr argument_type as_language = argument_type::language;
constexpr argument_type as_character = argument_type::character;
constexpr argument_type as_yes_no = argument_type::yes_no;
// Has three values, so a handler needs number itself; yes() would take 1 and 2 alike.
constexpr argument_type as_fold_entry_mode = argument_type::fold_entry_mode;
} // namespace

// clang-format off
constexpr std::array<command_descriptor, command_count> command_table = {{
  {"character_left", character_left, 0, {}},
  {"character_right", character_right, 0, {}},
  {"character_insert", character_insert, 1, {{{as_character, "character to insert: "}}}},
  {"character_overtype", character_overtype, 1, {{{as_character, "character to overtype: "}}}},
  {"character_type", character_type, 1, {{{as_character, "character to type: "}}}},
  {"character_delete_left", character_delete_left, 0, {}},
  {"character_delete_right", character_delete_right, 0, {}},
  {"character_delete_eol", character_delete_eol, 0, {}},
  {"character_tab", character_tab, 0, {}},
  {"string_insert", string_insert, 1, {{{as_string, "string to insert: "}}}},
  {"string_overtype", string_overtype, 1, {{{as_string, "string to overtype: "}}}},
  {"string_type", string_type, 1, {{{as_string, "string to type: "}}}},
  {"word_left", word_left, 0, {}},
  {"word_right", word_right, 0, {}},
  {"line_insert", line_insert, 1, {{{as_string, "line: "}}}},
  {"line_insert...", line_insert_fold, 3,
   {{{as_string, "line: "}, {as_yes_no, "open: "}, {as_number, "indent: "}}}},
  {"line_insert:::", line_insert_virtual_fold, 3,
   {{{as_string, "line: "}, {as_yes_no, "open: "}, {as_number, "indent: "}}}},
  {"line_delete", line_delete, 0, {}},
  {"line_yank", line_yank, 0, {}},
  {"line_up", line_up, 0, {}},
  {"line_down", line_down, 0, {}},
  {"line_start", line_start, 0, {}},
  {"line_end", line_end, 0, {}},
  {"line_goto", line_goto, 1, {{{as_number, "line number: "}}}},
  {"line_split", line_split, 0, {}},
  {"page_up", page_up, 0, {}},
  {"page_down", page_down, 0, {}},
  {"page_scroll_up", page_scroll_up, 0, {}},
  {"page_scroll_down", page_scroll_down, 0, {}},
  {"search_for", search_for, 8,
   {{{as_string, "search for: "}, {as_yes_no, "case sensitive: "}, {as_yes_no, "regular expression: "},
     {as_fold_entry_mode, "when to enter folds: "},
     {as_fold_entry_mode, "when to enter virtual folds: "}, {as_yes_no, "forwards: "},
     {as_number, "times (0 for infinite): "}, {as_yes_no, "confirm: "}}}},
  {"search_replace", search_replace, 9,
   {{{as_string, "search for: "}, {as_string, "replace with: "}, {as_yes_no, "case sensitive: "},
     {as_yes_no, "regular expression: "}, {as_fold_entry_mode, "when to enter folds: "},
     {as_fold_entry_mode, "when to enter virtual folds: "}, {as_yes_no, "forwards: "},
     {as_number, "times (0 for infinite): "}, {as_yes_no, "confirm: "}}}},
  {"search_again", search_again, 0, {}},
  {"search_bracket", search_bracket, 0, {}},
  {"tag_line", tag_line, 0, {}},
  {"tag_error", tag_error, 0, {}},
  {"tag_goto", tag_goto, 1, {{{as_yes_no, "forwards: "}}}},
  {"fold_start", fold_start, 0, {}},
  {"fold_end", fold_end, 0, {}},
  {"fold_open", fold_open, 1, {{{as_yes_no, "open: "}}}},
  {"fold_in", fold_in, 0, {}},
  {"fold_out", fold_out, 0, {}},
  {"block_mark_1", block_mark_1, 0, {}},
  {"block_mark_2", block_mark_2, 0, {}},
  {"block_unmark", block_unmark, 0, {}},
  {"block_to_mark_1", block_to_mark_1, 0, {}},
  {"block_to_mark_2", block_to_mark_2, 0, {}},
  {"block_fold", block_fold, 3,
   {{{as_string, "tag: "}, {as_yes_no, "open: "}, {as_number, "indent: "}}}},
  {"block_unfold", block_unfold, 0, {}},
  {"block_entab", block_entab, 0, {}},
  {"block_detab", block_detab, 0, {}},
  {"block_read", block_read, 1, {{{as_string, "filename: "}}}},
  {"block_write", block_write, 2, {{{as_string, "filename: "}, {as_yes_no, "append: "}}}},
  {"block_filter", block_filter, 1, {{{as_string, "command: "}}}},
  {"block_delete", block_delete, 0, {}},
  {"block_yank", block_yank, 0, {}},
  {"buffer_create", buffer_create, 3,
   {{{as_string, "filename: "}, {as_yes_no, "read too: "}, {as_yes_no, "select too: "}}}},
  {"buffer_delete", buffer_delete, 1, {{{as_buffer, "delete: "}}}},
  {"buffer_select", buffer_select, 1, {{{as_buffer, "select: "}}}},
  {"buffer_rename", buffer_rename, 2, {{{as_buffer, "rename: "}, {as_string, "filename: "}}}},
  {"buffer_read", buffer_read, 1, {{{as_buffer, "read: "}}}},
  {"buffer_write", buffer_write, 2, {{{as_buffer, "write: "}, {as_yes_no, "append: "}}}},
  {"language_create", language_create, 7,
   {{{as_string, "language: "}, {as_string, "reserved comment start: "},
     {as_string, "reserved comment end: "}, {as_string, "match: "}, {as_yes_no, "autoindent: "},
     {as_number, "tab size (0 for real ^I tabs): "}, {as_string, "word seperators: "}}}},
  {"language_delete", language_delete, 1, {{{as_language, "delete: "}}}},
  {"language_select", language_select, 1, {{{as_language, "select: "}}}},
  {"language_rename", language_rename, 2, {{{as_language, "rename: "}, {as_string, "language: "}}}},
  {"key_prefix", key_prefix, 1, {{{as_string, "key to make a prefix: "}}}},
  {"key_bind", key_bind, 2, {{{as_string, "key(s) to bind to: "}, {as_string, "action: "}}}},
  {"other_undelete", other_undelete, 0, {}},
  {"other_put", other_put, 0, {}},
  {"other_visible", other_visible, 0, {}},
  {"other_insert", other_insert, 0, {}},
  {"other_shell", other_shell, 1, {{{as_string, "command: "}}}},
  {"other_redraw", other_redraw, 0, {}},
  {"other_exit", other_exit, 1, {{{as_yes_no, "sure: "}}}},
  {"other_abort", other_abort, 1, {{{as_yes_no, "sure: "}}}},
  {"other_squeeze", other_squeeze, 0, {}},
  {"other_colours", other_colours, 6,
   {{{as_number, "text colour: "}, {as_number, "fold colour: "}, {as_number, "status colour: "},
     {as_number, "marked text colour: "}, {as_number, "marked fold colour: "},
     {as_number, "marked status colour: "}}}},
  {"other_undo", other_undo, 0, {}},
  {"other_redo", other_redo, 0, {}},
  {"block_fold_outline", block_fold_outline, 1, {{{as_number, "depth: "}}}},
  {"search_list", search_list, 6,
   {{{as_string, "search for: "}, {as_yes_no, "case sensitive: "}, {as_yes_no, "regular expression: "},
     {as_fold_entry_mode, "when to enter folds: "},
     {as_fold_entry_mode, "when to enter virtual folds: "}, {as_yes_no, "forwards: "}}}},
  {"tag_next_error", tag_next_error, 0, {}},
  {"tag_previous_error", tag_previous_error, 0, {}},
  {"other_shell_capture", other_shell_capture, 1, {{{as_string, "command: "}}}},
  {"other_help", other_help, 1, {{{as_string, "filename: "}}}},
}};
// clang-format on

namespace {

// The table's places in the order of the commands' names, worked out when
// compiling, for a binary search: the start-up configuration alone looks up
// over a hundred.
static_assert(command_count <= 256, "a place is a byte");
// Gives the row numbers in the order of their names and leaves the table as it is. Row 53,
// block_delete, comes first and row 13, word_right, last. A command_count above the number of rows
// would leave a null name, which cannot become a string_view in a constant expression, so the
// build would stop here.
constexpr std::array<uint8_t, command_count> places_by_name() {
  std::array<uint8_t, command_count> places{};
  // Starts as 0, 1, 2 and so on to 84; the sort only rearranges these, so each row stays present
  // once.
  for (int i = 0; i < command_count; ++i) places[size_t(i)] = uint8_t(i);
  // The numbers are compared through the names they stand for, byte by byte. A name that begins
  // another comes first, so line_insert precedes line_insert... and line_insert:::, and those two
  // follow the order of "." and ":".
  std::sort(places.begin(), places.end(), [](uint8_t a, uint8_t b) {
    return std::string_view(command_table[a].name) < std::string_view(command_table[b].name);
  });
  return places;
}
// Being constexpr, this is ready before any start-up code runs, and it follows a change to the
// table without a list kept by hand.
constexpr std::array<uint8_t, command_count> command_places_by_name = places_by_name();

} // namespace

// Needs about seven comparisons for the 85 rows. The match includes case, so "Line_insert" gives
// nullptr. The pointer refers to the constant table: it stays valid for the whole run and the
// caller must not free it.
const command_descriptor* find_command(std::string_view name) {
  // Finds the first place whose name is not less than the wanted one. For "line_insert" it stops
  // at the place holding row 14; for "line_ins" it stops there too, and only the comparison below
  // tells them apart.
  const auto found = std::lower_bound(
      command_places_by_name.begin(), command_places_by_name.end(), name,
      [](uint8_t place, std::string_view wanted) {
        // This must be the order that places_by_name sorted by, or the search can pass over a name
        // that is in the table.
        return std::string_view(command_table[place].name) < wanted;
      });
  // The end is tested first because a name past word_right, such as "zoom", leaves no place to
  // read. An empty name stops at the first place, block_delete, and fails the comparison.
  return found != command_places_by_name.end() && command_table[*found].name == name
             ? &command_table[*found]
             : nullptr;
}
