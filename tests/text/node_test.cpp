/*
 * Builds small fold trees and line texts by hand and compares what the list operations leave
 * behind with numbers worked out beforehand. A fold's list closes with an end marker that counts
 * as a node and as a line, so a fold node takes up its content lines plus two. The tree tests edit
 * or walk through the cursor, then check indexes, lines, marks and ancestor counts together, since
 * one operation has to keep them in step, and usually finish with fold_is_sound. The line_text
 * tests need no editor state, and the splice tests among them make the same edit on a std::string
 * as the reference.
 */
#include "text/node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>

#include "entry/editor_state.h"
#include "support/fresh_editor.h"
#include "text/tree_checks.h"

namespace {

using node_tree = fresh_editor;

fold_ptr make_top() {
  return make_fold("", 0, 0);
}

// A fold node holding text lines, filled before it is linked anywhere (an
// enclosing fold's cursor stays valid only while it stands on the fold node).
node_ptr fold_of(std::string_view tag, std::initializer_list<std::string_view> lines) {
  node_ptr n = make_fold_node(tag, 0, 0);
  for (auto line : lines) append_node(*n->fold_record(), make_text_node(line));
  return n;
}

// T1, F (T2, T3), V
struct example_tree {
  // Member initialisers run in the order of declaration, so F has to be appended before t2 and t3
  // are read out of its list. The raw pointers own nothing: they stay good while top holds the
  // nodes.
  fold_ptr top = make_top();
  node* t1 = append_node(*top, make_text_node("T1"));
  node* f = append_node(*top, fold_of("F", {"T2", "T3"}));
  node* t2 = f->fold_record()->first;
  node* t3 = t2->next;
  node* v = append_node(*top, make_virtual_fold_node("v.c", 0, 0));
  // fold_of makes its fold with indent 0 and closed, so the body sets both on the record
  // afterwards, which lets the copy tests tell carried values from defaults.
  example_tree() {
    inner().indent = 2;
    inner().open = true;
  }
  fold& inner() { return *f->fold_record(); }
};

TEST_F(node_tree, new_fold_is_empty_with_its_initial_cursor) {
  fold_ptr f = make_fold("tag", 3, 1);
  EXPECT_EQ(f->tag(), "tag");
  EXPECT_EQ(f->indent, 3);
  EXPECT_EQ(f->open, 1);
  EXPECT_EQ(f->first, f->end_marker);
  EXPECT_EQ(f->current, f->end_marker);
  EXPECT_TRUE(f->end_marker->is(node_kind::end_marker));
  EXPECT_EQ(f->end_marker->kind_and_flags(), uint8_t(node_kind::end_marker));
  // The end marker is the one node and the one line of an empty fold.
  EXPECT_EQ(f->node_count, 1);
  EXPECT_EQ(f->line_count, 1);
  EXPECT_EQ(f->window_row, 4);
  EXPECT_EQ(f->mark_1, mark_unset);
  EXPECT_EQ(f->mark_2, mark_unset);
  EXPECT_EQ(f->parent, nullptr);
  node_ptr n = make_fold_node("", 0, 0);
  EXPECT_EQ(nested_line_count(*n), 1);
  // One line for the fold node itself and one for its end marker; nested_line_count leaves out the
  // first of these.
  EXPECT_EQ(node_lines(*n), 2u);
}

TEST_F(node_tree, example_tree_counts_and_line_numbers) {
  example_tree t;
  EXPECT_TRUE(fold_is_sound(*t.top));
  EXPECT_EQ(t.inner().node_count, 3);
  EXPECT_EQ(t.inner().line_count, 3);
  // Nodes are counted at one level only: T1, F, V and the end marker. Lines include nested ones: 1
  // for T1, 1 + 3 for F, 1 for V and 1 for the end marker make 7.
  EXPECT_EQ(t.top->node_count, 4);
  EXPECT_EQ(t.top->line_count, 7);
  EXPECT_EQ(t.inner().parent, t.top.get());

  // Absolute line = cursor lines of the folds on the way down + 1 per level entered.
  rewind_fold(*t.top);
  // Both cursors must start at the first node, because the loops below only step forward. For the
  // same reason the cases stand in line order.
  rewind_fold(t.inner());
  const struct {
    node* at;
    bool inside_f;
    uint16_t line;
  } cases[] = {{t.t1, false, 0},
               {t.f, false, 1},
               {t.t2, true, 2},
               {t.t3, true, 3},
               {t.inner().end_marker, true, 4},
               {t.v, false, 5},
               {t.top->end_marker, false, 6}};
  for (const auto& c : cases) {
    if (c.inside_f) {
      while (t.inner().current != c.at) step_forward(t.inner());
      // The case for F left the outer cursor on F, and moving inside the fold must not disturb it;
      // the sum on the next line depends on that. For T3 it is 1 + 1 + 1 = 3.
      EXPECT_EQ(t.top->current, t.f);
      EXPECT_EQ(t.top->cursor_line + 1 + t.inner().cursor_line, c.line);
    } else {
      while (t.top->current != c.at) step_forward(*t.top);
      EXPECT_EQ(t.top->cursor_line, c.line);
    }
  }
  EXPECT_TRUE(fold_is_sound(*t.top));
}

TEST_F(node_tree, inserting_into_an_empty_fold) {
  fold_ptr f = make_top();
  node* end = f->end_marker;
  node_ptr n = make_text_node("a");
  node* a = n.get();
  // Insertion puts the node in front of the one at the cursor, here the end marker, and leaves the
  // cursor on the new node. The list takes ownership, so n is null afterwards.
  insert_node(*f, std::move(n));
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(f->first, a);
  EXPECT_EQ(f->current, a);
  EXPECT_EQ(f->cursor_index, 0);
  EXPECT_EQ(a->next, end);
  EXPECT_EQ(end->prev, a);
  EXPECT_EQ(f->node_count, 2);
  step_forward(*f);
  EXPECT_EQ(f->cursor_index, 1);
  EXPECT_TRUE(fold_is_sound(*f));
}

TEST_F(node_tree, marks_follow_their_nodes) {
  // An insertion at or before a mark pushes it up by one: at 5, mark 5 becomes 6 and mark 2 stays.
  // A removal pulls a mark down only when it is strictly before it: removing 3 turns 5 into 4,
  // while removing 5 leaves the mark at 5, now on the node that followed.
  const struct {
    bool insert;
    uint16_t index;
    uint16_t mark_1, mark_2;
  } cases[] = {
      {true, 2, 3, 6},  {true, 5, 2, 6},  {true, 6, 2, 5},  {true, 0, 3, 6},  {false, 3, 2, 4},
      {false, 5, 2, 5}, {false, 2, 2, 4}, {false, 1, 1, 4}, {false, 6, 2, 5},
  };
  for (const auto& c : cases) {
    fold_ptr f = make_top();
    for (int i = 0; i < 8; ++i) append_node(*f, make_text_node(std::to_string(i)));
    f->mark_1 = 2;
    f->mark_2 = 5;
    seek_index(*f, c.index);
    if (c.insert)
      insert_node(*f, make_text_node("new"));
    else
      remove_node(*f);
    EXPECT_EQ(f->mark_1, c.mark_1) << (c.insert ? "insert at " : "remove at ") << c.index;
    EXPECT_EQ(f->mark_2, c.mark_2) << (c.insert ? "insert at " : "remove at ") << c.index;
    // The index stays the same for both operations: after an insertion it names the new node,
    // after a removal the node that moved up into the gap.
    EXPECT_EQ(f->cursor_index, c.index);
    EXPECT_TRUE(fold_is_sound(*f));
  }
}

TEST_F(node_tree, unset_marks_never_change) {
  fold_ptr f = make_top();
  for (int i = 0; i < 4; ++i) append_node(*f, make_text_node("x"));
  // Index 0 is the place where an edit would shift any set mark above it, so a mark_unset treated
  // as an ordinary index would be most exposed here.
  seek_index(*f, 0);
  insert_node(*f, make_text_node("y"));
  remove_node(*f);
  remove_node(*f);
  EXPECT_EQ(f->mark_1, mark_unset);
  EXPECT_EQ(f->mark_2, mark_unset);
}

TEST_F(node_tree, insertion_three_levels_deep_updates_every_ancestor) {
  // Each level's cursor stands on the fold node leading down, as when the
  // innermost fold is the one being edited.
  fold_ptr top = make_top();
  fold* level = top.get();
  std::vector<fold*> chain{level};
  for (int depth = 0; depth < 3; ++depth) {
    append_node(*level, make_text_node("before"));
    insert_node(*level, make_fold_node("nest", 0, 0));
    // insert_node left the cursor on the new fold node, so current is the way down to the next
    // level. Chain ends up with four folds, from top to the innermost.
    level = level->current->fold_record();
    append_node(*level, make_text_node("inside"));
    chain.push_back(level);
  }
  std::vector<uint16_t> before;
  for (fold* f : chain) before.push_back(f->line_count);

  node_ptr big = make_fold_node("big", 0, 1);
  for (int i = 0; i < 10; ++i) append_node(*big->fold_record(), make_text_node("l"));
  ASSERT_EQ(big->fold_record()->line_count, 11);
  insert_node(*level, std::move(big));
  // The inserted node brings 12 lines: its own, ten texts and its end marker. Each enclosing fold
  // must grow by the same amount, not just the one edited.
  for (size_t i = 0; i < chain.size(); ++i) EXPECT_EQ(chain[i]->line_count, before[i] + 12) << i;
  EXPECT_TRUE(fold_is_sound(*top));

  node_ptr removed = remove_node(*level);
  for (size_t i = 0; i < chain.size(); ++i) EXPECT_EQ(chain[i]->line_count, before[i]) << i;
  // A removed node keeps no link to the tree it came from, so it can be inserted elsewhere or
  // freed on its own.
  EXPECT_EQ(removed->fold_record()->parent, nullptr);
  EXPECT_EQ(removed->next, nullptr);
  EXPECT_EQ(removed->prev, nullptr);
  EXPECT_TRUE(fold_is_sound(*top));
}

TEST_F(node_tree, cursor_moves_return_the_line_change) {
  example_tree t;
  rewind_fold(*t.top);
  EXPECT_EQ(step_forward(*t.top), 1);
  // The change in lines is the same for an open and a closed fold: it counts lines held, not lines
  // shown.
  for (uint16_t open : {0, 1}) {
    t.inner().open = open;
    EXPECT_EQ(step_forward(*t.top), 4) << "open " << open; // F's line_count 3 + 1
    EXPECT_EQ(step_back(*t.top), -4);
  }
  EXPECT_EQ(seek_index(*t.top, 3), 5);
  EXPECT_EQ(t.top->current, t.top->end_marker);
  EXPECT_EQ(seek_index(*t.top, 1), -5);
  EXPECT_EQ(go_to_fold_end(*t.top), 5);
  EXPECT_EQ(t.top->cursor_index, 3);
  EXPECT_EQ(t.top->cursor_line, 6);
  EXPECT_EQ(rewind_fold(*t.top), -6);
  EXPECT_EQ(t.top->current, t.t1);
  // Seeking the index the cursor is already on moves nothing and returns 0.
  EXPECT_EQ(seek_index(*t.top, 0), 0);
  EXPECT_TRUE(fold_is_sound(*t.top));
}

TEST_F(node_tree, changes_over_32767_lines_wrap_but_add_up) {
  fold_ptr top = make_top();
  node_ptr big = make_fold_node("big", 0, 0);
  for (int i = 0; i < 40000; ++i) append_node(*big->fold_record(), make_text_node(""));
  append_node(*top, std::move(big));
  rewind_fold(*top);
  uint64_t line = 7;
  // The big fold takes 40,002 lines: its own, 40,000 empty texts and its end marker. The change is
  // added as a signed number, so that the negative one from step_back brings the line back to 7.
  line = uint64_t(int64_t(line) + step_forward(*top));
  EXPECT_EQ(line, 7 + 40002);
  line = uint64_t(int64_t(line) + step_back(*top));
  EXPECT_EQ(line, 7);
  line = uint64_t(int64_t(line) + go_to_fold_end(*top));
  EXPECT_EQ(line, 7 + 40002);
}

TEST_F(node_tree, copy_node_is_deep_and_carries_no_flags_or_marks) {
  example_tree t;
  t.inner().mark_1 = 0;
  t.inner().mark_2 = 1;
  t.t2->set_tagged(true);
  t.t2->set_changed(true);
  t.f->set_changed(true);
  node_ptr copy = copy_node(*t.f);
  const fold& c = *copy->fold_record();
  // Comparing the whole byte with the bare kind shows that the changed flag set on F was not
  // carried over.
  EXPECT_EQ(copy->kind_and_flags(), uint8_t(node_kind::fold));
  EXPECT_EQ(c.tag(), "F");
  EXPECT_EQ(c.indent, 2);
  EXPECT_EQ(c.open, 1);
  EXPECT_EQ(c.mark_1, mark_unset);
  EXPECT_EQ(c.mark_2, mark_unset);
  EXPECT_EQ(c.window_row, 4);
  EXPECT_EQ(c.parent, nullptr);
  EXPECT_EQ(list_texts(c), (std::vector<std::string>{"T2", "T3"}));
  // The copy is left with its cursor on the end marker, whatever the source's cursor was, so its
  // index and line are one less than the counts.
  EXPECT_EQ(c.current, c.end_marker);
  EXPECT_EQ(c.cursor_index, c.node_count - 1);
  EXPECT_EQ(c.cursor_line, c.line_count - 1);
  EXPECT_NE(c.first, t.t2);
  EXPECT_EQ(c.first->kind_and_flags(), uint8_t(node_kind::text_line));
  // The texts must have storage of their own; otherwise an edit of the copy could show in the
  // original.
  EXPECT_NE(c.first->text().data(), t.t2->text().data());
  EXPECT_TRUE(fold_is_sound(c));

  node_ptr whole = make_fold_node("", 0, 0);
  fold& wf = *whole->fold_record();
  // The loop stops before the end marker because wf already has one; copying it as well would add
  // a second. Rebuilding the list child by child has to arrive at the same line count as the
  // original top.
  for (node* n = t.top->first; n != t.top->end_marker; n = n->next) append_node(wf, copy_node(*n));
  EXPECT_EQ(list_texts(wf), (std::vector<std::string>{"T1", "[F]", "<v.c>"}));
  EXPECT_EQ(wf.line_count, t.top->line_count);
  EXPECT_TRUE(fold_is_sound(wf));
}

// The copy the history hands out for a node it keeps: everything as it was.
TEST_F(node_tree, clone_node_is_exact) {
  example_tree t;
  t.inner().mark_1 = 0;
  t.inner().mark_2 = 1;
  seek_index(t.inner(), 1);
  t.inner().cursor_column = 2;
  t.t2->set_tagged(true);
  t.f->set_tagged(true);
  // Unlike copy_node, this keeps the flags, marks, cursor and cursor column. The cursor must be
  // found again among the cloned nodes, since a pointer taken from the source would lead into the
  // other tree.
  node_ptr clone = clone_node(*t.f);
  const fold& c = *clone->fold_record();
  EXPECT_EQ(clone->kind_and_flags(), t.f->kind_and_flags());
  EXPECT_EQ(c.tag(), "F");
  EXPECT_EQ(c.indent, 2);
  EXPECT_EQ(c.open, 1);
  EXPECT_EQ(c.mark_1, 0);
  EXPECT_EQ(c.mark_2, 1);
  EXPECT_EQ(c.cursor_index, 1);
  EXPECT_EQ(c.current->text(), "T3");
  EXPECT_EQ(c.cursor_column, 2);
  EXPECT_TRUE(c.first->tagged());
  EXPECT_EQ(list_texts(c), (std::vector<std::string>{"T2", "T3"}));
  EXPECT_NE(c.first, t.t2);
  EXPECT_EQ(fold_holding(*c.first), &c) << "the end marker names its fold";
  EXPECT_TRUE(fold_is_sound(c));

  // A fold whose cursor stands past a nested fold counts that fold's lines.
  node_ptr outer = fold_of("outer", {});
  fold& o = *outer->fold_record();
  append_node(o, fold_of("inner", {"a", "b", "c"}));
  append_node(o, make_text_node("after"));
  seek_index(o, 1);
  node_ptr outer_clone = clone_node(*outer);
  EXPECT_EQ(outer_clone->fold_record()->cursor_line, 5);
  EXPECT_TRUE(fold_is_sound(*outer_clone->fold_record()));
}

TEST_F(node_tree, clone_node_walks_folds_nested_30000_deep) {
  const int depth = 30000;
  node_ptr outer = make_fold_node("0", 0, 0);
  fold* f = outer->fold_record();
  for (int k = 1; k < depth; ++k) {
    // Each fold holds just the next one, so depth grows with every pass. A walk that called itself
    // for each level would need 30,000 stack frames.
    insert_node(*f, make_fold_node(std::to_string(k), 0, 0));
    f = f->current->fold_record();
  }
  insert_node(*f, make_text_node("deepest"));
  node_ptr clone = clone_node(*outer);
  EXPECT_EQ(nested_line_count(*clone), nested_line_count(*outer));
  const fold* c = clone->fold_record();
  while (c->first->fold_record()) c = c->first->fold_record();
  EXPECT_EQ(c->first->text(), "deepest");
}

TEST_F(node_tree, move_children_keeps_order_and_destination_cursor) {
  fold_ptr dest = make_top();
  append_node(*dest, make_text_node("d0"));
  append_node(*dest, make_text_node("d1"));
  dest->mark_1 = 1;
  // The children go in at the destination's cursor, so it is set between d0 and d1 to show that
  // they land there and not at the end.
  seek_index(*dest, 1);
  node_ptr source = fold_of("s", {"s0"});
  append_node(*source->fold_record(), make_fold_node("s1", 0, 0));
  append_node(*source->fold_record(), make_text_node("s2"));

  EXPECT_EQ(move_children(*source, *dest), 3);
  EXPECT_EQ(list_texts(*dest), (std::vector<std::string>{"d0", "s0", "[s1]", "s2", "d1"}));
  EXPECT_EQ(dest->cursor_index, 1);
  EXPECT_EQ(dest->cursor_line, 1);
  // The index stays 1 and the cursor now stands on the first node moved in. The mark on d1 goes
  // from 1 to 4, pushed along by the three nodes.
  EXPECT_EQ(dest->current->text(), "s0");
  EXPECT_EQ(dest->mark_1, 4);
  EXPECT_TRUE(fold_is_sound(*dest));
  const fold& s = *source->fold_record();
  EXPECT_EQ(s.node_count, 1);
  EXPECT_EQ(s.line_count, 1);
  EXPECT_EQ(s.first, s.end_marker);
  EXPECT_TRUE(fold_is_sound(s));

  // The source is now empty, with just its end marker, which is never moved: the second call
  // returns 0 and leaves the destination as it was.
  EXPECT_EQ(move_children(*source, *dest), 0);
  EXPECT_EQ(dest->cursor_index, 1);
  EXPECT_EQ(dest->current->text(), "s0");
}

TEST_F(node_tree, move_children_of_a_fold_into_its_own_enclosing_fold) {
  fold_ptr top = make_top();
  append_node(*top, make_text_node("a"));
  node* f = append_node(*top, fold_of("f", {"b", "c"}));
  seek_index(*top, 1);
  // The cursor stands on the source itself, so its children come out in front of it. The total
  // stays at 6 lines: before, a, four for f and the end marker; after, a, b, c, two for the
  // emptied f and the end marker.
  EXPECT_EQ(move_children(*f, *top), 2);
  EXPECT_EQ(list_texts(*top), (std::vector<std::string>{"a", "b", "c", "[f]"}));
  EXPECT_EQ(top->line_count, 6);
  EXPECT_EQ(top->cursor_index, 1);
  EXPECT_EQ(top->current->text(), "b");
  EXPECT_TRUE(fold_is_sound(*top));
}

// Counts go past 65,535 without wrapping: the 65,536th line is inserted,
// stepped over, sought and removed like any other.
TEST_F(node_tree, counts_pass_the_old_16_bit_border) {
  fold_ptr top = make_top();
  append_node(*top, make_text_node("first"));
  node_ptr big = make_fold_node("big", 0, 0);
  for (int i = 0; i < 65532; ++i) append_node(*big->fold_record(), make_text_node(""));
  // Rewinding puts the big fold in front of "first". It takes 65,532 + 2 lines, and with "first"
  // and the end marker top reaches 65,536.
  rewind_fold(*top);
  insert_node(*top, std::move(big));
  EXPECT_EQ(top->line_count, 65536u);
  EXPECT_EQ(step_forward(*top), 65534);
  insert_node(*top, make_text_node("the 65,536th line"));
  EXPECT_EQ(top->line_count, 65537u);
  EXPECT_EQ(top->cursor_line, 65534u);
  // The cursor of top has to be back on the fold node before the next line inserts inside that
  // fold, or the added line would not be counted properly in top.
  EXPECT_EQ(seek_index(*top, 0), -65534);
  insert_node(*top->first->fold_record(), make_text_node("inside"));
  EXPECT_EQ(top->line_count, 65538u);
  EXPECT_EQ(seek_index(*top, 1), 65535);
  EXPECT_EQ(top->current->text(), "the 65,536th line");
  EXPECT_EQ(remove_node(*top)->text(), "the 65,536th line");
  EXPECT_EQ(top->line_count, 65537u);
  EXPECT_TRUE(fold_is_sound(*top));
}

TEST_F(node_tree, freeing_the_search_scope_clears_it) {
  node_ptr n = make_fold_node("scope", 0, 0);
  node* inner = append_node(*n->fold_record(), make_fold_node("inner", 0, 0));
  // The scope is a plain pointer to a nested fold, while the reset frees the outer node. Clearing
  // must therefore happen for folds freed along with their parent too, or the pointer would
  // dangle.
  ed().text.search_scope = inner->fold_record();
  n.reset();
  EXPECT_EQ(ed().text.search_scope, nullptr);
}

TEST_F(node_tree, node_flags_and_texts) {
  // The length is given because a view made from the literal alone would end at the NUL.
  node_ptr n = make_text_node(std::string_view("a\0b", 3));
  EXPECT_EQ(n->text(), std::string_view("a\0b", 3));
  EXPECT_FALSE(n->tagged());
  EXPECT_FALSE(n->changed());
  n->set_tagged(true);
  EXPECT_TRUE(n->tagged());
  // Flags share a byte with the kind, so the kind test has to ignore them.
  EXPECT_TRUE(n->is(node_kind::text_line));
  n->set_text(line_text("new text"));
  EXPECT_EQ(n->text(), "new text");
  EXPECT_TRUE(n->changed());
  n->set_tagged(false);
  n->set_changed(false);
  EXPECT_EQ(n->kind_and_flags(), uint8_t(node_kind::text_line));
  EXPECT_EQ(n->fold_record(), nullptr);
  EXPECT_EQ(n->heading(), nullptr);

  node_ptr v = make_virtual_fold_node("$(HOME)/x.c", 4, 1);
  EXPECT_EQ(v->text(), "");
  ASSERT_NE(v->heading(), nullptr);
  EXPECT_EQ(v->heading()->title.view(), "$(HOME)/x.c");
  EXPECT_EQ(v->heading()->indent, 4);
  EXPECT_EQ(v->heading()->open, 1);
  node_ptr f = make_fold_node("t", 1, 0);
  // A real fold's heading is its fold record, so code that needs title, indent or open can treat
  // folds and virtual folds alike; a text line has neither.
  EXPECT_EQ(f->heading(), f->fold_record());
  f->set_text(line_text("ignored"));
  EXPECT_EQ(f->fold_record()->tag(), "t");
}

TEST(line_text, holds_any_bytes) {
  line_text empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_TRUE(line_text("").empty());

  const std::string bytes("x\0\xff\x1a", 4);
  line_text t(bytes);
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(t.view(), bytes);
  line_text c = t.copy();
  EXPECT_NE(c.view().data(), t.view().data());
  EXPECT_EQ(c.view(), bytes);
  // Release hands the storage to the caller and leaves c empty. The raw pointer can be read
  // through view_of, but has no owner until adopt takes it back.
  unsigned char* raw = c.release();
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(line_text::view_of(raw), bytes);
  line_text back = line_text::adopt(raw);
  EXPECT_EQ(back.view(), bytes);

  const std::string long_text(300, 'a');
  EXPECT_EQ(line_text(long_text).view(), long_text);
  // The lengths lie on both sides of the switch to large texts and of the largest 16-bit number.
  for (std::size_t length : {line_text::large_text_size - 1, line_text::large_text_size,
                             std::size_t(65535), std::size_t(70000)}) { // small and large
    const std::string text(length, 'a');
    line_text t(text);
    EXPECT_EQ(t.size(), length);
    EXPECT_EQ(t.view(), text);
    EXPECT_EQ(t.copy().view(), text);
  }
}

// A splice gives the text a plain string edit would, whatever the sizes before
// and after (small, crossing into large, large and growing, large and shrinking).
TEST(line_text, splices_like_a_string_edit) {
  const std::size_t large = line_text::large_text_size;
  // Length is the size of the text before the splice. In the case that loses nearly everything, 30
  // bytes remain around position 10 and one is inserted, which leaves 31.
  struct splice_case {
    const char* what;
    std::size_t length, position, removed, inserted;
  };
  const splice_case cases[] = {
      {"insert into a small text", 10, 4, 0, 3},
      {"remove from a small text", 10, 4, 3, 0},
      {"replace at the start", 10, 0, 2, 5},
      {"append at the end", 10, 10, 0, 2},
      {"position past the end is the end", 10, 99, 5, 1},
      {"removal past the end stops there", 10, 8, 99, 0},
      {"a small text grows large", large - 2, 100, 0, 10},
      {"a large text stays large shrinking", large + 10, 3, 100, 0},
      {"a large text grows past its room", 3 * large, 2 * large, 0, 5 * large},
      {"a large text loses nearly everything", 40 * large, 10, 40 * large - 30, 1},
      {"everything removed", 3 * large, 0, 3 * large, 0},
  };
  for (const splice_case& c : cases) {
    std::string expected;
    // Running letters make a tail moved to the wrong place visible, which a text of equal bytes
    // would hide.
    for (std::size_t k = 0; k < c.length; ++k) expected += char('a' + k % 26);
    line_text t(expected);
    const std::string inserted(c.inserted, '#');
    t.splice(c.position, c.removed, inserted);
    // std::string::replace throws when the position is past the end, so the reference clamps
    // first. Position 99 in a text of 10 becomes 10, and its removal of 5 becomes 0.
    const std::size_t at = std::min(c.position, expected.size());
    expected.replace(at, std::min(c.removed, expected.size() - at), inserted);
    EXPECT_EQ(t.view(), expected) << c.what;
    EXPECT_EQ(t.empty(), expected.empty()) << c.what;
    unsigned char* storage = t.release();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(storage) % line_text::alignment, 0u) << c.what;
    // The released storage must be adopted again, both to be freed and to let t own it once more.
    t = line_text::adopt(storage);
  }
}

