#include "interpreter/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Every row asks for exactly its own arguments: a "?" in any of them has a
// prompt, and no slot past the count carries one.
TEST(command_table, each_row_has_one_prompt_for_each_argument) {
  for (const command_descriptor& c : command_table) {
    int prompts = 0;
    for (int k = 0; k < argument_slots; ++k) {
      const char* prompt = c.arguments[std::size_t(k)].prompt;
      if (prompt && *prompt) ++prompts;
      if (k < c.argument_count) {
        EXPECT_TRUE(prompt && *prompt) << c.name << " argument " << k;
      }
    }
    EXPECT_EQ(prompts, c.argument_count) << c.name;
  }
}

TEST(command_table, names_are_unique_and_found) {
  std::set<std::string> seen;
  for (const command_descriptor& c : command_table) {
    EXPECT_TRUE(seen.insert(c.name).second) << c.name;
    EXPECT_EQ(find_command(c.name), &c) << c.name;
  }
  EXPECT_EQ(find_command("no_such_command"), nullptr);
}
