// Folding files by their structure: small sources of several languages are
// read, folded at a depth, written and read back, and one undo takes every
// fold back.
#include "interpreter/handlers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editing_fixture.h"
#include "support/scratch_directory.h"
#include "support/tree_text.h"
#include "terminal/terminal.h"
#include "text/folded_file.h"
#include "text/fold_outline.h"
#include "text/marker_line.h"

namespace {

using lines_t = std::vector<std::string>;

// A fold the source should get: its first and last line, counted from 1.
struct span {
  // Both ends belong to the fold, unlike block marks, which count from 0 and stop before the end.
  // Marks 4 and 8 cover the same lines as the span 5 to 8.
  int first;
  int last;
};

// The two strings put round a fold marker. The end is empty where a comment runs to the end of its
// line.
struct syntax {
  const char* comment_start;
  const char* comment_end;
};
constexpr syntax c_syntax{"/*...", "*/"};
constexpr syntax hash_syntax{"#...", ""};

// Only text that ends in a newline becomes a line; a last line without one would be dropped. The
// sources here therefore all end in a newline.
lines_t split_lines(const std::string& text) {
  lines_t lines;
  std::size_t from = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  return lines;
}

// A line of nothing but spaces and tabs gives an empty string. Without that test, substr would be
// called with npos as its start and throw.
std::string trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  const std::size_t last = line.find_last_not_of(" \t");
  return first == std::string::npos ? "" : line.substr(first, last - first + 1);
}

// The source as it should be written: a closed start line before each fold's
// first line, titled by that line, and an end line after its last.
std::string with_markers(const std::string& source, std::vector<span> folds, syntax s) {
  // folds is a copy, so sorting leaves the caller's table alone. For two folds starting on the
  // same line the longer sorts first, which puts the outer start line above the inner one.
  std::sort(folds.begin(), folds.end(), [](span a, span b) {
    return a.first != b.first ? a.first < b.first : a.last > b.last;
  });
  const lines_t lines = split_lines(source);
  std::string out;
  for (int number = 1; number <= int(lines.size()); ++number) {
    const std::string& line = lines[std::size_t(number - 1)];
    for (const span& f : folds) {
      if (f.first != number) continue;
      std::string marker;
      build_start_line(marker, s.comment_start, 's', trimmed(line), 0, s.comment_end);
      out += marker + "\n";
    }
    out += line + "\n";
    for (const span& f : folds) {
      if (f.last != number) continue;
      std::string marker;
      build_end_line(marker, s.comment_start, s.comment_end);
      out += marker + "\n";
    }
  }
  return out;
}

std::string without_marker_lines(const std::string& text, syntax s) {
  std::string out;
  for (const std::string& line : split_lines(text))
    if (!line.starts_with(s.comment_start)) out += line + "\n";
  return out;
}

const std::string c_source = R"(#include <stdio.h>

/* helpers */
static int add(int a, int b) {
    int sum = a + b; /* } */
    return sum;
}

struct point {
    int x;
    int y;
};

int main(void)
{
    puts("}");
    if (getchar() == '{') {
        puts("brace");
        puts("again");
        puts("more");
    } else {
        puts("none");
        return 1;
    }
    return 0;
}
)";

const std::string python_source = R"(import os


class Shape:
    """A shape {"""

    def __init__(self, name):
        self.name = name
        if name:
            self.sides = 0
            self.colour = None
            self.size = 1

    def area(self):
        return 0


def main():
    s = Shape("x")
    print(s.area())

    return 0
)";

const std::string yaml_source = R"(name: build
on:
  push:
    branches:
      - main
      - dev
jobs:
  test:
    runs-on: ubuntu
    steps:
      - run: make
      - run: make test
      - run: echo "{"
)";

const std::string shell_source = R"(#!/bin/sh
# a { in a comment

greet() {
    name=$1
    echo "hello {$name" ${#name}
    echo '}'
}

if [ -n "$1" ]; then
    greet "$1"
    greet again
    echo done
fi
)";

// A stray "}" before a function and a function that never closes.
const std::string unmatched_source = R"(}
int fine(void) {
    x();
    y();
}
int broken(void) {
    int a;
    int b;
    int c;
)";

// depth is the argument given to block_fold_outline: 1 makes the outermost folds only, 2 adds
// those directly inside them, and 0 sets no limit.
struct outline_case {
  const char* name;
  const std::string* source;
  syntax s;
  int depth;
  std::vector<span> folds;
};

