// Searching, replacing and bracket matching through the commands, on the
// in-memory screen; virtual folds name files in a scratch directory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/editing_fixture.h"
#include "commands/search_state.h"
#include "support/utf8_sample.h"
#include "display/window.h"
#include "support/keys.h"
#include "regex/regex.h"
#include "support/message_screen.h"
#include "support/scratch_directory.h"
#include "text/marker_line.h"

namespace {

using texts = std::vector<std::string>;
using place_t = std::pair<uint16_t, uint16_t>; // node index and cursor column

// A screen whose key reads can raise Ctrl-Break, as SIGINT does while the
// search runs.
class break_screen : public message_screen {
public:
  using message_screen::message_screen;
  key_code read_key() override {
    // Raised before the key is handed over, so the break is already pending when the search goes
    // on after its question.
    if (break_on_key) break_pending.store(1);
    return message_screen::read_key();
  }
  bool break_on_key = false;
};

// Tests load lines, queue the keys for any question, run an action string and then compare cursor,
// message and text. Every key has to be queued before the action, which reads them while it runs.
class search_commands : public editing_test {
protected:
  void SetUp() override {
    editing_test::SetUp();
    // The raw pointers are taken before the move: the terminal owns the screen from then on, and
    // keys and screen stay valid only as long as it keeps it.
    auto installed = std::make_unique<break_screen>(25, 80);
    keys = installed.get();
    screen = keys;
    ed().terminal.platform = std::move(installed);
    top_lang = make_language("top", "", "", "", "", 0, 0);
  }


  // The settings are seven words: case sensitive, regular expression, the mode for folds, the mode
  // for virtual folds, forwards, times and confirm. So "yes no never never yes 1 no" looks for the
  // plain text forwards, once, entering no fold and asking nothing. The pattern goes in unescaped
  // and must hold no quote or backslash.
  static std::string search(std::string_view pattern, std::string_view settings) {
    return "search_for \"" + std::string(pattern) + "\" " + std::string(settings);
  }
  static std::string replace(std::string_view pattern, std::string_view by,
                             std::string_view settings) {
    return "search_replace \"" + std::string(pattern) + "\" \"" + std::string(by) + "\" " +
           std::string(settings);
  }

  // The index counts nodes of the current fold only. A fold inside it is one node however many
  // lines it holds, and the end marker has the index after the last node.
  place_t at() { return {cur().cursor_index, cur().cursor_column}; }
  // Sets the flag directly, without moving the cursor. The index must be that of a fold's heading
  // in the current fold; nothing here checks it.
  void open_fold_at(uint16_t index) {
    node* n = cur().first;
    for (uint16_t i = 0; i < index; ++i) n = n->next;
    n->heading()->open = true;
  }
  // Keys answered at the questions the next action asks.
  void answer(std::initializer_list<std::string_view> names) {
    // A name of one character is that character's code, a longer one such as "Esc" is looked up.
    // The cast to uint8_t keeps bytes from 0x80 up from turning negative.
    for (std::string_view name : names)
      keys->push_key(name.size() == 1 ? key_code(uint8_t(name[0])) : key_code_of(name));
  }