TEST(line_text, a_splice_may_insert_bytes_of_its_own_text) {
  for (std::size_t length : {std::size_t(20), 2 * line_text::large_text_size}) {
    std::string expected(length, 'a');
    expected[0] = 'X';
    expected[1] = 'Y';
    line_text t(expected);
    // The inserted view points into the text being edited. If splice moved or freed those bytes
    // before copying them, something other than XY would arrive.
    t.splice(length / 2, 0, t.view().substr(0, 2));
    expected.insert(length / 2, "XY");
    EXPECT_EQ(t.view(), expected) << length;
  }
}

// A large text's edits leave a gap where they were made; whatever order edits
// and reads of any length come in, each read shows what a string edited the
// same way holds, and a read stays good through later reads until an edit.
TEST(line_text, edits_and_reads_in_any_order_read_like_a_string) {
  std::string expected;
  for (std::size_t k = 0; k < 5 * line_text::large_text_size; ++k) expected += char('a' + k % 26);
  line_text t(expected);
  // A fixed seed gives the same edits on each run, so a failing step number can be reproduced.
  std::mt19937 random(7);
  // The upper bound is included: below(3) gives 0 to 3, and below(size) can give the end of the
  // text.
  const auto below = [&](std::size_t n) { return std::size_t(random() % (n + 1)); };
  std::size_t at = expected.size() / 2; // edits wander from here, as typing does, and jump
  for (int step = 0; step < 400; ++step) {
    switch (random() % 6) {
    case 0: at = below(expected.size()); break;
    case 1: at = std::min(expected.size(), at + below(3)); break;
    // Stepping back by up to 2 is done only when at is above 2, since the unsigned position would
    // otherwise wrap below zero.
    default: at = at > 2 ? at - below(2) : at; break;
    }
    // Limited to the bytes after at, so the string and the text remove the same number without
    // either having to clamp.
    const std::size_t removed =
        random() % 4 == 0 ? below(std::min<std::size_t>(300, expected.size() - at)) : 0;
    const std::string inserted(random() % 8 == 0 ? below(3000) : below(2), char('A' + step % 26));
    t.splice(at, removed, inserted);
    expected.replace(at, removed, inserted);
    at += inserted.size();
    const std::size_t first_length = at + below(100);
    const std::string_view first = t.ref().prefix(first_length);
    // The view first shows bytes held by t. This copy records them, so that the last check of the
    // step can tell whether the longer reads in between moved or overwrote them.
    const std::string first_copy(first);
    ASSERT_EQ(first, std::string_view(expected).substr(0, first_length)) << step;
    ASSERT_EQ(t.size(), expected.size()) << step;
    if (step % 5 == 0) {
      ASSERT_EQ(t.ref().prefix(first_length + 5000),
                std::string_view(expected).substr(0, first_length + 5000))
          << step;
    }
    // A full read is made just now and then, so that most edits meet a text that has not been read
    // whole since the edit before.
    if (step % 17 == 0) {
      ASSERT_EQ(t.view(), expected) << step;
    }
    ASSERT_EQ(first, first_copy) << "a read moved bytes an earlier read showed, step " << step;
  }
  // Bytes of its own text inserted while the gap is open.
  t.splice(10, 0, "gap");
  expected.insert(10, "gap");
  // The position comes from the size of expected, so the string must already have received "gap".
  // The piece inserted is bytes 2 to 7 of the text itself.
  t.splice(expected.size() - 5, 0, t.ref().prefix(8).substr(2));
  expected.insert(expected.size() - 5, expected.substr(2, 6));
  EXPECT_EQ(t.view(), expected);
  EXPECT_EQ(t.copy().view(), expected);
}

