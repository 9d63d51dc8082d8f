// The text window on the in-memory screen: what each row shows, in which
// colours, and how few rows an update rewrites.
#include <gtest/gtest.h>

#include <string>

#include "display/display_state.h"
#include "display/window.h"
#include "display_fixture.h"
#include "terminal/terminal.h"

namespace {

using window_test = display_test;

// With nothing in the fold, the end marker "^" is the cursor line on row 4. The window starts at
// row 3, below the three status rows, so one filler row lies above the marker and filler runs down
// to row 24.
TEST_F(window_test, empty_fold_shows_its_end_marker_between_empty_rows) {
  settle();
  EXPECT_EQ(row(3), "~");
  EXPECT_EQ(row(4), "^");
  EXPECT_EQ(colour(4, 0), 14);
  for (uint16_t r = 5; r < 25; ++r) EXPECT_EQ(row(r), "~") << "row " << r;
  EXPECT_EQ(colour(10, 0), 7);
  EXPECT_EQ(screen->cursor_row, 4);
  EXPECT_EQ(screen->cursor_column, 0);
}

// A fold's indent carries over to its contents: "child" has none of its own but starts at column
// 4, as does the closing mark. A closed fold takes a single row.
TEST_F(window_test, fold_and_virtual_fold_lines_show_their_marks_and_indent) {
  append_line(top(), "first");
  fold& open_fold = append_fold(top(), "open tag", 4, 1);
  append_line(open_fold, "child");
  append_fold(top(), "closed tag", 4, 0);
  append(top(), make_virtual_fold_node("other.c", 2, 1));
  append(top(), make_virtual_fold_node("closed.c", 0, 0));
  settle();
  EXPECT_EQ(row(4), "first");
  EXPECT_EQ(row(5), "    {{{ open tag");
  EXPECT_EQ(row(6), "    child");
  EXPECT_EQ(row(7), "    }}}");
  EXPECT_EQ(row(8), "    ... closed tag");
  EXPECT_EQ(row(9), "  >>> other.c");
  EXPECT_EQ(row(10), "::: closed.c");
  EXPECT_EQ(row(11), "^");
  EXPECT_EQ(colour(5, 4), 14);
  EXPECT_EQ(colour(6, 4), 7);
  EXPECT_EQ(colour(9, 2), 14);
}

// The rows above the cursor are built upward, the rows below downward: a tree
// must look the same whichever of its lines holds the cursor.
TEST_F(window_test, rows_above_and_below_the_cursor_agree) {
  append_line(top(), "a");
  fold& outer = append_fold(top(), "outer", 2, 1);
  append_line(outer, "b");
  // Indents add up through the nesting: 2 for outer and 3 for inner put "c" at column 5, and the 1
  // of "shut" puts its mark at column 6.
  fold& inner = append_fold(outer, "inner", 3, 1);
  append_line(inner, "c");
  append_fold(inner, "shut", 1, 0);
  append_line(outer, "d");
  append_line(top(), "e");
  const char* expected[] = {"a",        "  {{{ outer",
                            "  b",      "     {{{ inner",
                            "     c",   "      ... shut",
                            "     }}}", "  d",
                            "  }}}",    "e",
                            "^"};
  // Cursor rows chosen so that the whole tree stays on screen.
  for (uint16_t index = 0; index < top().node_count; ++index) {
    cursor_to(index);
    // The row must match the line's place in the expected list, or the tree would start on another
    // row than 4. The nested lines of outer fill rows 6 to 12, so "e", index 2 at the top level,
    // stands on row 4 + 9 = 13.
    top().window_row = uint16_t(4 + (index == 0 ? 0 : index == 1 ? 1 : index == 2 ? 9 : 10));
    settle();
    for (int k = 0; k < 11; ++k) {
      EXPECT_EQ(row(uint16_t(4 + k)), expected[k]) << "cursor index " << index << " row " << 4 + k;
    }
    EXPECT_EQ(row(3), "~");
    EXPECT_EQ(row(15), "~");
  }
}

// Unlike an ordinary open fold, an open virtual fold takes one row and has no closing mark, so the
// next line follows directly on row 5.
TEST_F(window_test, open_virtual_fold_never_shows_its_contents) {
  append(top(), make_virtual_fold_node("inc.h", 0, 1));
  append_line(top(), "after");
  settle();
  EXPECT_EQ(row(4), ">>> inc.h");
  EXPECT_EQ(row(5), "after");
}

TEST_F(window_test, cursor_at_column_78_scrolls_the_window_by_20) {
  append_line(top(), std::string(100, 'x') + "END");
  append_line(top(), "short");
  top().cursor_column = 77;
  settle();
  EXPECT_EQ(ed().display.horizontal_offset, 0);
  EXPECT_EQ(screen->cursor_column, 77);
  EXPECT_EQ(row(5), "short");
  EXPECT_EQ(row(6), "^");
  EXPECT_EQ(row(7), "~");

  // One column further crosses the limit: the offset becomes 20 and the cursor lands on screen
  // column 78 - 20 = 58. The shift moves the text of the whole window, so no row can be kept.
  top().cursor_column = 78;
  redraw();
  EXPECT_EQ(ed().display.horizontal_offset, 20);
  EXPECT_EQ(screen->cursor_column, 58);
  for (uint16_t r = 3; r < 25; ++r) EXPECT_TRUE(window_row_written(r)) << "row " << r;
  // The row now shows columns 20 to 99, and "END" starts at column 100, just out of sight.
  EXPECT_EQ(row(4), std::string(80, 'x'));
  EXPECT_EQ(row(5), ""); // "short" lies left of the offset
  EXPECT_EQ(row(6), ""); // no "~" while scrolled
  EXPECT_EQ(row(3), "");

  top().cursor_column = 10;
  redraw();
  EXPECT_EQ(ed().display.horizontal_offset, 0);
  EXPECT_EQ(row(5), "short");
}

TEST_F(window_test, horizontal_offset_for_cursor_columns) {
  struct offset_case {
    uint16_t column;
    uint16_t offset;
  };
  // The offset is the smallest multiple of 20 that leaves the cursor at screen column 77 or less.
  // For 97, 20 is enough (97 - 20 = 77), while 98 needs 40. For 200, 120 would leave 80, so it
  // takes 140.
  const offset_case cases[] = {{0, 0}, {77, 0}, {78, 20}, {97, 20}, {98, 40}, {200, 140}};
  append_line(top(), std::string(230, 'y'));
  for (const offset_case& c : cases) {
    top().cursor_column = c.column;
    redraw();
    EXPECT_EQ(ed().display.horizontal_offset, c.offset) << "column " << c.column;
    EXPECT_EQ(screen->cursor_column, c.column - c.offset) << "column " << c.column;
  }
}

TEST_F(window_test, tab_across_the_offset_shows_its_last_columns) {
  set_visible_mode(1);
  // The tab fills columns 16 to 23. With the offset at 20, its last four columns fall on screen
  // columns 0 to 3, and its glyph, drawn in the last of them, must survive the cut.
  append_line(top(), std::string(16, 'a') + "\t" + std::string(90, 'b'));
  top().cursor_column = 80; // display column 87
  settle();
  ASSERT_EQ(ed().display.horizontal_offset, 20);
  for (uint16_t c = 0; c < 3; ++c) EXPECT_EQ(glyph(4, c), ' ') << "column " << c;
  EXPECT_EQ(glyph(4, 3), 0x1A);
  EXPECT_EQ(glyph(4, 4), 'b');
}

TEST_F(window_test, tab_across_the_right_edge_stays_in_its_row) {
  set_visible_mode(1);
  node* n = append_line(top(), std::string(97, 'a') + "\tz"); // the tab: columns 97 to 103
  append_line(top(), std::string(100, 'c'));
  top().cursor_column = 80;
  settle();
  ASSERT_EQ(ed().display.horizontal_offset, 20);
  // At offset 20 the row ends with column 99, so three of the tab's seven columns fit. Its other
  // four would spill onto the row below, where the undrawn line of "c" would show the damage. The
  // new letters prove that this row was really drawn again.
  n->set_text(line_text(std::string(97, 'b') + "\tz"));
  n->set_changed(true);
  redraw(); // only the changed row is drawn: the row below keeps what it shows
  EXPECT_EQ(row(4), std::string(77, 'b'));
  EXPECT_EQ(row(5), std::string(80, 'c'));
}

// Rows of printable ASCII go out a faster way, found a word of eight bytes at
// a time: a tab at any place of a short line, the words' last byte or the one
// after them included, still shows as blanks to its tab stop.
TEST_F(window_test, a_tab_anywhere_in_a_short_line_is_expanded) {
  node* n = append_line(top(), "");
  settle();
  for (const std::size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 23u}) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string line(length, 'x');
      line[at] = '\t';
      n->set_text(line_text(line));
      n->set_changed(true);
      redraw();
      // A tab at position 7 gives one blank and one at position 8 gives eight. Blanks at the end
      // are then dropped, because row() leaves them out of its text as well.
      std::string expected = line.substr(0, at) + std::string(8 - at % 8, ' ') + line.substr(at + 1);
      while (!expected.empty() && expected.back() == ' ') expected.pop_back();
      EXPECT_EQ(row(4), expected) << "a tab at " << at << " of " << length;
    }
  }
}