  break_screen* keys = nullptr;
  language* top_lang = nullptr;
};

// ---- Plain searches: stops, direction, counts ------------------------------

TEST_F(search_commands, stops_after_each_match_and_search_again_goes_on) {
  struct stop_case {
    const char* line;
    uint16_t from;
    const char* settings;
    std::vector<uint16_t> stops; // cursor columns, then "not found"
    place_t not_found_at;
  };
  // In "xabyab" the matches cover bytes 1 to 3 and 4 to 6, so forwards the cursor stops at 3 and
  // 6; backwards it stops at a match's start. Starting at column 1 of "ab" cuts the match in two,
  // and neither direction finds it. A failed search leaves the cursor on the end marker, node 2,
  // or at the very start.
  const stop_case cases[] = {
      {"xabyab", 0, "yes no never never yes 1 no", {3, 6}, {2, 0}},
      {"abab", 4, "yes no never never no 1 no", {2, 0}, {0, 0}},
      {"ab", 0, "yes no never never yes 1 no", {2}, {2, 0}},
      {"ab", 1, "yes no never never yes 1 no", {}, {2, 0}},
      {"ab", 1, "yes no never never no 1 no", {}, {0, 0}},
  };
  for (const stop_case& c : cases) {
    restart();
    load({c.line, "zz"});
    place(0, c.from);
    std::string action = search("ab", c.settings);
    for (uint16_t column : c.stops) {
      ASSERT_TRUE(run(action)) << c.line << " " << c.settings;
      EXPECT_EQ(at(), place_t(0, column)) << c.line << " " << c.settings;
      EXPECT_EQ(message(), "");
      // Only the first run names the pattern; the later ones must take pattern, direction and
      // count from it.
      action = "search_again";
    }
    // With no stops listed this is still the first search, otherwise it is search_again: both have
    // to fail in the same way.
    EXPECT_FALSE(run(action)) << c.line;
    EXPECT_EQ(message(), "not found");
    EXPECT_EQ(at(), c.not_found_at) << c.line << " " << c.settings;
    expect_line_in_step();
  }
}

// In UTF-8 text the bytes are compared as ever, but a match inside a
// character does not count: the cursor always lands on a character.
TEST_F(search_commands, in_utf8_text_matches_start_and_end_on_characters) {
  // The first é covers bytes 3 and 4. A search for its lead byte alone would match from 3 to 4 and
  // end inside the character, so that match is passed over and the search goes on to the one
  // ending at 24.
  const struct {
    std::string pattern;
    int stop; // the cursor column after the match, -1: "not found"
  } cases[] = {
      {"\xC3\xA9", 5},             // é
      {"\xCE\xB1\xCE\xB2", 10},   // αβ
      {"\xE4\xB8\xAD", 14},        // the wide character
      {"\xE2\x86\x92", 18},        // the arrow
      {"e\xCC\x81", 22},           // a letter and its combining mark
      {"\xCC\x81", 22},            // the mark alone is a character of its own
      {"\xA9", -1},                 // only inside é
      {"\xC3", 24},                 // not é's first byte: the lead byte that stands alone
      {"\xE9", 27},                 // the stray byte
  };
  for (const auto& c : cases) {
    restart();
    use_utf8_text();
    load({std::string(utf8_sample), "zz"});
    const bool found = run(search(c.pattern, "yes no never never yes 1 no"));
    EXPECT_EQ(found, c.stop >= 0) << c.pattern;
    if (c.stop >= 0) {
      EXPECT_EQ(at(), place_t(0, uint16_t(c.stop))) << c.pattern;
    }
  }
}

TEST_F(search_commands, times_zero_counts_every_match_to_the_end_of_the_scope) {
  // The lines hold 1, 2 and 2 matches, 5 in either direction. Having counted them all, the cursor
  // stands at the end of the scope it ran towards, not on the last match.
  for (const char* forwards : {"yes", "no"}) {
    restart();
    load({"ab", "x ab ab", "abab"});
    if (std::string(forwards) == "no") place(3, 0);
    ASSERT_TRUE(run(search("ab", std::string("yes no never never ") + forwards + " 0 no")));
    EXPECT_EQ(message(), "5 matches");
    EXPECT_EQ(at(), std::string(forwards) == "yes" ? place_t(3, 0) : place_t(0, 0));
    expect_line_in_step();
  }
  // The backwards pass has just left the cursor at the start, so the whole text lies ahead of this
  // search. The message keeps its plural for one match.
  ASSERT_TRUE(run(search("x", "yes no never never yes 0 no")));
  EXPECT_EQ(message(), "1 matches");
}

TEST_F(search_commands, case_folding_changes_only_a_to_z) {
  // Codes 131 and 163 differ by 32, just as 'A' and 'a' do. Folding by that distance alone would
  // make them equal and give 2 matches below instead of 1.
  load({"\x83\xA3 Foo", "foo"});
  ASSERT_TRUE(run(search("FOO", "no no never never yes 0 no")));
  EXPECT_EQ(message(), "2 matches");
  EXPECT_FALSE(run(search("FOO", "yes no never never yes 0 no")));
  // The searches before ran to the end marker. The fold's cursor and the buffer's line number are
  // put back together, since they must agree.
  rewind_fold(cur());
  buf->line = 0;
  ASSERT_TRUE(run(search("\x83", "no no never never yes 0 no")));
  EXPECT_EQ(message(), "1 matches") << "code 131 is not folded onto 163";
}

// ---- Folds ------------------------------------------------------------------

// The line with "ab" in the fold's tag, and one inside it: which of the two
// the walk meets depends on the fold mode and on whether the fold is open.
TEST_F(search_commands, fold_modes_decide_which_folds_are_entered) {
  struct mode_case {
    const char* mode;
    bool open;
    const char* count;
  };
  // "ab" stands four times: on the first line, in the outer fold's tag, inside the deeper fold and
  // after it. A tag belongs to the line that shows it and is searched even when the fold is passed
  // over, which gives 2; entering both folds gives 4.
  const mode_case cases[] = {
      {"never", false, "2 matches"},   {"never", true, "2 matches"},
      {"if_open", false, "2 matches"}, {"if_open", true, "4 matches"},
      {"always", false, "4 matches"},  {"always", true, "4 matches"},
  };
  for (const mode_case& c : cases) {
    for (const char* forwards : {"yes", "no"}) {
      restart();
      load({"ab", "{{{ab tag", "x", "{{{deeper", "ab", "}}}", "ab", "}}}", "y"});
      if (c.open) open_fold_at(1);
      // The outer fold's second node is the deeper fold. It needs the same flag, or "if_open"
      // would enter the outer fold only and count 3.
      cur().first->next->fold_record()->first->next->heading()->open = c.open ? 1 : 0;
      const bool forward = std::string(forwards) == "yes";
      // Node 3 is the end marker: the line, the outer fold as one node, and "y" come before it.
      if (!forward) place(3, 0);
      ASSERT_TRUE(
          run(search("ab", std::string("yes no ") + c.mode + " never " + forwards + " 0 no")))
          << c.mode << " " << forwards;
      EXPECT_EQ(message(), c.count) << c.mode << (c.open ? " open " : " closed ") << forwards;
      // Folds entered on the way have been left again by the time a full count ends.
      EXPECT_EQ(buf->current_fold, buf->top_fold.get()) << c.mode << " " << forwards;
      EXPECT_EQ(at(), forward ? place_t(3, 0) : place_t(0, 0));
      expect_line_in_step();
    }
  }
}

TEST_F(search_commands, matches_inside_folds_are_met_in_file_order) {
  load({"ab0", "{{{ab1", "ab2", "}}}", "ab3"});
  std::vector<std::string> met;
  std::string action = search("ab", "yes no always never yes 1 no");
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(run(action));
    // The cursor follows the match into the fold, so the text of its node tells which line was
    // met.
    met.emplace_back(node_text(cursor_node()));
    expect_line_in_step();
    action = "search_again";
  }
  EXPECT_EQ(met, (texts{"ab0", "ab1", "ab2", "ab3"}));
  place(3, 0);
  met.clear();
  action = search("ab", "yes no always never no 1 no");
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(run(action));
    met.emplace_back(node_text(cursor_node()));
    expect_line_in_step();
    action = "search_again";
  }
  EXPECT_EQ(met, (texts{"ab3", "ab2", "ab1", "ab0"})) << "backwards, contents before the tag";
}

