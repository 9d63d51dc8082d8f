// Every match of a search as a list of compiler-style lines in "*matches*",
// through folds and a virtual fold as the fold modes say.
#include "interpreter/handlers.h"

#include <string>
#include <vector>

#include "commands/search_list.h"
#include "editing_fixture.h"
#include "support/scratch_directory.h"
#include "terminal/terminal.h"

namespace {

using lines_t = std::vector<std::string>;

// Runs search_list over main.txt and reads back the "*matches*" buffer it makes. SetUp puts
// other.txt on disk and loads main.txt into buf, with a nested fold and a virtual fold. Each test
// then runs a command and compares listed(), which reads whichever buffer the editor has current.
// buf stays on main.txt throughout, so comparing it with current() shows whether a command changed
// buffers.
class search_list_test : public editing_test {
protected:
  void SetUp() override {
    editing_test::SetUp();
    ASSERT_TRUE(terminal_init(terminal_mode_keep_rows));
    make_language("top", "", "", "", "", 0, 0);
    scratch.put_file("other.txt", "other x\nplain\n");
    buf->file_name = "main.txt";
    // Lines as written: 1 x one, 2 the fold outer x, 3 inner, 4 the fold
    // deep, 5 x deep x, 6 and 7 the fold ends, 8 the virtual fold, 9 last x.
    load({"x one", "{{{outer x", "inner", "{{{deep", "x deep x", "}}}", "}}}", ":::other.txt",
          "last x"});
  }
  buffer& current() { return *ed().text.current_buffer; }
  lines_t listed() { return lines_of(*current().current_fold); }
  // The settings are the fold mode, the virtual fold mode and the direction, in that order. A
  // final "no" gives the same matches from last to first.
  static std::string list(std::string_view settings) {
    return std::string("search_list \"x\" yes no ") + std::string(settings);
  }

  // Order matters: inside is built from scratch.root(), and it is destroyed first, before the
  // directory it refers to.
  scratch_directory scratch;
  scoped_current_directory inside{scratch.root()};
};

TEST_F(search_list_test, lists_every_match_in_order_as_the_fold_modes_say) {
  // Columns count from 1, and on a fold or virtual fold line the tag starts at column 5. The x of
  // "outer x" is its 7th character, hence 2:11; that of "other.txt" is the 8th, hence 8:12.
  struct list_case {
    const char* settings;
    lines_t expected;
  };
  const list_case cases[] = {
      {"always always yes",
       {"main.txt:1:1: x one", "main.txt:2:11: outer x", "main.txt:5:1: x deep x",
        "main.txt:5:8: x deep x", "main.txt:8:12: other.txt", "other.txt:1:7: other x",
        "main.txt:9:6: last x"}},
      {"always always no",
       {"main.txt:9:6: last x", "other.txt:1:7: other x", "main.txt:8:12: other.txt",
        "main.txt:5:8: x deep x", "main.txt:5:1: x deep x", "main.txt:2:11: outer x",
        "main.txt:1:1: x one"}},
      // Closed folds are passed by, their tags still looked at.
      {"if_open never yes",
       {"main.txt:1:1: x one", "main.txt:2:11: outer x", "main.txt:8:12: other.txt",
        "main.txt:9:6: last x"}},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.settings);
    // The previous case left its list current, so each case starts again from a fresh main.txt.
    restart();
    ASSERT_TRUE(run(list(c.settings))) << message();
    EXPECT_EQ(current().file_name, "*matches*");
    lines_t expected = c.expected;
    // lines_of also returns the end marker as "^", which the match count in the message leaves
    // out.
    expected.push_back("^");
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(message(), std::to_string(c.expected.size()) + " matches");
    EXPECT_EQ(current().line, 0);
    EXPECT_EQ(current().modified, 0);
  }
}

