#pragma once
// A buffer's absolute line worked out from the fold lists themselves, checking
// on the way that every fold's cursor fields agree with its list.
#include <gtest/gtest.h>

#include <cstdint>

#include "text/buffer.h"
#include "text/node.h"

inline uint64_t line_from_tree(const buffer& b) {
  uint64_t line = 0;
  for (const fold* f = b.current_fold; f; f = f->parent) {
    uint64_t index = 0, before = 0;
    const node* n = f->first;
    for (; n && n != f->current; n = n->next) {
      ++index;
      before += node_lines(*n);
    }
    EXPECT_EQ(n, f->current) << "the current node is not in its fold's list";
    EXPECT_EQ(f->cursor_index, index);
    EXPECT_EQ(f->cursor_line, before);
    line += before + (f->parent ? 1 : 0);
  }
  return line;
}
