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
