// Where each row's tail of cells like its last one starts, kept by the grid
// through writes, clears, wide characters, scrolls, shifts and copies: the
// answer must always be the one a look at every cell of the row gives, and
// a clear must blank what it covers whatever the grid takes as known.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "terminal/cell_grid.h"

namespace {

// Checks that a grid reports, for a row, the first column of the run of equal cells that ends in
// the row's last cell. Two tests share one slow scan as their reference: the first runs short
// scripts on a small grid and also compares with listed columns, the second makes thousands of
// random changes and compares after each. The scan reads the cells alone, so a start that the grid
// remembers wrongly shows as a difference. Blanks of two attributes are different cells, so a
// blank in 7 ends a run of blanks in 0x17.
constexpr glyph wide = unicode_glyph(0x4E2D); // a character two cells wide

// The tail start found one cell at a time.
uint16_t tail_one_by_one(const cell_grid& grid, uint16_t row) {
  const screen_cell* cells = grid.row_cells(row);
  // Needs a grid of at least one column. The last cell is like itself, so the answer is at most
  // columns - 1, and a row of equal cells takes the walk down to 0. With "abc" and blanks on 12
  // columns it goes from 11 to 3, where the c on its left differs.
  uint16_t start = grid.columns() - 1;
  while (start > 0 && cells[start - 1] == cells[grid.columns() - 1]) --start;
  return start;
}

void expect_tails_found(const cell_grid& grid, const std::string& after) {
  for (uint16_t row = 0; row < grid.rows(); ++row)
    ASSERT_EQ(grid.tail_start(row), tail_one_by_one(grid, row)) << "row " << row << " after " << after;
}

glyph_string text(const char* bytes) { return byte_glyphs(bytes); }

// One script and the tail starts it must leave in rows 0, 1 and 2. Rows the script does not touch
// are listed too, so a change that leaks into a neighbour shows.
struct tail_case {
  const char* what;
  std::function<void(cell_grid&)> steps; // on a 3 x 12 grid, blank in 7
  uint16_t tails[3];
};

TEST(cell_grid_tail, follows_each_change_of_a_row) {
  const screen_cell blank = {' ', 7};
  const tail_case cases[] = {
      {"a new grid is all tail", [](cell_grid&) {}, {0, 0, 0}},
      {"text put at the start", [](cell_grid& g) { g.put(0, 0, text("abc"), 7); }, {3, 0, 0}},
      {"text put inside the tail", [](cell_grid& g) { g.put(1, 5, text("x"), 7); }, {0, 6, 0}},
      {"blanks put over the text's end shorten it",
       [](cell_grid& g) {
         g.put(0, 0, text("abcdef"), 7);
         g.put(0, 3, text("   "), 7);
       },
       {3, 0, 0}},
      {"blanks put over all the text",
       [](cell_grid& g) {
         g.put(0, 2, text("ab"), 7);
         g.put(0, 2, text("  "), 7);
       },
       {0, 0, 0}},
      {"blanks of another attribute are not the tail",
       [](cell_grid& g) { g.put(0, 0, text("ab  "), 0x17); }, {4, 0, 0}},
      {"the last cell written: it alone is the tail",
       [](cell_grid& g) { g.put(2, 11, text("z"), 7); }, {0, 0, 11}},
      {"the last cell written back as it was",
       [](cell_grid& g) {
         // The z makes column 11 the whole tail. Writing the blank back joins it to the blanks in
         // 5 to 10 again, so the start has to move left past the written cell, as far as the q in
         // column 4.
         g.put(2, 4, text("q"), 7);
         g.put(2, 11, text("z"), 7);
         g.put(2, 11, text(" "), 7);
       },
       {0, 0, 5}},
      {"a row written to its end in one cell",
       [](cell_grid& g) { g.put(1, 6, text("zzzzzz"), 7); }, {0, 6, 0}},
      {"a run like the new last cell before the write joins the tail",
       [](cell_grid& g) {
         g.put(1, 2, text("zzz"), 7);
         g.put(1, 5, text("zzzzzzz"), 7);
       },
       {0, 2, 0}},
      {"a clear of the whole tail in another attribute",
       [](cell_grid& g) {
         g.put(0, 0, text("abc"), 7);
         g.clear(0, 3, 0, 11, 0x17);
       },
       {3, 0, 0}},
      {"a clear of part of the tail in another attribute",
       [](cell_grid& g) {
         g.put(0, 0, text("abc"), 7);
         g.clear(0, 6, 0, 8, 0x17);
       },
       {9, 0, 0}},
      {"a clear of the text brings the tail back",
       [](cell_grid& g) {
         g.put(1, 0, text("abc"), 7);
         g.clear(1, 1, 1, 11, 7);
       },
       {0, 1, 0}},
      {"a clear in the tail's own attribute changes nothing",
       [](cell_grid& g) {
         g.put(0, 0, text("abc"), 7);
         g.clear(0, 5, 2, 11, 7);
       },
       {3, 0, 0}},
      {"a clear of every row in a new attribute",
       [](cell_grid& g) {
         g.put(1, 3, text("abc"), 7);
         g.clear(0, 0, 2, 11, 0x70);
       },
       {0, 0, 0}},
      {"a wide character at the tail's start",
       [](cell_grid& g) {
         g.put(0, 0, text("ab"), 7);
         g.put(0, 2, glyph_string{wide, wide_right_half}, 7);
       },
       {4, 0, 0}},
      {"a wide character cut at its left half by a clear",
       [](cell_grid& g) {
         // The pair lies in columns 4 and 5 and the clear starts at 5. A start of 0 is possible
         // only if the half left in column 4 is blanked too, in 7.
         g.put(0, 4, glyph_string{wide, wide_right_half}, 7);
         g.clear(0, 5, 0, 11, 7);
       },
       {0, 0, 0}},
      {"a wide character cut at its right half by a put",
       [](cell_grid& g) {
         // Here the pair is in 9 and 10 and only 9 is written; were the right half left in 10, the
         // tail would start at 11.
         g.put(0, 9, glyph_string{wide, wide_right_half}, 7);
         g.put(0, 9, text(" "), 7);
       },
       {0, 0, 0}},
      {"a wide character in the last two cells",
       [](cell_grid& g) { g.put(2, 10, glyph_string{wide, wide_right_half}, 7); }, {0, 0, 11}},
      {"rows scrolled up take their tails with them",
       [](cell_grid& g) {
         g.put(1, 0, text("abcd"), 7);
         g.put(2, 0, text("ab"), 7);
         g.scroll_up(0, 2, 0x17);
       },
       {4, 2, 0}},
      {"rows scrolled down take their tails with them",
       [](cell_grid& g) {
         g.put(0, 0, text("abcde"), 7);
         g.scroll_down(0, 2, 7);
       },
       {0, 5, 0}},
      {"rows scrolled up by two lines at once",
       [](cell_grid& g) {
         g.put(0, 0, text("a"), 7);
         g.put(2, 0, text("abc"), 7);
         g.scroll_up(0, 2, 0x17, 2);
       },
       {3, 0, 0}},
      {"rows scrolled down by more lines than they are",
       [](cell_grid& g) {
         // Five lines are asked of a region of two rows, so both end blank; row 0 lies above the
         // region and keeps its start at 3.
         g.put(0, 0, text("abc"), 7);
         g.put(1, 0, text("ab"), 7);
         g.put(2, 0, text("a"), 7);
         g.scroll_down(1, 2, 7, 5);
       },
       {3, 0, 0}},
      {"cells copied in as they are",
       [blank](cell_grid& g) {
         const screen_cell cells[] = {{'a', 7}, blank, {'b', 0x17}};
         g.set_cells(0, 4, cells, 3);
         g.set_cell(1, 11, {'c', 7});
         g.set_cell(1, 11, blank);
       },
       {7, 0, 0}},
      {"cells shifted right push the text along",
       [blank](cell_grid& g) {
         g.put(0, 0, text("abc"), 7);
         g.shift_cells(0, 1, 2, blank);
       },
       {5, 0, 0}},
      {"cells shifted left bring blanks of another attribute in at the end",
       [](cell_grid& g) {
         g.put(0, 0, text("abc"), 7);
         g.shift_cells(0, 0, -2, {' ', 0x17});
       },
       {10, 0, 0}},
      {"a row put back with its tail",
       [](cell_grid& g) {
         g.put(0, 0, text("abc"), 7);
         cell_grid::saved_row saved;
         g.save_row(0, saved);
         g.put(0, 0, text("abcdefghijkl"), 7);
         g.restore_row(0, saved);
       },
       {3, 0, 0}},
      {"a row put back after longer text in the same tail",
       [](cell_grid& g) {
         g.put(2, 0, text("abc"), 7);
         cell_grid::saved_row saved;
         g.save_row(2, saved, 1);
         g.put(2, 1, text("bcdefg"), 7);
         g.restore_row(2, saved);
       },
       {0, 0, 3}},
      {"a clear to the end after blanks takes them into the tail",
       [](cell_grid& g) {
         g.put(0, 0, text("ab  cd"), 7);
         g.clear(0, 4, 0, 11, 7);
       },
       {2, 0, 0}},
      {"a row put back from a column on, its tail cleared in another colour since",
       [](cell_grid& g) {
         // Saved from column 4 on are e, f and blanks in 7. After the clear and the restore the
         // row reads a, b, two blanks in 0x17, e, f and six blanks in 7, so the start is 6 and not
         // the 2 that the clear left.
         g.put(1, 0, text("abcdef"), 7);
         cell_grid::saved_row saved;
         g.save_row(1, saved, 4);
         g.clear(1, 2, 1, 11, 0x17);
         g.restore_row(1, saved);
       },
       {0, 6, 0}},
  };
  for (const tail_case& c : cases) {
    cell_grid grid(3, 12);
    c.steps(grid);
    for (uint16_t row = 0; row < 3; ++row) {
      EXPECT_EQ(grid.tail_start(row), c.tails[row]) << c.what << ", row " << row;
      EXPECT_EQ(grid.tail_start(row), tail_one_by_one(grid, row)) << c.what << ", row " << row;
    }
  }
}

// Many writes, clears and scrolls at random on a narrow and a wide grid, in
// a few attributes, with wide characters: after each, every row's tail is
// where its cells put it, and a clear (or the blanks after a row's text)
// leaves its cells blank.
TEST(cell_grid_tail, stays_right_through_random_changes) {
  struct size_case {
    uint16_t rows, columns;
  };
  // A fixed seed gives the same changes in each run, so the step number in a failure message leads
  // to the same step again.
  std::mt19937 random(24);
  auto next = [&random](unsigned below) { return unsigned(random() % below); };
  const uint8_t attributes[] = {7, 7, 0x17, 0x70};
  for (const size_case size : {size_case{6, 20}, size_case{8, 400}}) {
    cell_grid grid(size.rows, size.columns);
    for (int step = 0; step < 3000; ++step) {
      const uint16_t row = uint16_t(next(size.rows)), column = uint16_t(next(size.columns));
      const uint8_t attribute = attributes[next(4)];
      std::string what;
      // Of the seven values, 0 and 1 put glyphs, 2 and 3 clear, 4 scrolls up, 5 reaches the
      // default and scrolls down, and 6 writes text with blanks to the row's end.
      switch (next(7)) {
      case 6: { // a row's text and the blanks after it, in one call
        std::string bytes;
        for (unsigned k = 0, length = next(size.columns < 40 ? 8 : 60); k < length; ++k)
          bytes += next(3) == 0 ? ' ' : char('a' + next(26));
        grid.put_bytes_to_end(row, column, bytes, attribute);
        what = "text to the end at " + std::to_string(row) + "," + std::to_string(column);
        // Text that reaches the row's end leaves nothing to check: five bytes at column 18 of 20
        // start this loop at 23.
        for (uint32_t c = column + uint32_t(bytes.size()); c < size.columns; ++c)
          ASSERT_EQ(grid.cell(row, uint16_t(c)), (screen_cell{' ', attribute})) << what << " step " << step;
        break;
      }
      case 0:
      case 1: {
        glyph_string glyphs;
        const unsigned length = 1 + next(size.columns < 40 ? 8 : 60);
        for (unsigned k = 0; k < length; ++k) {
          // A pick of 0 adds a wide character as two glyphs, 1 and 2 a blank, 3 to 5 one of d, e
          // and f; with so few kinds, equal neighbours come up often.
          const unsigned pick = next(6);
          if (pick == 0) {
            glyphs += wide;
            glyphs += wide_right_half;
          } else {
            glyphs += pick < 3 ? glyph(' ') : glyph('a' + pick);
          }
        }
        grid.put(row, column, glyphs, attribute);
        what = "put at " + std::to_string(row) + "," + std::to_string(column);
        break;
      }
      case 2:
      case 3: {
        // Bottom and right may lie beyond the grid, as bottom 6 does for row 5 of 6, so the clear
        // has to cut them off; the loops below do the same.
        const uint16_t bottom = uint16_t(row + next(2)), right = uint16_t(column + next(size.columns));
        grid.clear(row, column, bottom, right, attribute);
        what = "clear from " + std::to_string(row) + "," + std::to_string(column);
        for (uint32_t r = row; r <= bottom && r < size.rows; ++r)
          for (uint32_t c = column; c <= right && c < size.columns; ++c)
            ASSERT_EQ(grid.cell(uint16_t(r), uint16_t(c)), (screen_cell{' ', attribute})) << what << " step " << step;
        break;
      }
      case 4:
        grid.scroll_up(row, uint16_t(size.rows - 1), attribute, uint16_t(1 + next(3)));
        what = "scroll up";
        break;
      default:
        grid.scroll_down(row, uint16_t(size.rows - 1), attribute);
        what = "scroll down";
        break;
      }
      expect_tails_found(grid, what + " step " + std::to_string(step));
      // A fatal assertion in the helper returns only from the helper; without this check the steps
      // would go on after a failure.
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

} // namespace