// The Python rows show the depths apart: class and main at 1, __init__ as well at 2, and the if
// inside it only at 0. The spans may stand in any order, as with_markers sorts them.
const outline_case outline_cases[] = {
    {"c depth 1", &c_source, c_syntax, 1, {{4, 7}, {9, 12}, {14, 26}}},
    {"c depth 2", &c_source, c_syntax, 2, {{4, 7}, {9, 12}, {14, 26}, {17, 20}, {21, 24}}},
    {"c depth 0", &c_source, c_syntax, 0, {{4, 7}, {9, 12}, {14, 26}, {17, 20}, {21, 24}}},
    {"c++ comments", &c_source, {"//...", ""}, 1, {{4, 7}, {9, 12}, {14, 26}}},
    {"python depth 1", &python_source, hash_syntax, 1, {{4, 15}, {18, 22}}},
    {"python depth 2", &python_source, hash_syntax, 2, {{4, 15}, {18, 22}, {7, 12}}},
    {"python depth 0", &python_source, hash_syntax, 0, {{4, 15}, {18, 22}, {7, 12}, {9, 12}}},
    {"yaml depth 1", &yaml_source, hash_syntax, 1, {{2, 6}, {7, 13}}},
    {"yaml depth 2", &yaml_source, hash_syntax, 2, {{2, 6}, {7, 13}, {3, 6}, {8, 13}}},
    {"yaml depth 0", &yaml_source, hash_syntax, 0,
     {{2, 6}, {7, 13}, {3, 6}, {8, 13}, {10, 13}}},
    {"shell depth 1", &shell_source, hash_syntax, 1, {{4, 8}, {10, 13}}},
    {"shell depth 0", &shell_source, hash_syntax, 0, {{4, 8}, {10, 13}}},
    {"unmatched braces", &unmatched_source, c_syntax, 0, {{2, 5}}},
};

class block_fold_outline_test : public editing_test {
protected:
  void SetUp() override {
    editing_test::SetUp();
    ASSERT_TRUE(terminal_init(terminal_mode_keep_rows));
  }

  // The source read into the buffer as the file "source" in language s.
  void read_source(const std::string& source, syntax s) {
    // The markers are set before the file is read, since reading looks for fold lines in this
    // spelling.
    lang->comment_start = s.comment_start;
    lang->comment_end = s.comment_end;
    buf->file_name = scratch.put_file("source", source);
    ASSERT_TRUE(read_buffer_file(*buf, buf->file_name));
    // Starts from an unmodified buffer, so a later 1 can only come from the folding.
    buf->modified = false;
  }
  // Runs the action as one key does, so that its changes are one step.
  bool run_as_key(std::string_view action) {
    begin_key_changes(key_kind::command);
    // The result is kept until the key's changes are closed, so the step is ended after a failed
    // action too.
    const bool ran = run(action);
    end_key_changes();
    return ran;
  }
  // Writes to a second file, leaving "source" as it was. The file stays in place, and the outline
  // test reads it into another buffer.
  std::string written() {
    EXPECT_TRUE(write_buffer_file(*buf, scratch.path("written"), false));
    return scratch.file_bytes("written");
  }

  scratch_directory scratch;
};

TEST_F(block_fold_outline_test, sources_fold_by_their_structure_and_read_back) {
  for (const outline_case& c : outline_cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, and the later checks count undo steps and compare whole trees,
    // so each case has to start afresh.
    restart();
    read_source(*c.source, c.s);
    const std::string before = tree_text(*buf);
    ASSERT_TRUE(run_as_key("block_fold_outline " + std::to_string(c.depth))) << message();
    EXPECT_EQ(message(), c.folds.size() == 1 ? std::string("1 fold made")
                                             : std::to_string(c.folds.size()) + " folds made");
    EXPECT_EQ(buf->modified, 1);
    expect_line_in_step();

    const std::string text = written();
    // Two checks on the same text: the markers stand at the expected lines, and without them the
    // source comes back byte for byte.
    EXPECT_EQ(text, with_markers(*c.source, c.folds, c.s));
    EXPECT_EQ(without_marker_lines(text, c.s), *c.source);
    const std::string folded = tree_text(*buf);
    // The second buffer uses the same lang, so it reads the marker lines in the spelling they were
    // written in.
    buffer* again = make_buffer("", -1, lang);
    ASSERT_TRUE(read_buffer_file(*again, scratch.path("written")));
    EXPECT_EQ(tree_text(*again), folded) << "the file reads back as the same folds";

    // The undo below takes back one step, so it can only restore the whole tree if all the folds
    // were recorded in one.
    ASSERT_EQ(buf->changes.steps.size(), 1u);
    other_undo();
    EXPECT_EQ(tree_text(*buf), before) << "one undo takes every fold back";
    EXPECT_EQ(buf->modified, 0);
    expect_line_in_step();
  }
}

