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
  const uint64_t stored_before = stored_elements();
  ASSERT_GT(stored_before, 4u) << "the file fills several blocks, their runs side by side";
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
  EXPECT_EQ(stored_elements(), stored_before) << "the lines passed are not made nodes";
}


// A block is written from where its lines are stored: inside a run, across
// the runs of several blocks, from the first line or to the last, the file
// holds exactly the block's lines and no line was opened for it.
TEST_F(walks_over_runs, a_block_is_written_without_opening_its_lines) {
  const uint64_t stored_before = stored_elements();
  struct block_case {
    uint64_t first, end;
  };
  for (const block_case& c : {block_case{5, 9}, block_case{100, 19000}, block_case{0, 20000},
                              block_case{3, 4}, block_case{19999, 20000}}) {
    SCOPED_TRACE(std::to_string(c.first) + " to " + std::to_string(c.end));
    const std::string name = "block " + std::to_string(c.first); // a new file each time
    set_fold_marks(cur(), c.first, c.end);
    ASSERT_TRUE(run("block_write \"" + scratch->path(name) + "\" no")) << message();
    std::string wanted;
    for (uint64_t i = c.first; i < c.end; ++i)
      wanted += std::string(i == 3 || i == 15000 || i == 19000 ? "a Needle " : "filler ") +
                std::to_string(i) + "\n";
    EXPECT_TRUE(scratch->file_bytes(name) == wanted) << "the written block differs";
    EXPECT_EQ(stored_elements(), stored_before);
  }
}

// Past the old 16-bit border in a file read whole: the 65,536th line is gone
// to, found from either side, and a line inserted before it takes its place
// in the file written back.
class line_65536_of_a_file : public editing_test {
protected:
  void SetUp() override {
    editing_test::SetUp();
    scratch.emplace();
    for (int k = 1; k <= 70000; ++k)
      file += k == 65536 ? std::string("the 65,536th line\n") : "line " + std::to_string(k) + "\n";
    scratch->put_file("big", file);
    ASSERT_TRUE(read_buffer_file(*buf, scratch->path("big")));
  }

  std::optional<scratch_directory> scratch;
  std::string file;
};

TEST_F(line_65536_of_a_file, is_gone_to_found_and_has_a_line_inserted_before_it) {
  ASSERT_EQ(buf->top_fold->line_count, 70001u); // the end marker counts too
  struct reach_case {
    uint64_t from;
    const char* action;
  };
  for (const reach_case& c :
       {reach_case{0, "line_goto 65536"}, reach_case{70000, "line_goto 65536"},
        reach_case{0, "search_for \"65,536th\" yes no never never yes 1 no"},
        reach_case{69999, "search_for \"65,536TH\" no no never never no 1 no"},
        reach_case{100, "search_for \"[0-9]+th\" yes yes never never yes 1 no"}}) {
    SCOPED_TRACE(c.action);
    place(c.from, 0);
    ASSERT_TRUE(run(c.action)) << message();
    EXPECT_EQ(buf->line, 65535u);
    EXPECT_EQ(cur().cursor_index, 65535u);
    EXPECT_EQ(node_text(*cur().current), "the 65,536th line");
  }
  ASSERT_TRUE(run("line_insert \"inserted\""));
  EXPECT_EQ(node_text(*cur().current), "inserted");
  EXPECT_EQ(buf->line, 65535u);
  ASSERT_TRUE(run("line_goto 65537"));
  EXPECT_EQ(node_text(*cur().current), "the 65,536th line");
  ASSERT_TRUE(write_buffer_file(*buf, scratch->path("out"), false));
  const std::size_t at = file.find("the 65,536th line");
  EXPECT_TRUE(scratch->file_bytes("out") == file.insert(at, "inserted\n"))
      << "the written file differs";
}

} // namespace