TEST_F(window_test, visible_mode_glyphs_for_tab_and_space) {
  append_line(top(), "a\tb c");
  set_visible_mode(1);
  settle();
  // The tab after "a" covers columns 1 to 7: six blanks, then its glyph in the last. The literal
  // is split because a hex escape takes in every hex digit that follows, and both "b" and "c" are
  // hex digits.
  std::string expected = "a      \x1A"
                         "b\xFA"
                         "c";
  EXPECT_EQ(row(4), expected);
  set_visible_mode(0);
  full_redraw();
  EXPECT_EQ(row(4), "a       b c");
}

TEST_F(window_test, tab_crossing_the_tag_mark_is_cut_before_it) {
  set_visible_mode(1);
  // The tab would run from column 76 to 79, but text on a tagged line stops after column 76. One
  // blank of the tab remains, in the text colour, and its glyph, due at column 79, is not drawn.
  node* n = append_line(top(), std::string(76, 'a') + "\tz");
  n->set_tagged(true);
  settle();
  EXPECT_EQ(row(4), std::string(76, 'a') + "  T");
  EXPECT_EQ(colour(4, 76), 7);
}

// Text gets columns 0 to 76. The mark takes a blank at 77 and the "T" at 78, both in colour 14,
// and column 79 stays blank.
TEST_F(window_test, tagged_long_line_keeps_room_for_the_tag_mark) {
  node* n = append_line(top(), std::string(100, 'q'));
  n->set_tagged(true);
  settle();
  EXPECT_EQ(row(4), std::string(77, 'q') + " T");
  EXPECT_EQ(colour(4, 76), 7);
  EXPECT_EQ(colour(4, 77), 14);
  EXPECT_EQ(colour(4, 78), 14);
  EXPECT_EQ(glyph(4, 79), ' ');
}

