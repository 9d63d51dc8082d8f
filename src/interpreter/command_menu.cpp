/*
 * Runs a command picked in two steps. The group chosen first selects the table entries that share
 * its name as a prefix, and the second choice is turned back into action text, with a "?" per
 * argument, for run_action. The COMMAND entry takes typed text instead of the second step. Both
 * choices are kept in the command state, each stored only after its prompt succeeds.
 */
#include "interpreter/command_menu.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/action.h"
#include "interpreter/command_table.h"
#include "display/prompt.h"
#include "interpreter/command_state.h"

namespace {
// The order is the index into menu_item_chosen, so a group's place here is also the place of its
// remembered choice.
constexpr std::array<std::string_view, menu_group_count> group_names = {
    "character", "string", "word",   "line",     "page", "search", "tag",
    "fold",      "block",  "buffer", "language", "key",  "other"};
constexpr uint16_t command_entry = menu_group_count; // "COMMAND", after the groups
// Nine pairs of a space and "?", one for each slot a command can have.
constexpr std::string_view all_questions = " ? ? ? ? ? ? ? ? ?";

void aborted() {
  show_message("aborted");
}

// The commands whose names begin with the group name and "_", in table order,
// each named by the rest of its name.
std::vector<choice_item> group_items(std::string_view group) {
  std::vector<choice_item> items;
  for (const command_descriptor& command : command_table) {
    std::string_view name = command.name;
    if (name.size() > group.size() && name.starts_with(group) && name[group.size()] == '_')
      items.push_back({name.substr(group.size() + 1), command.argument_count});
  }
  return items;
}

void run_typed_action() {
  std::string action;
  if (!prompt_string("command: ", action)) return aborted();
  run_action(action);
}

void run_group_command(uint16_t group) {
  std::string_view group_name = group_names[group];
  std::vector<choice_item> items = group_items(group_name);
  std::string prompt(group_name);
  prompt += ": ";
  uint16_t& remembered = command().menu_item_chosen[group];
  const choice_item* chosen = nullptr;
  if (!prompt_choice(prompt, chosen, items.data(), uint16_t(items.size()), remembered))
    return aborted();
  // The place within this group's list, not in the command table.
  remembered = uint16_t(chosen - items.data());
  std::string action(group_name);
  action += '_';
  action += chosen->text;
  // Each argument takes two characters: block_write has two arguments, so 4 characters give
  // "block_write ? ?".
  action += all_questions.substr(0, 2 * std::size_t(chosen->value));
  run_action(action);
}
} // namespace

void command_menu() {
  std::array<choice_item, menu_group_count + 1> entries;
  for (uint16_t i = 0; i < menu_group_count; ++i) entries[i] = {group_names[i], i};
  entries[command_entry] = {"COMMAND", command_entry};
  uint16_t& remembered = command().menu_group_chosen;
  const choice_item* chosen = nullptr;
  if (!prompt_choice("menu: ", chosen, entries.data(), uint16_t(entries.size()), remembered))
    return aborted();
  remembered = chosen->value;
  if (chosen->value == command_entry)
    run_typed_action();
  else
    run_group_command(chosen->value);
}