TEST_F(search_commands, a_search_started_inside_a_fold_ends_at_its_end) {
  load({"{{{f", "ab", "}}}", "ab"});
  ASSERT_TRUE(run("fold_in"));
  // The fold the cursor is in when the search starts becomes the scope. The "ab" after the fold is
  // therefore not counted, even with both modes at "always", and search_again does not get out to
  // it either.
  fold* inner = &cur();
  ASSERT_TRUE(run(search("ab", "yes no always always yes 0 no")));
  EXPECT_EQ(message(), "1 matches");
  EXPECT_EQ(&cur(), inner);
  EXPECT_TRUE(cursor_node().is(node_kind::end_marker));
  EXPECT_FALSE(run("search_again"));
  EXPECT_EQ(message(), "not found");
  EXPECT_EQ(&cur(), inner);
  expect_line_in_step();
}

// ---- Replacing --------------------------------------------------------------

TEST_F(search_commands, replacements) {
  struct replace_case {
    const char* line;
    // Backwards cases start at the line's length, so that the whole line lies behind the cursor.
    uint16_t from;
    const char* pattern;
    const char* by;
    const char* settings;
    const char* result;
    // The count is reported for times 0 only; a run that reaches its given number of times leaves
    // the message empty.
    const char* message;
  };
  // Text put in is not searched again: with "aa" replaced by "a", "aaa" has one match at 0 to 2,
  // and the single 'a' left over is too short for another. Backwards, "a+" still takes the whole
  // run of three as one match. "x*" matches the empty text before 'a', before 'b' and at the end,
  // hence three dashes.
  const replace_case cases[] = {
      {"aaa", 0, "a", "b", "yes no never never yes 0 no", "bbb", "3 matches"},
      {"aaa", 3, "a", "b", "yes no never never no 0 no", "bbb", "3 matches"},
      {"aaa", 0, "a", "bb", "yes no never never yes 2 no", "bbbba", ""},
      {"aaa", 0, "aa", "a", "yes no never never yes 0 no", "aa", "1 matches"},
      {"Foo bar", 0, "FOO", "Baz", "no no never never yes 1 no", "Baz bar", ""},
      {"xaaay", 0, "a+", "-", "yes yes never never yes 0 no", "x-y", "1 matches"},
      {"xaaay", 5, "a+", "-", "yes yes never never no 0 no", "x-y", "1 matches"},
      {"ab", 0, "x*", "-", "yes yes never never yes 0 no", "-a-b-", "3 matches"},
      {"abc", 0, "b", "", "yes no never never yes 0 no", "ac", "1 matches"},
  };
  for (const replace_case& c : cases) {
    restart();
    load({c.line});
    place(0, c.from);
    ASSERT_TRUE(run(replace(c.pattern, c.by, c.settings))) << c.line << " " << c.settings;
    EXPECT_EQ(cur().first->text(), c.result) << c.pattern << " in " << c.line;
    EXPECT_EQ(message(), c.message) << c.pattern << " in " << c.line;
    EXPECT_EQ(buf->modified, 1);
  }
}