TEST_F(window_test, tagged_marked_short_line) {
  node* n = append_line(top(), "mark me");
  append_line(top(), "after");
  n->set_tagged(true);
  // The marked range leaves out mark_2: with 0 and 1 the first line is coloured and "after" is
  // not. The tag mark keeps its own colour inside the band.
  top().mark_1 = 0;
  top().mark_2 = 1;
  settle();
  EXPECT_EQ(row(4), "mark me" + std::string(70, ' ') + " T");
  EXPECT_EQ(colour(4, 0), 23);
  EXPECT_EQ(colour(4, 78), 14);
  EXPECT_EQ(colour(5, 0), 7);
}

TEST_F(window_test, block_lines_show_a_full_width_band) {
  append_line(top(), "before");
  append_line(top(), "inside");
  fold& f = append_fold(top(), "folded", 0, 1);
  append_line(f, "nested");
  append_line(top(), "outside");
  top().mark_1 = 1;
  top().mark_2 = 3;
  settle();
  struct band_case {
    uint16_t row;
    uint8_t attribute;
  };
  // Marks 1 and 3 take in "inside" and the fold with everything in it, and stop before "outside".
  // Marked rows add 16 to their usual colour: 7 becomes 23 for text, and 14 becomes 30 for the
  // fold's opening and closing rows.
  const band_case cases[] = {{4, 7}, {5, 23}, {6, 30}, {7, 23}, {8, 30}, {9, 7}, {10, 14}};
  for (const band_case& c : cases) {
    // Columns 40 and 79 lie past the end of these short lines, so they show that the band reaches
    // the right edge.
    for (uint16_t col : {0, 40, 79}) {
      EXPECT_EQ(colour(c.row, col), c.attribute) << "row " << c.row << " column " << col;
    }
  }
}

