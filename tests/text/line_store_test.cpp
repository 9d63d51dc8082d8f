// Lines read from a file stand in their folds as runs of a shared block: the
// runs must keep every count, index and cursor as the nodes they stand for
// would, open exactly the line asked for, and give the file back byte for byte.
#include "text/line_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/fresh_editor.h"
#include "support/scratch_directory.h"
#include "text/buffer.h"
#include "text/fold_entry.h"
#include "text/folded_file.h"
#include "text/history.h"
#include "text/node.h"
#include "tree_checks.h"

namespace {

std::string numbered_lines(const std::string& stem, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += stem + " " + std::to_string(i) + "\n";
  return bytes;
}

class line_store : public fresh_editor {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    scratch.emplace();
    lang = make_language("c", "/*...", "*/", "", "", 0, 0);
    buf = make_buffer("", -1, lang);
    ed().text.current_buffer = buf;
  }
  void TearDown() override {
    scratch.reset();
    fresh_editor::TearDown();
  }

  void read(const std::string& bytes) {
    scratch->put_file("in", bytes);
    ASSERT_TRUE(read_buffer_file(*buf, scratch->path("in")));
  }
  std::string written() {
    EXPECT_TRUE(write_buffer_file(*buf, scratch->path("out"), false));
    return scratch->file_bytes("out");
  }
  fold& top() { return *buf->top_fold; }
  std::string cursor_text() { return std::string(node_text(*buf->current_fold->current)); }

  std::optional<scratch_directory> scratch;
  language* lang = nullptr;
  buffer* buf = nullptr;
};

TEST_F(line_store, a_file_of_70000_lines_is_held_in_runs_and_written_back_byte_for_byte) {
  const std::string file = numbered_lines("before", 30000) + "/*...Sinner:0:*/\n" +
                           numbered_lines("inside", 10000) + "/*...e*/\n" +
                           numbered_lines("after", 29998) + "no line end";
  read(file);
  stored_list seen;
  ASSERT_TRUE(store_is_sound(top(), &seen));
  EXPECT_EQ(top().line_count, 70002u); // the end marker counts too
  EXPECT_LT(seen.elements, 100u) << "not a node a line";
  EXPECT_GT(seen.runs, 0u);
  EXPECT_EQ(written(), file);

  EXPECT_EQ(seek_index(top(), 40000), 30000 + 10002 + 9999); // the fold is one index
  EXPECT_EQ(cursor_text(), "after 9999");
  ASSERT_TRUE(store_is_sound(top(), &seen));
  EXPECT_LT(seen.elements, 104u) << "one line opened, not all before it";
  EXPECT_EQ(written(), file);
}

// Empty lines take no bytes of a block, so a block also ends at 65,536 lines:
// 200,000 of them go in several runs, and the lines at the edges between
// blocks are where they were.
TEST_F(line_store, a_block_holds_at_most_65536_lines_however_short) {
  std::string file;
  for (int k = 0; k < 200000; ++k)
    file += k % 65536 == 0 || k % 65536 == 65535 ? "edge " + std::to_string(k) + "\n" : "\n";
  read(file);
  stored_list seen;
  ASSERT_TRUE(store_is_sound(top(), &seen));
  EXPECT_GE(seen.runs, 4u);
  for (uint64_t index : {65535u, 65536u, 131071u, 131072u, 196608u, 0u}) {
    seek_index(top(), index);
    EXPECT_EQ(cursor_text(), "edge " + std::to_string(index));
  }
  ASSERT_TRUE(store_is_sound(top()));
  EXPECT_EQ(written(), file);
}