// What a reader measured before a position holds while the edits since were
// all at or after it; a new text is never taken for the old one.
TEST(line_text, a_large_text_tells_which_bytes_its_edits_left_alone) {
  line_text t(std::string(3 * line_text::large_text_size, 'a'));
  const uint64_t identity = t.ref().identity();
  EXPECT_NE(identity, 0u);
  // Small texts have no identity and answer false even for position 0, so a reader has to measure
  // them anew.
  EXPECT_EQ(line_text("small").ref().identity(), 0u);
  EXPECT_FALSE(line_text("small").ref().unchanged_before(0, 0));

  const uint64_t before = t.ref().edits();
  t.splice(1000, 0, "x");
  t.splice(1001, 1, "yz");
  EXPECT_EQ(t.ref().identity(), identity) << "an edit in place keeps the identity";
  EXPECT_EQ(t.ref().edits(), before + 2);
  EXPECT_TRUE(t.ref().unchanged_before(before, 1000));
  // The first edit was at 1000, which lies before 1001. Counted from before + 1, only the edit at
  // 1001 remains, and the next check holds.
  EXPECT_FALSE(t.ref().unchanged_before(before, 1001));
  EXPECT_TRUE(t.ref().unchanged_before(before + 1, 1001));
  for (int k = 0; k < 20; ++k) t.splice(5000, 0, "w");
  // The edits since were all at 1000 or later, so byte 10 is in fact unchanged. False here means
  // that the text cannot vouch for it, not that it changed.
  EXPECT_FALSE(t.ref().unchanged_before(before, 10)) << "too many edits ago to tell";
  EXPECT_TRUE(t.ref().unchanged_before(t.ref().edits() - 3, 5000));

  const line_text copy = t.copy();
  // A copy can be edited separately, so sharing the identity would let measurements of one text be
  // taken for the other.
  EXPECT_NE(copy.ref().identity(), identity);
  EXPECT_NE(copy.ref().identity(), 0u);
}

} // namespace