TEST_F(search_commands, the_cursor_stands_after_a_replacement_forwards_and_at_it_backwards) {
  load({"xaay"});
  ASSERT_TRUE(run(replace("aa", "bbb", "yes no never never yes 1 no")));
  // The match began at 1 and "bbb" is three bytes long, so the cursor stands at 4, measured by the
  // new text and not by the old.
  EXPECT_EQ(at(), place_t(0, 4));
  place(0, 5);
  ASSERT_TRUE(run(replace("bbb", "c", "yes no never never no 1 no")));
  EXPECT_EQ(cur().first->text(), "xcy");
  EXPECT_EQ(at(), place_t(0, 1));
}

// A search or replacement that stops on a line leaves the display column of
// where it stopped as the one Up and Down keep, past the tab before it.
TEST_F(search_commands, the_wanted_column_is_where_the_run_stopped_on_the_screen) {
  struct stop_case {
    std::string action;
    uint64_t stop_column; // in the line's bytes
    uint64_t display_column;
  };
  // The tab is one byte but fills eight columns, so behind it a byte column is shown 7 further
  // right. The first "needle" ends at byte 10, column 17. With "pin" put in twice the second one
  // ends at byte 11, column 18.
  const stop_case cases[] = {
      {search("needle", "yes no never never yes 1 no"), 10, 17},
      {replace("needle", "pin", "yes no never never yes 1 no"), 7, 14},
      {replace("needle", "pin", "yes no never never yes 2 no"), 11, 18},
  };
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.action);
    restart();
    // The second line has no tab and is 26 characters long, so after line_down its byte column
    // equals the wanted display column.
    load({"\tab needle needle", "0123456789abcdefghijklmnop"});
    ASSERT_TRUE(run(c.action)) << message();
    EXPECT_EQ(at(), place_t(0, c.stop_column));
    EXPECT_EQ(cur().wanted_column, c.display_column);
    ASSERT_TRUE(run("line_down"));
    EXPECT_EQ(at(), place_t(1, c.display_column));
  }
}

TEST_F(search_commands, replacing_in_tags_and_file_names) {
  load({"{{{old tag", "}}}", ":::old.c"});
  // Both modes are "never", yet the tag and the file name are replaced: the modes only decide
  // whether contents are entered.
  ASSERT_TRUE(run(replace("old", "new", "yes no never never yes 0 no")));
  EXPECT_EQ(lines(), (texts{"{{{new tag", ":::new.c", "^"}));
  EXPECT_EQ(message(), "2 matches");
  EXPECT_TRUE(cur().first->changed());
}