TEST_F(window_test, moving_down_from_the_bottom_row_deletes_one_line) {
  append_lines(top(), 40);
  cursor_to(20);
  // Row 23 is the lowest the cursor may take, as one row of text stays visible below it. Moving
  // down must therefore scroll: one line is deleted on the terminal, and the rows moved up by it
  // are not written again.
  top().window_row = 23;
  settle();
  EXPECT_EQ(row(23), "line 20");
  move_down();
  redraw();
  EXPECT_EQ(top().window_row, 23);
  EXPECT_EQ(screen->lines_deleted, 1);
  EXPECT_EQ(screen->lines_inserted, 0);
  EXPECT_EQ(row(3), "line 1");
  EXPECT_EQ(row(23), "line 21");
  EXPECT_EQ(row(24), "line 22");
  for (uint16_t r = 4; r < 24; ++r) EXPECT_FALSE(window_row_written(r)) << "row " << r;
}

TEST_F(window_test, moving_within_the_window_rewrites_no_text_row) {
  append_lines(top(), 40);
  cursor_to(5);
  top().window_row = 9;
  settle();
  move_down();
  redraw();
  EXPECT_EQ(top().window_row, 10);
  EXPECT_EQ(window_rows_written(), 0);
  EXPECT_EQ(screen->lines_deleted + screen->lines_inserted, 0);
  EXPECT_EQ(screen->cursor_row, 10);
}

TEST_F(window_test, moving_up_from_the_top_row_inserts_one_line) {
  append_lines(top(), 40);
  cursor_to(20);
  settle();
  EXPECT_EQ(row(3), "line 19");
  move_up();
  redraw();
  EXPECT_EQ(top().window_row, 4);
  EXPECT_EQ(screen->lines_inserted, 1);
  EXPECT_EQ(row(3), "line 18");
  EXPECT_EQ(row(4), "line 19");
  EXPECT_EQ(row(24), "line 39");
  EXPECT_EQ(window_rows_written(), 1);
}

TEST_F(window_test, inserted_line_costs_one_insert_line) {
  append_lines(top(), 10);
  cursor_to(3);
  top().window_row = 7;
  settle();
  insert_node(top(), make_text_node("new"));
  redraw();
  EXPECT_EQ(screen->lines_inserted, 1);
  EXPECT_EQ(screen->lines_deleted, 0);
  EXPECT_EQ(window_rows_written(), 1);
  EXPECT_EQ(row(7), "new");
  EXPECT_EQ(row(8), "line 3");
  EXPECT_EQ(row(14), "line 9");
  EXPECT_EQ(row(15), "^");
}

TEST_F(window_test, removed_line_costs_one_delete_line) {
  append_lines(top(), 10);
  cursor_to(3);
  top().window_row = 7;
  settle();
  node_ptr gone = remove_node(top());
  // The node is freed before the redraw, so finding the rows that moved must not depend on reading
  // it.
  gone.reset();
  redraw();
  EXPECT_EQ(screen->lines_deleted, 1);
  EXPECT_EQ(screen->lines_inserted, 0);
  EXPECT_EQ(row(7), "line 4");
  EXPECT_EQ(row(13), "^");
  EXPECT_EQ(row(14), "~");
}

TEST_F(window_test, opening_a_fold_of_five_lines_redraws_the_rows_below) {
  append_line(top(), "above");
  fold& f = append_fold(top(), "five", 0, 0);
  append_lines(f, 5, "inner ");
  append_lines(top(), 30, "below ");
  cursor_to(1);
  top().window_row = 5;
  settle();
  f.open = true;
  // Setting open on the fold does not flag its node, so the test does it. The row has to change
  // from the closed mark to "{{{".
  top().current->set_changed(true);
  redraw();
  // Six rows appear at once, five lines and the closing mark. The window is then rewritten from
  // the fold's row down instead of being shifted by inserted lines.
  EXPECT_EQ(screen->lines_inserted, 0);
  EXPECT_EQ(screen->lines_deleted, 0);
  EXPECT_FALSE(window_row_written(4));
  for (uint16_t r = 5; r < 25; ++r) EXPECT_TRUE(window_row_written(r)) << "row " << r;
  EXPECT_EQ(row(5), "{{{ five");
  EXPECT_EQ(row(6), "inner 0");
  EXPECT_EQ(row(11), "}}}");
  EXPECT_EQ(row(12), "below 0");
  EXPECT_FALSE(top().current->changed());
}

