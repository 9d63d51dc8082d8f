// The cursor addresses the model sends, for capabilities of several forms:
// those that put their parameters in decimal are formatted by the model
// itself, any other by terminfo; either way the bytes are the terminal's own.
#include <gtest/gtest.h>

#include <string>

#include "terminal/output_model.h"

namespace {

struct address_case {
  const char* what;
  const char* cursor_address;
  const char* expected; // the bytes that bring the cursor to row 3, column 17
};

TEST(output_model_moves, an_address_is_formatted_as_the_terminal_lists_it) {
  const address_case cases[] = {
      {"rows and columns from one", "\x1b[%i%p1%d;%p2%dH", "\x1b[4;18H"},
      {"rows and columns from zero", "\x1b[%p1%d;%p2%dH", "\x1b[3;17H"},
      {"the column first", "\x1b[%i%p2%d;%p1%dH", "\x1b[18;4H"},
      {"a literal percent sign", "%%%p1%d,%p2%d.", "%3,17."},
      {"characters offset by a blank", "\x1bY%p1%' '%+%c%p2%' '%+%c", "\x1bY#1"},
      {"an increment after a parameter", "\x1b[%p1%d;%i%p2%dH", "\x1b[3;18H"},
  };
  for (const address_case& c : cases) {
    output_capabilities caps;
    caps.cursor_address = c.cursor_address;
    output_model model;
    model.set_capabilities(caps);
    model.resize(10, 40, 10, 40);
    model.terminal_cleared(7);
    model.put(3, 17, U"x", 7);
    std::string out;
    model.encode(out);
    EXPECT_EQ(out.substr(0, std::string(c.expected).size()), c.expected) << c.what;
  }
}

} // namespace