// Times 0 has no limit: 70,000 matches are all replaced, none left over at 65,535.
TEST_F(search_commands, times_0_replaces_every_match_past_65535) {
  load({"first"});
  // 70,000 is 4,464 more than 16 bits can count. The nodes are linked in directly, and "first"
  // holds no 'a', so the matches are exactly the inserted lines.
  for (int k = 0; k < 70000; ++k) insert_node(cur(), make_text_node("a"));
  rewind_fold(cur());
  ASSERT_TRUE(run(replace("a", "b", "yes no never never yes 0 no"))) << message();
  // Counted along the node links in std::size_t, so the check does not depend on an index or on
  // the reported number.
  std::size_t replaced = 0, left = 0;
  for (const node* n = cur().first; n != cur().end_marker; n = n->next) {
    replaced += n->text() == "b";
    left += n->text() == "a";
  }
  EXPECT_EQ(replaced, 70000u);
  EXPECT_EQ(left, 0u);
  expect_line_in_step();
}

TEST_F(search_commands, replacements_grow_a_line_past_240_characters) {
  // 236 characters before the run and 242 after it, so the line passes 240 while the replacing is
  // still going on.
  const std::string start = std::string(230, 'x') + "aaaaaa";
  load({start});
  ASSERT_TRUE(run(replace("a", "aa", "yes no never never yes 0 no"))) << message();
  EXPECT_EQ(cur().first->text(), std::string(230, 'x') + std::string(12, 'a'));
}

TEST_F(search_commands, a_long_lines_folded_copy_is_given_back_when_the_search_ends) {
  load({std::string(std::size_t(3) << 20, 'x'), "a needle"});
  ASSERT_TRUE(run(search("NEEDLE", "no no always never yes 1 no"))) << message();
  EXPECT_EQ(at(), place_t(1, 8)); // found, the cursor after the match
  // Folding case needs a lowered copy of the 3 MiB line. The capacity is checked because a string
  // that is merely cleared keeps its storage.
  EXPECT_LT(ed().commands.search.line.lowered.capacity(), std::size_t(1) << 20);
}

TEST_F(search_commands, a_pattern_that_does_not_compile_leaves_the_last_search) {
  load({"ab ab ab"});
  ASSERT_TRUE(run(search("ab", "yes no never never yes 1 no")));
  EXPECT_FALSE(run(search("[a-", "yes yes never never no 0 no")));
  // The compiler's own text for an unfinished "[a-" range is shown.
  EXPECT_EQ(message(), regex_messages[6]);
  // The failed search asked for backwards and times 0. Had any of its settings been kept, this
  // would not stop after the second "ab", at column 5.
  ASSERT_TRUE(run("search_again"));
  EXPECT_EQ(at(), place_t(0, 5)) << "still forwards, once, for the plain ab";
  EXPECT_FALSE(run(search("a)", "yes yes never never yes 1 no")));
  EXPECT_EQ(message(), "unexpected ')'");
}

TEST_F(search_commands, empty_matches_move_on_one_place_each_time) {
  load({"ab", "c"});
  std::string action = search("x*", "yes yes never never yes 1 no");
  std::vector<place_t> stops;
  // An empty match ends where it began, so each repeat has to step on by itself or it would find
  // the same place forever. The end of a line is a place too, which makes three in "ab" and two in
  // "c".
  for (int k = 0; k < 5; ++k) {
    ASSERT_TRUE(run(action));
    stops.push_back(at());
    action = "search_again";
  }
  EXPECT_EQ(stops, (std::vector<place_t>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}));
  place(1, 1);
  action = search("x*", "yes yes never never no 1 no");
  stops.clear();
  // The place the cursor stands on is the first match backwards. Four repeats end at column 1 of
  // the first line; column 0 would be the fifth.
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(run(action));
    stops.push_back(at());
    action = "search_again";
  }
  EXPECT_EQ(stops, (std::vector<place_t>{{1, 1}, {1, 0}, {0, 2}, {0, 1}}));
}

// ---- Questions: confirmation, scope, Ctrl-Break -------------------------------

TEST_F(search_commands, confirming_a_search_waits_for_a_key_and_esc_aborts) {
  load({"ab ab ab"});
  // Any key lets the search go on after the first match; Esc ends it at the second, and the cursor
  // stays there, behind bytes 3 to 5.
  answer({"x", "Esc"});
  EXPECT_FALSE(run(search("ab", "yes no never never yes 0 yes")));
  EXPECT_EQ(message(), "aborted");
  EXPECT_EQ(at(), place_t(0, 5)) << "on the second match";
  EXPECT_EQ(keys->messages_at_keys, (texts{"press a key ...", "press a key ..."}));
}

