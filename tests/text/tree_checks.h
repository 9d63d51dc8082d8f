#pragma once
// Checks every invariant of a fold's list, its counts and its cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/node.h"

inline ::testing::AssertionResult fold_is_sound(const fold& f) {
  uint32_t nodes = 0, lines = 0, cursor_line = 0;
  int cursor_index = -1;
  const node* previous = nullptr;
  for (const node* n = f.first; n; n = n->next) {
    if (n->prev != previous) return ::testing::AssertionFailure() << "prev broken at " << nodes;
    if (n == f.current) {
      cursor_index = int(nodes);
      cursor_line = lines;
    }
    if (n->is(node_kind::end_marker) != (n == f.end_marker))
      return ::testing::AssertionFailure() << "end marker misplaced at " << nodes;
    if (const fold* child = n->fold_record()) {
      if (child->parent != &f) return ::testing::AssertionFailure() << "parent wrong at " << nodes;
      auto inner = fold_is_sound(*child);
      if (!inner) return inner;
    }
    ++nodes;
    lines += n == f.end_marker ? 1 : node_lines(*n);
    previous = n;
  }
  if (previous != f.end_marker) return ::testing::AssertionFailure() << "list does not end at end";
  if (nodes != f.node_count)
    return ::testing::AssertionFailure() << "node_count " << f.node_count << " != " << nodes;
  if (lines != f.line_count)
    return ::testing::AssertionFailure() << "line_count " << f.line_count << " != " << lines;
  if (cursor_index != int(f.cursor_index) || cursor_line != f.cursor_line)
    return ::testing::AssertionFailure() << "cursor at " << f.cursor_index << "/" << f.cursor_line
                                         << ", really " << cursor_index << "/" << cursor_line;
  return ::testing::AssertionSuccess();
}

// The same checks on the list as it is stored, runs whole, without opening any
// line: a run counts as the lines it stands for, is never empty and never the
// cursor. seen, when given, gets the elements and runs of f's own list.
struct stored_list {
  uint64_t elements = 0;
  uint64_t runs = 0;
};

inline ::testing::AssertionResult store_is_sound(const fold& f, stored_list* seen = nullptr) {
  stored_list counted;
  uint64_t index = 0, lines = 0;
  bool cursor_found = false;
  const node* previous = nullptr;
  for (const node* n = f.first.raw(); n; n = n->next.raw()) {
    if (n->prev.raw() != previous)
      return ::testing::AssertionFailure() << "prev broken at element " << counted.elements;
    if (n->is(node_kind::end_marker) != (n == f.end_marker))
      return ::testing::AssertionFailure() << "end marker misplaced at index " << index;
    if (n == f.current) {
      if (n->is_run()) return ::testing::AssertionFailure() << "the cursor is on a run";
      if (index != f.cursor_index || lines != f.cursor_line)
        return ::testing::AssertionFailure() << "cursor at " << f.cursor_index << "/"
                                             << f.cursor_line << ", really " << index << "/"
                                             << lines;
      cursor_found = true;
    }
    if (n->is_run() && n->run_lines() == 0)
      return ::testing::AssertionFailure() << "an empty run";
    if (const fold* inner = n->fold_record()) {
      if (inner->parent != &f) return ::testing::AssertionFailure() << "parent wrong at " << index;
      if (auto sound = store_is_sound(*inner); !sound) return sound;
    }
    ++counted.elements;
    counted.runs += n->is_run() ? 1 : 0;
    index += node_span(*n);
    lines += node_lines(*n);
    previous = n;
  }
  if (previous != f.end_marker) return ::testing::AssertionFailure() << "does not end at its end";
  if (!cursor_found) return ::testing::AssertionFailure() << "the cursor is not in the list";
  if (index != f.node_count || lines != f.line_count)
    return ::testing::AssertionFailure() << "counts " << f.node_count << "/" << f.line_count
                                         << ", really " << index << "/" << lines;
  if (seen) *seen = counted;
  return ::testing::AssertionSuccess();
}

// The texts of a fold's list, with "[tag]" for folds, "<name>" for virtual folds.
inline std::vector<std::string> list_texts(const fold& f) {
  std::vector<std::string> texts;
  for (const node* n = f.first; n != f.end_marker; n = n->next) {
    if (const fold* child = n->fold_record())
      texts.push_back("[" + std::string(child->tag()) + "]");
    else if (const virtual_fold* v = n->virtual_record())
      texts.push_back("<" + std::string(v->file_name()) + ">");
    else
      texts.emplace_back(n->text());
  }
  return texts;
}

// Appends a node at the end of a fold, leaving the cursor on the end marker.
inline node* append_node(fold& f, node_ptr n) {
  node* added = n.get();
  go_to_fold_end(f);
  insert_node(f, std::move(n));
  step_forward(f);
  return added;
}