TEST_F(window_test, changed_flag_redraws_only_its_row) {
  append_lines(top(), 10);
  settle();
  node* n = top().current->next->next;
  n->set_text(line_text("edited"));
  n->set_changed(true);
  redraw();
  EXPECT_EQ(window_rows_written(), 1);
  EXPECT_EQ(row(6), "edited");
  // Drawing a row clears its node's flag, so a later redraw does not write it again for the same
  // change.
  EXPECT_FALSE(n->changed());
}

TEST_F(window_test, tagging_a_line_without_the_changed_flag_is_seen) {
  append_lines(top(), 3);
  settle();
  // No flag is set here: the redraw has to notice by itself that the line's tag differs from what
  // the row shows.
  top().current->next->set_tagged(true);
  redraw();
  EXPECT_EQ(row(5), "line 1" + std::string(71, ' ') + " T");
  EXPECT_EQ(window_rows_written(), 1);
}

TEST_F(window_test, the_row_of_a_node_gone_from_the_tree_is_drawn_again) {
  append_lines(top(), 3);
  settle();
  node* second = top().current->next;
  EXPECT_EQ(row_of_node(second), 5);
  // The node is in fact still in the tree, and its text is unchanged. The row is written again
  // purely because it was marked stale, and the node can no longer be looked up by row.
  note_node_gone(second);
  EXPECT_EQ(row_of_node(second), -1);
  EXPECT_TRUE(ed().display.shown_lines[5].stale);
  redraw();
  EXPECT_EQ(window_rows_written(), 1);
  EXPECT_TRUE(window_row_written(5));
}

TEST_F(window_test, anchoring_keeps_the_cursor_row_inside_its_bounds) {
  append_lines(top(), 60);
  cursor_to(30);
  top().window_row = 12;
  settle();
  struct anchor_case {
    uint16_t index;
    bool upward;
    uint16_t row;
  };
  // With index 30 drawn on row 12, index i is shown on row i - 18, so the window holds 21 to 42.
  // The result is held between 4 and 23: 22 gives 4, 21 would give 3 and becomes 4, 42 would give
  // 24 and becomes 23. A line not shown takes the bound on the side it was left by.
  const anchor_case cases[] = {
      {31, false, 13},                // shown one row below
      {29, true, 11},  {22, true, 4}, // shown on row 4
      {21, true, 4},                  // shown on row 3: above the bound
      {10, true, 4},                  // not shown
      {42, false, 23},                // shown on the last row
      {50, false, 23},                // not shown
      {40, false, 22},
  };
  for (const anchor_case& c : cases) {
    cursor_to(c.index);
    if (c.upward) {
      anchor_row_above();
    } else {
      anchor_row_below();
    }
    EXPECT_EQ(top().window_row, c.row) << "index " << c.index;
    // Anchoring changes window_row, so cursor and row are put back for the next case. Nothing is
    // redrawn in the loop, so the cases share the rows that settle drew.
    cursor_to(30);
    top().window_row = 12;
  }
}

TEST_F(window_test, clear_screen_areas_paints_the_status_rows) {
  clear_screen_areas();
  // Column 79 is checked because the status colour must reach the right edge, not just cover the
  // fields.
  for (uint16_t r = 0; r < 3; ++r) EXPECT_EQ(colour(r, 79), 78) << "row " << r;
  EXPECT_EQ(colour(3, 0), 7);
}

TEST_F(window_test, cursor_shape_follows_insert_mode) {
  settle();
  EXPECT_EQ(screen->cursor_shape, 0);
  base().insert_mode = false;
  redraw();
  EXPECT_EQ(screen->cursor_shape, 1);
  // The terminal cursor is taken away to a status row, as a prompt would do. restore_edit_cursor
  // must bring back both its place and its shape without a redraw.
  terminal_move(1, 5);
  restore_edit_cursor();
  EXPECT_EQ(screen->cursor_row, 4);
  EXPECT_EQ(screen->cursor_column, 0);
  EXPECT_EQ(screen->cursor_shape, 1);
}

TEST_F(window_test, small_screen_of_ten_rows) {
  open_screen(10);
  append_lines(top(), 20);
  cursor_to(10);
  // The bounds follow the height: with ten rows the window is rows 3 to 9, and 8 is the lowest
  // cursor row. Five lines fit above the cursor and one below.
  top().window_row = 8;
  settle();
  EXPECT_EQ(row(3), "line 5");
  EXPECT_EQ(row(8), "line 10");
  EXPECT_EQ(row(9), "line 11");
}

} // namespace
