// Searches and tag walks through a file read whole look at the lines they
// pass where they are stored, and stop where they would in lines made one by
// one.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "commands/editing_fixture.h"
#include "support/scratch_directory.h"
#include "text/folded_file.h"

namespace {

class walks_over_runs : public editing_test {
protected:
  void SetUp() override {
    editing_test::SetUp();
    scratch.emplace();
    std::string file;
    for (int i = 0; i < 20000; ++i) {
      if (i == 3 || i == 15000 || i == 19000)
        file += "a Needle " + std::to_string(i) + "\n";
      else
        file += "filler " + std::to_string(i) + "\n";
    }
    scratch->put_file("big", file);
    ASSERT_TRUE(read_buffer_file(*buf, scratch->path("big")));
  }

  // Elements of the top fold's list as stored: a run counts once.
  uint64_t stored_elements() const {
    uint64_t count = 0;
    for (const node* n = buf->top_fold->first.raw(); n; n = n->next.raw()) ++count;
    return count;
  }

  std::optional<scratch_directory> scratch;
};

TEST_F(walks_over_runs, plain_and_regular_searches_stop_where_the_matches_are) {
  struct search_case {
    const char* pattern;
    const char* settings; // case, regex, folds, virtual folds, forwards, times, confirm
    uint64_t from;
    uint64_t stop_line; // 20000: not found, the cursor at the end
    uint64_t stop_column;
  };
  const search_case cases[] = {
      {"Needle 15", "yes no never never yes 1 no", 4, 15000, 11},
      {"needle", "no no never never yes 1 no", 4, 15000, 8},
      {"N[a-z]+ 19", "yes yes never never yes 1 no", 4, 19000, 11},
      {"Needle", "yes no never never no 1 no", 14000, 3, 2},
      {"N[a-z]+e 3", "yes yes never never no 1 no", 18000, 3, 2},
      {"nowhere", "yes no never never yes 1 no", 4, 20000, 0},
      {"now.ere", "yes yes never never yes 1 no", 4, 20000, 0},
  };
  for (const search_case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.settings);
    place(c.from, 0);
    const bool found = run("search_for \"" + std::string(c.pattern) + "\" " + c.settings);
    EXPECT_EQ(found, c.stop_line < 20000);
    EXPECT_EQ(cur().cursor_index, c.stop_line);
    EXPECT_EQ(buf->line, c.stop_line);
    EXPECT_EQ(cur().cursor_column, c.stop_column);
    EXPECT_LT(stored_elements(), 60u) << "the lines passed are not made nodes";
  }
  EXPECT_EQ(node_text(*cur().first), "filler 0");
}

TEST_F(walks_over_runs, search_backwards_from_the_end_to_a_match_in_the_first_lines) {
  place(19999, 0);
  ASSERT_TRUE(run("search_for \"Needle 3\" yes no never never no 1 no"));
  EXPECT_EQ(cur().cursor_index, 3u);
  EXPECT_FALSE(run("search_for \"zzz\" yes no never never no 1 no"));
  EXPECT_EQ(cur().cursor_index, 0u);
  EXPECT_EQ(buf->line, 0u);
}

TEST_F(walks_over_runs, tag_walks_pass_runs_to_the_tagged_line_and_to_either_end) {
  place(12000, 0);
  set_node_tagged(*cur().current, true);
  place(0, 0);
  struct walk_step {
    const char* action;
    bool found;
    uint64_t line;
  };
  for (const walk_step& w : {walk_step{"tag_goto yes", true, 12000},
                             walk_step{"tag_goto yes", false, 20000},
                             walk_step{"tag_goto no", true, 12000},
                             walk_step{"tag_goto no", false, 0}}) {
    SCOPED_TRACE(w.action);
    EXPECT_EQ(run(w.action), w.found);
    EXPECT_EQ(cur().cursor_index, w.line);
    EXPECT_EQ(buf->line, w.line);
  }
  EXPECT_LT(stored_elements(), 20u) << "the lines passed are not made nodes";
}

} // namespace