// The filler sizes its blocks by the bytes it is told will come; told too
// few (a file that grew while it was read), too many or none, every line is
// still where it went, whatever its length, and so are the lines of blocks
// whose tables of starts grew past what was made for them.
TEST(line_block_filler, every_line_keeps_its_bytes_however_many_were_expected) {
  std::vector<std::string> lines;
  for (int i = 0; i < 30000; ++i)
    lines.push_back(i % 1000 == 7 ? std::string(40000 + i, char('a' + i % 26))
                                  : std::string(std::size_t(i % 90), char('A' + i % 26)));
  uint64_t file_bytes = 0;
  for (const std::string& line : lines) file_bytes += line.size() + 1;
  for (const uint64_t expected : {uint64_t(0), uint64_t(100), file_bytes, 10 * file_bytes}) {
    std::vector<std::pair<line_block*, uint32_t>> places;
    {
      line_block_filler filler(expected);
      for (const std::string& line : lines) {
        places.push_back(filler.add(line));
        places.back().first->acquire(); // held, as a run holds its block
      }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(places[i].first->line(places[i].second), lines[i]) << expected << " " << i;
    }
    for (const auto& [block, k] : places) block->release();
  }
}

// Whole lines in the read buffer go into a block many at once, up to a
// marker line, a line that runs past the buffer's end (64 kB) or the end of
// the file: a marker line first in a buffer, a line across two buffers, lines
// that only begin like a marker, and a last line without a line end.
TEST_F(line_store, lines_taken_from_the_read_buffer_at_once_keep_their_places) {
  const std::size_t buffer = 64 * 1024;
  std::string filler; // lines that end exactly at the end of the first buffer
  while (filler.size() < buffer - 100) filler += "filler line " + std::to_string(filler.size()) + "\n";
  filler += std::string(buffer - filler.size() - 1, 'f') + "\n";
  const std::string fold = "/*...Sf:0:*/\ninside\n/*...e*/\n";
  const std::pair<std::string, int> files[] = { // the file, the folds in it
      {filler + fold + "after\n", 1},
      {filler.substr(0, filler.size() - 10) + "\nacross the buffer's end\n" + fold, 1},
      {numbered_lines("/*.. not a marker", 3000) + fold + numbered_lines("/*", 3000), 1},
      {numbered_lines("line", 5000) + "no line end", 0},
  };
  for (const auto& [file, folds] : files) {
    read(file);
    ASSERT_TRUE(store_is_sound(top()));
    int folds_read = 0;
    for (const node* n = top().first.raw(); n != top().end_marker; n = n->next.raw())
      folds_read += n->fold_record() != nullptr;
    EXPECT_EQ(folds_read, folds) << file.size();
    const uint64_t lines = uint64_t(std::count(file.begin(), file.end(), '\n')) + (file.back() != '\n');
    EXPECT_EQ(top().line_count, lines + 1) << file.size();
    EXPECT_EQ(written(), file) << file.size();
  }
}

TEST_F(line_store, lines_in_crlf_files_and_long_lines_keep_their_bytes) {
  const std::string long_line(line_block::longest_packed_line + 10, 'L');
  for (const std::string& file : {std::string("one\r\ntwo\r\n\r\nfour\r\n"),
                                  "short\n" + long_line + "\nshort again\n" + long_line}) {
    read(file);
    ASSERT_TRUE(store_is_sound(top()));
    EXPECT_EQ(written(), file);
    go_to_fold_end(top());
    seek_index(top(), 1);
    EXPECT_EQ(written(), file) << "after opening a line";
  }
}

// A run of the lines "line 1" to "line 9" (the first line is opened by the
// read, which leaves the cursor on it), and every place a line can be opened.
TEST_F(line_store, a_line_opens_at_either_end_or_inside_a_run) {
  for (uint64_t index : {1u, 2u, 5u, 8u, 9u}) {
    SCOPED_TRACE(index);
    read(numbered_lines("line", 10));
    ASSERT_TRUE(store_is_sound(top()));
    EXPECT_EQ(seek_index(top(), index), int64_t(index));
    EXPECT_EQ(cursor_text(), "line " + std::to_string(index));
    ASSERT_TRUE(store_is_sound(top()));
    EXPECT_EQ(step_back(top()), -1);
    EXPECT_EQ(cursor_text(), "line " + std::to_string(index - 1));
    ASSERT_TRUE(store_is_sound(top()));
    step_forward(top());
    step_forward(top());
    ASSERT_TRUE(store_is_sound(top()));
    EXPECT_EQ(cursor_text(), index == 9 ? "" : "line " + std::to_string(index + 1));
    EXPECT_EQ(written(), numbered_lines("line", 10));
    EXPECT_TRUE(fold_is_sound(top())); // every line opened, walked as nodes
    EXPECT_EQ(written(), numbered_lines("line", 10));
  }
}