TEST_F(search_commands, confirming_a_replacement_asks_sure_at_each_match) {
  load({"aaaa"});
  // Enter alone accepts the yes already offered, while "n" needs Enter after it. Replacements made
  // before Esc are kept.
  answer({"Enter", "n", "Enter", "Enter", "Esc"});
  EXPECT_FALSE(run(replace("a", "b", "yes no never never yes 0 yes")));
  EXPECT_EQ(message(), "aborted");
  EXPECT_EQ(cur().first->text(), "baba") << "yes, no, yes, then Esc at the fourth";
  EXPECT_TRUE(keys->was_asked("sure: "));
}

TEST_F(search_commands, search_again_before_any_search) {
  load({"ab"});
  EXPECT_FALSE(run("search_again"));
  EXPECT_EQ(message(), "no previous search pattern");
}

TEST_F(search_commands, search_again_in_another_buffer_asks_to_reset_the_scope) {
  load({"ab"});
  buffer* other = make_buffer("", -1, lang);
  insert_node(*other->top_fold, make_text_node("x ab"));
  rewind_fold(*other->top_fold);
  ASSERT_TRUE(run(search("ab", "yes no never never yes 1 no")));
  ed().text.current_buffer = other;
  // After the refusal the scope is still the old one, so the next search_again asks once more.
  // Enter alone then says yes, and the scope becomes the other buffer's top fold.
  answer({"n", "Enter"});
  EXPECT_FALSE(run("search_again"));
  EXPECT_EQ(message(), "aborted");
  EXPECT_TRUE(keys->was_asked("no longer in scope of original search, reset scope: "));
  answer({"Enter"});
  ASSERT_TRUE(run("search_again"));
  EXPECT_EQ(other->top_fold->cursor_column, 4);
  EXPECT_EQ(ed().text.search_scope, other->top_fold.get());
}

TEST_F(search_commands, a_freed_scope_fold_is_no_scope) {
  load({"{{{f", "ab", "ab", "}}}"});
  ASSERT_TRUE(run(std::string("fold_in ") + search("ab", "yes no never never yes 1 no")));
  // The scope was the fold deleted here. Its pointer has to become null, as an address kept after
  // the fold is freed could later match a new fold. With no scope, search_again has to ask, and
  // Esc answers that.
  ASSERT_TRUE(run("fold_out line_delete other_squeeze"));
  EXPECT_EQ(ed().text.search_scope, nullptr);
  answer({"Esc"});
  EXPECT_FALSE(run("search_again"));
  EXPECT_EQ(message(), "aborted");
}

TEST_F(search_commands, ctrl_break_stops_the_walk_between_lines) {
  load({"ab", "x", "y", "ab"});
  break_pending.store(1);
  ASSERT_TRUE(run(search("ab", "yes no never never yes 2 no"))) << "a break before it is dropped";
  EXPECT_EQ(at(), place_t(3, 2));
  place(0, 0);
  keys->break_on_key = true;
  answer({"x"});
  EXPECT_FALSE(run(search("ab", "yes no never never yes 0 yes")));
  EXPECT_EQ(message(), "aborted");
  EXPECT_EQ(at(), place_t(1, 0)) << "on the first line after the break";
  // Cleared so that no break is left pending when the test ends.
  break_pending.store(0);
}

// ---- Virtual folds ----------------------------------------------------------

class search_virtual_folds : public search_commands {
protected:
  void SetUp() override {
    search_commands::SetUp();
    if (!scratch) scratch = std::make_unique<scratch_directory>(); // kept across restarts
  }
  // The editor is torn down first, while the files its buffers name still exist.
  void TearDown() override {
    search_commands::TearDown();
    scratch.reset();
  }
  std::string file(const std::string& name, const std::string& bytes) {
    return scratch->put_file(name, bytes);
  }
  buffer& current() { return *ed().text.current_buffer; }
  std::unique_ptr<scratch_directory> scratch;
};

