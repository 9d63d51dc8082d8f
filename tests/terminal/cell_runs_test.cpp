// Runs of cells measured from either end, against the same count made one
// cell at a time: lengths on both sides of the block the scans step by, a
// differing cell at every place, a differing attribute only.
#include <gtest/gtest.h>

#include <vector>

#include "terminal/cell_grid.h"

namespace {

const screen_cell blank = {' ', 7};

size_t like_at_start_one_by_one(const std::vector<screen_cell>& cells, screen_cell like) {
  size_t n = 0;
  while (n < cells.size() && cells[n] == like) ++n;
  return n;
}

size_t like_at_end_one_by_one(const std::vector<screen_cell>& cells, screen_cell like) {
  size_t n = 0;
  while (n < cells.size() && cells[cells.size() - 1 - n] == like) ++n;
  return n;
}

const size_t lengths[] = {0, 1, 2, 31, 32, 33, 63, 64, 65, 100, 400};

TEST(cell_runs, a_run_like_one_cell_ends_at_the_first_other_cell) {
  const screen_cell others[] = {{'x', 7}, {' ', 0x17}};
  for (size_t length : lengths) {
    for (const screen_cell other : others) {
      for (size_t at = 0; at <= length; ++at) { // at == length: no other cell
        std::vector<screen_cell> cells(length, blank);
        if (at < length) cells[at] = other;
        SCOPED_TRACE(testing::Message() << "length " << length << ", other at " << at);
        EXPECT_EQ(cells_like_at_start(cells.data(), length, blank),
                  like_at_start_one_by_one(cells, blank));
        EXPECT_EQ(cells_like_at_end(cells.data(), length, blank),
                  like_at_end_one_by_one(cells, blank));
      }
    }
  }
}

TEST(cell_runs, a_run_of_other_cells_is_not_like_the_cell) {
  std::vector<screen_cell> cells(70, {'x', 7});
  EXPECT_EQ(cells_like_at_start(cells.data(), cells.size(), blank), 0u);
  EXPECT_EQ(cells_like_at_end(cells.data(), cells.size(), blank), 0u);
  // Alike among themselves, the cells are still not the one asked for.
  EXPECT_EQ(cells_like_at_end(cells.data(), cells.size(), {'x', 7}), 70u);
}

TEST(cell_runs, two_runs_are_alike_up_to_their_first_difference_from_either_end) {
  for (size_t length : lengths) {
    std::vector<screen_cell> a(length), b;
    for (size_t k = 0; k < length; ++k) a[k] = {glyph('a' + k % 26), 7};
    for (size_t at = 0; at <= length; ++at) {
      b = a;
      if (at < length) b[at].attribute = 0x70;
      SCOPED_TRACE(testing::Message() << "length " << length << ", difference at " << at);
      EXPECT_EQ(cells_alike_at_start(a.data(), b.data(), length), at);
      EXPECT_EQ(cells_alike_at_end(a.data(), b.data(), length), at < length ? length - 1 - at : length);
    }
  }
}

} // namespace