struct edit_case {
  const char* name;
  uint64_t index;
  bool delete_line; // else a character is put before the line's text
};

class line_store_edits : public line_store, public ::testing::WithParamInterface<edit_case> {};

TEST_P(line_store_edits, an_edit_inside_a_run_is_undone_and_redone_exactly) {
  const edit_case& c = GetParam();
  const std::string file = numbered_lines("line", 10);
  read(file);
  seek_index(top(), c.index);
  begin_key_changes(key_kind::command);
  if (c.delete_line)
    delete_node(top());
  else
    set_node_text(*top().current, line_text("x" + cursor_text()));
  end_key_changes();
  std::string edited;
  for (uint64_t i = 0; i < 10; ++i) {
    const std::string line = "line " + std::to_string(i) + "\n";
    if (i != c.index) edited += line;
    else if (!c.delete_line) edited += "x" + line;
  }
  ASSERT_TRUE(store_is_sound(top()));
  EXPECT_EQ(written(), edited);
  undo_step();
  ASSERT_TRUE(store_is_sound(top()));
  EXPECT_EQ(written(), file);
  redo_step();
  ASSERT_TRUE(store_is_sound(top()));
  EXPECT_EQ(written(), edited);
}

INSTANTIATE_TEST_SUITE_P(
    places, line_store_edits,
    ::testing::Values(edit_case{"typed_at_the_first_line_of_the_run", 1, false},
                      edit_case{"typed_in_the_middle", 5, false},
                      edit_case{"typed_at_the_last_line", 9, false},
                      edit_case{"deleted_first_line", 1, true},
                      edit_case{"deleted_middle_line", 5, true},
                      edit_case{"deleted_last_line", 9, true}),
    [](const auto& info) { return std::string(info.param.name); });

// 1000 lines, a fold of 1000 lines, 1000 lines: absolute lines 0-999, the
// fold's line 1000, its contents 1001-2000, its end line 2001, 2002-3001.
TEST_F(line_store, going_to_a_line_steps_over_runs_and_folds_whole) {
  read(numbered_lines("a", 1000) + "/*...Sf:0:*/\n" + numbered_lines("b", 1000) + "/*...e*/\n" +
       numbered_lines("c", 1000));
  struct target {
    uint64_t line;
    const char* text;
  };
  for (const target& t : {target{2500, "c 498"}, target{1500, "b 499"}, target{2001, ""},
                          target{1000, "f"}, target{999, "a 999"}, target{1001, "b 0"},
                          target{3001, "c 999"}, target{3002, ""}, target{10, "a 10"}}) {
    SCOPED_TRACE(t.line);
    walk_to_line(*buf, t.line);
    EXPECT_EQ(buf->line, t.line);
    EXPECT_EQ(cursor_text(), t.text);
    ASSERT_TRUE(store_is_sound(top()));
  }
  stored_list seen;
  ASSERT_TRUE(store_is_sound(top(), &seen));
  EXPECT_LT(seen.elements, 30u) << "only the lines gone to are opened";
}

TEST_F(line_store, copies_of_a_fold_share_its_block_and_outlive_it) {
  const std::string inside = numbered_lines("inside", 500);
  read("/*...Sf:2:*/\n" + inside + "/*...e*/\n");
  node_ptr copied = copy_node(*top().current);
  node_ptr cloned = clone_node(*top().current);
  delete_node(top()); // the buffer's tree lets go of the block first
  clear_history(*buf);
  for (const node_ptr* n : {&copied, &cloned}) {
    const fold& f = *(*n)->fold_record();
    ASSERT_TRUE(store_is_sound(f));
    std::string lines;
    ASSERT_TRUE(for_each_written_line(**n, 0, "/*...", "*/", [&lines](std::string_view line) {
      lines += std::string(line) + "\n";
      return true;
    }));
    EXPECT_EQ(lines, "/*...Sf:2:*/\n" + inside + "/*...e*/\n");
  }
}

} // namespace