TEST_F(search_virtual_folds, entered_and_left_in_both_directions) {
  const std::string inner = file("inner.txt", "#x in\n");
  for (const char* forwards : {"yes", "no"}) {
    restart();
    const std::string vfold = ":::" + inner;
    load({"#x 1", vfold, "#x 2"});
    const bool forward = std::string(forwards) == "yes";
    if (!forward) place(3, 0);
    // Two matches are in the buffer and one in inner.txt. The virtual fold is one node, so the end
    // marker the backwards run starts from is node 3.
    ASSERT_TRUE(run(search("#x", std::string("yes no never always ") + forwards + " 0 no")))
        << message();
    EXPECT_EQ(message(), "3 matches") << forwards;
    EXPECT_EQ(&current(), buf) << "back in the buffer the search began in";
    EXPECT_EQ(ed().text.buffer_count, 1) << "the buffer entered is gone";
    EXPECT_EQ(at(), forward ? place_t(3, 0) : place_t(0, 0));
    expect_line_in_step();
  }
}

TEST_F(search_virtual_folds, a_stop_inside_stays_there_and_search_again_leaves) {
  const std::string inner = file("inner.txt", "x\n#x in\n");
  const std::string vfold = ":::" + inner;
  load({"#x 1", vfold, "#x 2"});
  // Starts behind the match on the first line, so the next one is inside inner.txt.
  place(0, 2);
  ASSERT_TRUE(run(search("#x", "yes no never always yes 1 no")));
  ASSERT_NE(&current(), buf);
  EXPECT_EQ(current().file_name, inner);
  EXPECT_EQ(current().line, 1);
  EXPECT_EQ(current().top_fold->cursor_column, 2);
  ASSERT_TRUE(run("search_again"));
  EXPECT_EQ(&current(), buf);
  EXPECT_EQ(at(), place_t(2, 2));
  EXPECT_EQ(ed().text.buffer_count, 1);
  ASSERT_TRUE(run(search("#x", "yes no never always no 1 no")));
  EXPECT_EQ(&current(), buf);
  ASSERT_TRUE(run("search_again"));
  EXPECT_EQ(current().file_name, inner) << "entered from its end backwards";
  EXPECT_EQ(current().line, 1);
  EXPECT_EQ(current().top_fold->cursor_column, 0);
}

TEST_F(search_virtual_folds, a_changed_file_is_written_without_a_question_on_the_way_out) {
  const std::string inner = file("inner.txt", "#x in\n");
  const std::string vfold = ":::" + inner;
  load({vfold, "#x 2"});
  ASSERT_TRUE(run(replace("#x", "cd", "yes no never always yes 0 no")));
  // One match is in inner.txt and one in the buffer. Leaving the file forwards writes it, so its
  // new bytes are on disk before the run ends.
  EXPECT_EQ(message(), "2 matches");
  EXPECT_EQ(scratch->file_bytes("inner.txt"), "cd in\n");
  EXPECT_FALSE(keys->was_asked(inner));
  EXPECT_EQ(lines(), (texts{vfold, "cd 2", "^"}));
}

TEST_F(search_virtual_folds, a_file_holding_itself_is_infinite_recursion) {
  const std::string self = file("self.txt", "x\n");
  buffer* holder = make_buffer(self, -1, lang);
  // The buffer and the fold in it carry the same file name, so entering the fold would open the
  // file already being searched.
  insert_node(*holder->top_fold, make_virtual_fold_node(self, 0, 0));
  ed().text.current_buffer = holder;
  EXPECT_FALSE(run(search("#", "yes no never always yes 1 no")));
  EXPECT_EQ(message(), "infinite recursion detected");
  EXPECT_EQ(&current(), holder);

  // One level down: b.txt names a.txt, the file of the buffer it was entered from.
  restart();
  // Made before b.txt is read, so that its second line is taken as a virtual fold and not as plain
  // text.
  make_language("marked", "#", "", ".*\\.txt", "", 0, 0);
  const std::string a = scratch->path("a.txt");
  std::string marker;
  build_start_line(marker, "#", 'v', a, 0, "");
  const std::string b = file("b.txt", "x\n" + marker + "\n");
  // The chain is a.txt, b.txt, a.txt again. Only b.txt is put on disk; a.txt is just the outer
  // buffer's name, and that name is enough to detect the loop.
  buffer* outer = make_buffer(a, -1, lang);
  insert_node(*outer->top_fold, make_virtual_fold_node(b, 0, 0));
  ed().text.current_buffer = outer;
  EXPECT_FALSE(run(search("#", "yes no never always yes 1 no")));
  EXPECT_EQ(message(), "infinite recursion detected");
  // The error leaves the user in the file where the loop closes, not back where the search began.
  EXPECT_EQ(current().file_name, b);
  EXPECT_EQ(current().line, 1) << "on the line naming a.txt";
}

