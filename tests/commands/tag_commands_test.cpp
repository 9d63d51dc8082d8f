// Line tags: toggled by hand, set from compiler messages in another buffer's
// lines, and walked through folds in both directions.
#include "interpreter/handlers.h"

#include <string>
#include <vector>

#include "editing_fixture.h"
#include "support/scoped_environment.h"
#include "support/scratch_directory.h"
#include "terminal/terminal.h"
#include "text/folded_file.h"

namespace {

using lines_t = std::vector<std::string>;

// Checks tag_line, tag_error and tag_goto on small trees of folds. tag_error reads a file name and
// a line number from the cursor's line in buf, finds the buffer of that name and tags the line
// there, without moving to it. tagged_lines() then reports the tags as written line numbers, the
// same numbering the messages use, so expected values can be read straight off the loaded text.
class tag_commands : public editing_test {
protected:
  // Another buffer holding a file's lines, its cursor on its first line.
  buffer* file_buffer(const std::string& name, std::initializer_list<std::string_view> tree) {
    buffer* target = make_buffer(name, -1, lang);
    buffer* const was = buf;
    // load fills whatever buf points to, so buf is lent to the new buffer and put back. The
    // messages a test loads next then go to the original one.
    buf = target;
    load(tree);
    buf = was;
    return target;
  }
  // Where the cursor is: the current fold's tag, "/", and the line.
  std::string where() { return std::string(cur().tag()) + "/" + describe(cursor_node()); }
  // The line numbers (1-based, as written) of the tagged nodes of a buffer.
  static std::vector<int> tagged_lines(const buffer& b) {
    std::vector<int> found;
    int line = 1;
    visit(*b.top_fold, line, found);
    return found;
  }
  // Visits a fold's line first, then its contents, then what follows. line is shared by reference
  // across the recursion, and a fold's end marker is a node too, so it takes the number of its
  // "}}}" line. In l1, F (l3, l4), l6 the numbers are 1, 2, 3, 4, then 5 for F's end and 6 for l6.
  static void visit(const fold& f, int& line, std::vector<int>& found) {
    for (const node* n = f.first; n; n = n->next) {
      if (n->tagged()) found.push_back(line);
      ++line;
      if (const fold* inner = n->fold_record()) visit(*inner, line, found);
    }
  }
};

TEST_F(tag_commands, tag_line_toggles_any_line_the_end_marker_included) {
  load({"a"});
  // Index 0 is "a" and 1 the end marker. Both accept a tag and lose it on the second call.
  for (uint16_t at : {0, 1}) {
    place(at, 0);
    ASSERT_TRUE(run("tag_line"));
    EXPECT_TRUE(cursor_node().tagged());
    EXPECT_TRUE(cursor_node().changed());
    ASSERT_TRUE(run("tag_line"));
    EXPECT_FALSE(cursor_node().tagged());
  }
  EXPECT_EQ(buf->modified, 0) << "tags are not part of the file";
}

TEST_F(tag_commands, tag_error_reads_the_message_forms) {
  struct case_t {
    std::string message;
    uint16_t column;
    uint16_t error;
    std::vector<int> tagged;
  } cases[] = {
      {"foo.c(3) : error C2065", 0, 0, {3}},
      {"foo.c 3", 0, 0, {3}},
      {"foo.c ( 3 )", 0, 0, {3}},
      {"foo.c:3:7: error: 'y' undeclared", 0, 0, {3}},
      {"\t foo.c(3)", 0, 0, {3}},
      {"see foo.c(3)", 4, 0, {3}}, // from the cursor on
      {"foo.c(11)", 0, 0, {11}},   // the end marker of a 10-line buffer
      {"foo.c(65539)", 0, error_bad_line_number, {}}, // no wrap: past the last line
      {"foo.c(99999999999999999999999)", 0, error_bad_line_number, {}},
      {"foo.c(12)", 0, error_bad_line_number, {}},
      {"foo.c(0)", 0, error_bad_line_number, {}},
      {"foo.c(x)", 0, error_no_line_number, {}},
      {"foo.c", 0, error_no_line_number, {}},
      {"bar.c(1)", 0, error_not_editing_file, {}},
      {"Foo.c(1)", 0, error_not_editing_file, {}}, // names are case-sensitive here
      {"(3)", 0, error_bad_filename, {}},
      {"", 0, error_bad_filename, {}},
  };
  for (const case_t& c : cases) {
    // Every row needs a new editor: a tag or a second foo.c left by the row before would spoil the
    // comparison.
    editor_reset();
    SetUp();
    buffer* target = file_buffer("foo.c", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    load({std::string_view(c.message)});
    place(0, c.column);
    EXPECT_EQ(error_of(tag_error), c.error) << c.message;
    EXPECT_EQ(tagged_lines(*target), c.tagged) << c.message;
    // Tagging must not disturb either cursor: the target stays on its first line, and the message
    // buffer stays current at the same column.
    EXPECT_EQ(target->line, 0) << c.message;
    EXPECT_EQ(target->current_fold->cursor_index, 0) << c.message;
    EXPECT_EQ(ed().text.current_buffer, buf);
    EXPECT_EQ(cur().cursor_column, c.column);
  }
}

TEST_F(tag_commands, not_editing_file_names_the_file) {
  // The C++ literal holds one backslash, which comes out as a slash in the file name of the
  // message.
  load({"src\\bar.c:1: error"});
  EXPECT_FALSE(run("tag_error"));
  EXPECT_EQ(message(), "not editing file src/bar.c");
}

TEST_F(tag_commands, tag_error_from_a_fold_line_reads_its_title_and_refuses_the_end_marker) {
  buffer* target = file_buffer("foo.c", {"1", "2"});
  load({"{{{foo.c(2) in a title", "}}}"});
  place(0, 0); // on the fold mark
  ASSERT_TRUE(run("tag_error")) << message();
  EXPECT_EQ(tagged_lines(*target), std::vector<int>{2});
  // Index 1 of the top fold is its end marker, since the fold and its contents count as one node
  // there.
  place(1, 0);
  EXPECT_EQ(error_of(tag_error), error_expected_text_fold_or_virtual_fold_line);
}

TEST_F(tag_commands, tag_error_tags_inside_a_closed_fold_and_the_walk_finds_it) {
  buffer* target = file_buffer("lib.c", {"l1", "{{{F", "l3", "l4", "}}}", "l6"});
  load({"lib.c:4: warning"});
  ASSERT_TRUE(run("tag_error")) << message();
  EXPECT_EQ(tagged_lines(*target), std::vector<int>{4});
  EXPECT_EQ(target->top_fold->first->next->fold_record()->open, 0) << "the fold stays closed";
  // Commands work on the editor's current buffer and the fixture's helpers on buf, so both must be
  // switched to the target.
  ed().text.current_buffer = buf = target;
  ASSERT_TRUE(run("tag_goto yes")) << message();
  EXPECT_EQ(where(), "F/l4");
  EXPECT_EQ(buf->line, 3);
  expect_line_in_step();
}

TEST_F(tag_commands, tag_error_in_its_own_buffer_leaves_the_cursor_where_it_was) {
  buf->file_name = "self.c";
  load({"a", "see self.c(5), the end of F", "{{{F", "x", "}}}", "b"});
  place(1, 4);
  // An arbitrary row, set so that any change to the window position would show below.
  cur().window_row = 9;
  ASSERT_TRUE(run("tag_error")) << message();
  EXPECT_EQ(tagged_lines(*buf), std::vector<int>{5});
  EXPECT_EQ(buf->current_fold, buf->top_fold.get());
  EXPECT_EQ(cur().cursor_index, 1);
  EXPECT_EQ(cur().cursor_column, 4);
  EXPECT_EQ(cur().window_row, 9);
  expect_line_in_step();
}

// The messages of this system's C compiler, brought in by a filter.
TEST_F(tag_commands, tag_error_reads_the_c_compilers_messages) {
  scratch_directory scratch;
  scoped_current_directory inside(scratch.root());
  scoped_environment shell("SHELL", "/bin/sh");
  scratch.put_file("broken.c", "int main(void) {\n  int x = 1;\n  return y;\n}\n");
  buffer* source = make_buffer("broken.c", -1, lang);
  ASSERT_TRUE(read_buffer_file(*source, "broken.c"));
  ASSERT_TRUE(terminal_init(0x0AFF));
  load({});
  // Both marks at 0 make an empty block in an empty buffer, so the filter has no input and its
  // output becomes the lines.
  cur().mark_1 = cur().mark_2 = 0;
  // Errors go to standard error, hence 2>&1. LC_ALL=C keeps the word "error" untranslated for the
  // search below, and "|| true" hides the compiler's failing exit status from the filter.
  ASSERT_TRUE(run("block_filter \"LC_ALL=C cc -fsyntax-only broken.c 2>&1 || true\"")) << message();
  // mark_unset stands for "none found yet", so the first error line is kept even if others follow.
  uint64_t error_line = mark_unset;
  uint64_t index = 0;
  for (const node* n = cur().first; n != cur().end_marker; n = n->next, ++index)
    if (n->text().find(": error:") != std::string_view::npos && error_line == mark_unset)
      error_line = index;
  ASSERT_NE(error_line, mark_unset) << "the compiler reported no error";
  place(error_line, 0);
  ASSERT_TRUE(run("tag_error")) << message();
  EXPECT_EQ(tagged_lines(*source), std::vector<int>{3});
}

// a, F (b, G (c), d), V, e: the tagged lines are b, G's line, c, F's end
// line, V and a.
class tag_walk : public tag_commands {
protected:
  void SetUp() override {
    tag_commands::SetUp();
    // As written: a 1, F 2, b 3, G 4, c 5, G's end 6, d 7, F's end 8, V 9, e 10, end marker 11.
    load({"a", "{{{F", "b", "{{{G", "c", "}}}", "d", "}}}", ":::V", "e"});
    fold& top = cur();
    node* a = top.first;
    node* f_line = a->next;
    fold& f = *f_line->fold_record();
    node* b = f.first;
    node* g_line = b->next;
    node* c = g_line->fold_record()->first;
    // The cast gives all elements of the braced list the same type, which the loop needs to deduce
    // it.
    for (node* n : {a, b, g_line, c, f.end_marker, static_cast<node*>(f_line->next)}) n->set_tagged(true);
  }
  // Walks until "not found", noting where each step stopped.
  std::vector<std::string> walk(const char* action) {
    std::vector<std::string> stops;
    // The loop ends at the first failing step. That step may still move the cursor, so the place
    // it ends at is recorded too.
    while (run(action)) {
      stops.push_back(where());
      expect_line_in_step();
      EXPECT_EQ(cur().cursor_column, 0);
    }
    EXPECT_EQ(message(), "not found");
    stops.push_back("not found at " + where());
    expect_line_in_step();
    return stops;
  }
};

TEST_F(tag_walk, forwards_a_folds_line_comes_before_its_contents) {
  // The walk starts on a and looks beyond it, so a, though tagged, is not a stop. F's own line has
  // no tag but its contents are still searched.
  EXPECT_EQ(walk("tag_goto yes"),
            (lines_t{"F/b", "F/{{{G", "G/c", "F/^", "/:::V", "not found at /^"}));
  EXPECT_EQ(buf->line, 10);
}

TEST_F(tag_walk, backwards_a_folds_contents_come_before_its_line) {
  // The top fold holds a, F, V and e at 0 to 3.
  place(4, 0); // the end marker
  EXPECT_EQ(walk("tag_goto no"),
            (lines_t{"/:::V", "F/^", "G/c", "F/{{{G", "F/b", "/a", "not found at /a"}));
  EXPECT_EQ(buf->line, 0);
}

} // namespace
