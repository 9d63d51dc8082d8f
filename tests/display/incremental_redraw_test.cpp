// Whatever the sequence of edits and moves, an incremental update must leave
// the text window exactly as a redraw of every row would.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "interpreter/handlers.h"
#include "display/display_state.h"
#include "display/window.h"
#include "display_fixture.h"

namespace {

// Applies 3000 random steps to the fixture's top fold and after each compares two pictures of the
// screen from first_window_row down: one left by a plain redraw, one by a redraw after
// invalidate_window. Characters and colours both count in the comparison; the row text serves only
// the failure message.
class incremental_redraw_test : public display_test {
protected:
  std::vector<uint16_t> window_cells() const {
    std::vector<uint16_t> cells;
    for (uint16_t r = first_window_row; r < screen->rows; ++r) {
      for (uint16_t c = 0; c < screen->columns; ++c) {
        const screen_cell& cell = screen->cell(r, c);
        // The attribute goes in the high byte, so 'A' with attribute 78 gives 0x4E41 and a
        // difference in colour alone fails the test.
        cells.push_back(uint16_t(cell.character | cell.attribute << 8));
      }
    }
    return cells;
  }
  std::string describe() const {
    std::string text;
    for (uint16_t r = first_window_row; r < screen->rows; ++r) text += row(r) + "\n";
    return text;
  }
};

TEST_F(incremental_redraw_test, random_edits_and_moves_match_a_full_redraw) {
  std::mt19937 random(12345);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  append_lines(top(), 12);
  settle();
  // Shared by new lines and folds, so no two of them carry the same number and a row drawn in the
  // wrong place shows.
  int next_line = 0;
  for (int step = 0; step < 3000; ++step) {
    fold& f = top();
    switch (pick(12)) {
    case 0:
      if (f.current != f.end_marker) {
        buf->line = uint64_t(int64_t(buf->line) + step_forward(f));
        anchor_row_below();
      }
      break;
    case 1:
      if (f.current->prev) {
        buf->line = uint64_t(int64_t(buf->line) + step_back(f));
        anchor_row_above();
      }
      break;
    case 2:
      if (f.node_count < 30) insert_node(f, make_text_node("new " + std::to_string(next_line++)));
      break;
    case 3: {
      if (f.node_count >= 30) break;
      node_ptr n = make_fold_node("fold " + std::to_string(next_line++), uint16_t(pick(3) * 2),
                                  pick(2) == 1);
      fold& inner = *n->fold_record();
      for (int k = pick(5); k > 0; --k)
        insert_node(inner, make_text_node("in " + std::to_string(k)));
      if (pick(2)) insert_node(inner, make_fold_node("deep", 1, pick(2) == 1));
      insert_node(f, std::move(n));
      break;
    }
    case 4:
      // The end marker is in node_count too: above 3 means at least two lines or folds remain
      // after the removal.
      if (f.current != f.end_marker && f.node_count > 3) remove_node(f).reset();
      break;
    case 5:
      if (fold* inner = f.current->fold_record()) {
        // The field is written directly, so the node is marked changed by hand.
        inner->open = uint16_t(!inner->open);
        f.current->set_changed(true);
      }
      break;
    case 6:
      if (f.current != f.end_marker) f.current->set_tagged(!f.current->tagged());
      break;
    case 7:
      if (pick(3) == 0) {
        f.mark_1 = f.mark_2 = mark_unset;
      } else {
        // The marks may fall in either order; with 13 nodes mark_1 is 0 to 12 and mark_2 0 to 13.
        f.mark_1 = uint16_t(pick(f.node_count));
        f.mark_2 = uint16_t(pick(f.node_count + 1));
      }
      break;
    case 8: f.cursor_column = uint16_t(pick(3) == 0 ? 85 : 0); break;
    }
    redraw();
    // Copied before the second redraw overwrites the screen. That redraw also gives the next step
    // a fully drawn start.
    std::vector<uint16_t> incremental = window_cells();
    std::string seen = describe();
    invalidate_window();
    redraw();
    ASSERT_EQ(incremental, window_cells()) << "step " << step << "\nincremental:\n"
                                           << seen << "\nfull:\n"
                                           << describe();
  }
}

} // namespace