TEST_F(search_virtual_folds, never_passes_over_them_and_if_open_asks_the_flag) {
  const std::string inner = file("inner.txt", "#x in\n");
  struct entry_case {
    const char* mode;
    bool open;
    const char* count;
  };
  // The "#x" in the buffer itself is always counted; the second match comes from entering the
  // file. "never" is tried with the flag set, to show that it overrides an open fold.
  const entry_case cases[] = {{"never", true, "1 matches"},
                              {"if_open", false, "1 matches"},
                              {"if_open", true, "2 matches"}};
  for (const entry_case& c : cases) {
    restart();
    const std::string vfold = ":::" + inner;
    load({vfold, "#x"});
    cur().first->heading()->open = c.open ? 1 : 0;
    ASSERT_TRUE(run(search("#x", std::string("yes no never ") + c.mode + " yes 0 no")));
    EXPECT_EQ(message(), c.count) << c.mode << " " << c.open;
  }
}

// ---- Brackets ----------------------------------------------------------------

TEST_F(search_commands, brackets_find_their_partners) {
  struct bracket_case {
    std::vector<std::string_view> lines;
    place_t from;
    place_t to; // where the cursor ends
    const char* error;
  };
  // Nested pairs of the same kind are skipped: from column 1 of "f(a(b)c)" the pair at 3 and 5 is
  // passed to reach 7. Other kinds are ignored, so in "([)]" the '(' at 0 pairs with the ')' at 2.
  // A bracket in a fold's tag counts like one on a line. Without a partner the cursor goes to the
  // end marker or the start; off a bracket it does not move.
  const bracket_case cases[] = {
      {{"f(a(b)c)"}, {0, 1}, {0, 7}, ""},
      {{"f(a(b)c)"}, {0, 7}, {0, 1}, ""},
      {{"f(a(b)c)"}, {0, 3}, {0, 5}, ""},
      {{"[x]"}, {0, 0}, {0, 2}, ""},
      {{"[x]"}, {0, 2}, {0, 0}, ""},
      {{"{x}"}, {0, 0}, {0, 2}, ""},
      {{"{x}"}, {0, 2}, {0, 0}, ""},
      {{"<x>"}, {0, 0}, {0, 2}, ""},
      {{"<x>"}, {0, 2}, {0, 0}, ""},
      {{"`x'"}, {0, 0}, {0, 2}, ""},
      {{"`x'"}, {0, 2}, {0, 0}, ""},
      {{"([)]"}, {0, 0}, {0, 2}, ""},
      {{"a (", "b", ") c"}, {0, 2}, {2, 0}, ""},
      {{"a (", "b", ") c"}, {2, 0}, {0, 2}, ""},
      {{"{{{tag (", "}}}", ")"}, {0, 8}, {1, 0}, ""},
      {{"(", "{{{tag )", "inside )", "}}}"}, {0, 0}, {1, 8}, ""},
      {{"x"}, {0, 0}, {0, 0}, "not on a bracket"},
      {{"x"}, {0, 1}, {0, 1}, "not on a bracket"},
      {{"a(b", "c"}, {0, 1}, {2, 0}, "not found"},
      {{"a", "b)"}, {1, 1}, {0, 0}, "not found"},
  };
  for (const bracket_case& c : cases) {
    restart();
    load(c.lines);
    place(c.from.first, c.from.second);
    const std::string where = std::string(c.lines.front()) + " from " +
                              std::to_string(c.from.first) + "," + std::to_string(c.from.second);
    // The command has to succeed exactly in the cases that expect no error text.
    EXPECT_EQ(run("search_bracket"), c.error[0] == '\0') << where;
    EXPECT_EQ(message(), c.error) << where;
    EXPECT_EQ(at(), c.to) << where;
    EXPECT_EQ(&cur(), buf->top_fold.get()) << "folds are not entered: " << where;
    expect_line_in_step();
  }
}

} // namespace