TEST_F(search_list_test, an_open_fold_is_entered_with_if_open) {
  cur().first->next->fold_record()->open = true;
  ASSERT_TRUE(run(list("if_open never yes"))) << message();
  EXPECT_EQ(listed(), (lines_t{"main.txt:1:1: x one", "main.txt:2:11: outer x",
                               "main.txt:8:12: other.txt", "main.txt:9:6: last x", "^"}))
      << "deep is closed: only its tag, which has no x";
}

TEST_F(search_list_test, no_match_leaves_the_buffer_current) {
  EXPECT_FALSE(run("search_list \"absent\" yes no always always yes"));
  EXPECT_EQ(message(), "not found");
  EXPECT_EQ(&current(), buf);
  EXPECT_EQ(find_buffer_by_name(match_list_name), nullptr);
}

TEST_F(search_list_test, tag_error_on_a_line_tags_the_place) {
  ASSERT_TRUE(run(list("always always yes"))) << message();
  buffer& matches = current();
  // Two steps down lead to the third entry, "main.txt:5:1: x deep x", whose file name and line
  // number tag_error uses.
  ASSERT_TRUE(run("line_down line_down tag_error"));
  EXPECT_EQ(&current(), &matches);
  const node& deep_fold = *buf->top_fold->first->next->fold_record()->first->next;
  const node& x_deep_x = *deep_fold.fold_record()->first;
  EXPECT_TRUE(x_deep_x.tagged()) << "line 5 of main.txt";

  // Leaving the list goes back to the buffer searched.
  ASSERT_TRUE(run("fold_out")) << message();
  EXPECT_EQ(&current(), buf);
  EXPECT_EQ(find_buffer_by_name(match_list_name), nullptr);
}

TEST_F(search_list_test, a_second_list_replaces_the_first_as_a_step_of_its_history) {
  ASSERT_TRUE(run(list("always always yes"))) << message();
  // Without this the second search would run over the first list, which is still current.
  ASSERT_TRUE(run("buffer_select \"main.txt\""));
  // The begin and end calls make the whole replacement one step, so a single undo_step brings back
  // the first list.
  begin_key_changes(key_kind::command);
  ASSERT_TRUE(run("search_list \"deep\" yes no always never yes")) << message();
  end_key_changes();
  EXPECT_EQ(listed(), (lines_t{"main.txt:4:5: deep", "main.txt:5:3: x deep x", "^"}));
  undo_step();
  // Seven matches and the end marker.
  EXPECT_EQ(listed().size(), 8u) << "the first list is back";
}

TEST_F(search_list_test, search_again_goes_on_from_the_list_search) {
  ASSERT_TRUE(run(list("never never yes"))) << message();
  ASSERT_TRUE(run("buffer_select \"main.txt\" search_again"));
  // The match is at column 0 and the cursor stops just after it, at 1. Making the list had not
  // moved the cursor of main.txt.
  EXPECT_EQ(cur().cursor_index, 0);
  EXPECT_EQ(cur().cursor_column, 1);
  ASSERT_TRUE(run("search_again"));
  EXPECT_EQ(cur().cursor_index, 1) << "on the fold's tag";
}

TEST_F(search_list_test, virtual_folds_not_made_yet_hold_nothing_and_one_naming_itself_stops) {
  buf->top_fold = make_fold("", 0, 0);
  // current_fold is a plain pointer into the tree just replaced, so it must be set anew before
  // load uses it.
  buf->current_fold = buf->top_fold.get();
  load({"x", ":::later.txt", ":::main.txt"});
  EXPECT_FALSE(run(list("always always yes")));
  EXPECT_EQ(message(), "infinite recursion detected");
  EXPECT_EQ(&current(), buf);

  // Deletes ":::main.txt", the line that made the search enter its own file, so the same search
  // can now finish.
  ASSERT_TRUE(run("line_down line_down line_delete"));
  ASSERT_TRUE(run(list("always always yes"))) << message();
  EXPECT_EQ(listed(), (lines_t{"main.txt:1:1: x", "main.txt:2:12: later.txt", "^"}))
      << "the name is searched, the file it names holds nothing yet";
}

} // namespace