TEST_F(block_fold_outline_test, fold_shapes) {
  struct shape_case {
    const char* name;
    std::string source;
    std::vector<span> folds;
  };
  const shape_case cases[] = {
      {"fewer than four lines make no fold", "int f(void) {\n  a;\n}\nif (x) {\n  a;\n  b;\n}\n",
       {{4, 7}}},
      {"a chained close begins the next fold",
       "if (a) {\n  b;\n  c;\n  d;\n} else if (e) {\n  f;\n  g;\n}\n", {{1, 4}, {5, 8}}},
      {"a head on the line before its brace",
       "struct s\n{\n  int a;\n};\nint g(void)\n{\n  return 0;\n}\n", {{1, 4}, {5, 8}}},
      // Not an indented fold of the first line, which would cut the braces.
      {"a head's statement begins where its parentheses open",
       "int f(int a,\n      int b) {\n    x;\n    y;\n}\n", {{1, 5}}},
      {"the same with the brace on a line of its own",
       "static int f(int a,\n             int b)\n{\n  return a;\n}\n", {{1, 5}}},
      {"trailing blank lines stay outside, inner ones inside",
       "def f():\n    a\n\n    b\n\n\nx\n", {{1, 4}}},
      {"a comment heads no fold",
       "/*\n * a\n * b\n * c\n */\nint f(void) {\n  x;\n  y;\n}\n", {{6, 9}}},
      {"a tab indents to the next multiple of 8", "    all:\n\ta\n\tb\n\tc\nclean:\n", {{1, 4}}},
  };
  for (const shape_case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    // All shapes are read with the C markers, including the one that looks like Python, whose fold
    // comes from its indentation.
    read_source(c.source, c_syntax);
    ASSERT_TRUE(run("block_fold_outline 0")) << message();
    EXPECT_EQ(written(), with_markers(c.source, c.folds, c_syntax));
  }
}

TEST_F(block_fold_outline_test, a_block_restricts_the_range) {
  const std::string source = "int f(void) {\n  a;\n  b;\n}\nint g(void) {\n  c;\n  d;\n}\n";
  read_source(source, c_syntax);
  cur().mark_1 = 4;
  cur().mark_2 = 8;
  ASSERT_TRUE(run("block_fold_outline 1")) << message();
  EXPECT_EQ(written(), with_markers(source, {{5, 8}}, c_syntax));
  EXPECT_EQ(cur().mark_1, mark_unset);
  EXPECT_EQ(cur().mark_2, mark_unset);

  // A block ending inside a function leaves its brace unmatched: no fold.
  restart();
  read_source(source, c_syntax);
  cur().mark_1 = 0;
  cur().mark_2 = 3;
  // Finding nothing to fold still counts as success. The message says so and the buffer stays
  // unmodified.
  ASSERT_TRUE(run("block_fold_outline 1")) << message();
  EXPECT_EQ(message(), "no folds made");
  EXPECT_EQ(written(), source);
  EXPECT_EQ(buf->modified, 0);
}

TEST_F(block_fold_outline_test, lines_inside_existing_folds_are_folded_within_them) {
  lang->comment_start = "/*...";
  lang->comment_end = "*/";
  load({"{{{library", "int f(void) {", "  a;", "  b;", "}", "}}}", "int g(void) {", "  c;",
        "  d;", "}"});
  // The cursor is on "  c;", a line that is about to move into the new fold for g.
  place(2, 2);
  // The depth starts again inside an existing fold: f is folded at depth 1 although it already
  // lies within library. That fold and the one for g make the two in the message.
  ASSERT_TRUE(run("block_fold_outline 1")) << message();
  EXPECT_EQ(message(), "2 folds made");
  EXPECT_EQ(lines(), (lines_t{"{{{library", "{{{int g(void) {", "^"}));
  EXPECT_EQ(lines_of(*cur().first->fold_record()), (lines_t{"{{{int f(void) {", "^"}));
  EXPECT_EQ(lines_of(*cur().first->fold_record()->first->fold_record()),
            (lines_t{"int f(void) {", "  a;", "  b;", "}", "^"}));
  EXPECT_EQ(cur().cursor_index, 1) << "the cursor's line went into the fold: on its line";
  EXPECT_EQ(cur().cursor_column, 0);
  expect_line_in_step();
}

TEST_F(block_fold_outline_test, an_existing_fold_is_indented_as_its_first_line) {
  lang->comment_start = "#...";
  // The body fold counts as deeper than "def f" because its text is indented by 8. The blank line
  // at its top must not count as indent 0, which would end the class's fold there.
  load({"class A:", "    def f(self):", "{{{body", "", "        x = 1", "        y = 2", "}}}",
        "    def g(self):", "        return 1", "z = 0"});
  ASSERT_TRUE(run("block_fold_outline 1")) << message();
  EXPECT_EQ(lines(), (lines_t{"{{{class A:", "z = 0", "^"}));
}

TEST_F(block_fold_outline_test, titles_are_trimmed_and_cut_with_an_ellipsis) {
  EXPECT_EQ(outline_title("\t  def area(self):  \t"), "def area(self):");
  const std::string long_head(100, 'x');
  const std::string title = outline_title("  " + long_head);
  // The limit is 60 characters with the dots included, so 57 are kept. A title of exactly 60 is
  // left whole, as the next check shows.
  EXPECT_EQ(title, std::string(57, 'x') + "...");
  EXPECT_EQ(outline_title(std::string(60, 'y')), std::string(60, 'y'));
}

} // namespace
