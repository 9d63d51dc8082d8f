#include "display/line_columns.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "display/display_state.h"
#include "display/display_width.h"

namespace {

// Points kept behind a measured position, so that an edit just before it
// (Backspace, an insertion at the cursor) leaves one near enough to walk from.
constexpr std::size_t near_distance = 64;
constexpr std::size_t far_distance = 4096;
// A boundary also depends on the character that starts there (a mark joins the
// group before it): a point stands only while the edits leave these bytes alone.
constexpr std::size_t bytes_deciding_a_boundary = 4;

measured_text* entry_for(line_text_view text, uint64_t start) {
  auto& table = display().measured_texts;
  const uint64_t identity = text.identity();
  measured_text* oldest = &table[0];
  for (measured_text& entry : table) {
    if (entry.identity == identity) {
      if (entry.start != start || entry.utf8 != utf8_mode()) entry.count = 0;
      entry.start = start;
      entry.utf8 = utf8_mode();
      return &entry;
    }
    if (entry.last_use < oldest->last_use) oldest = &entry;
  }
  *oldest = measured_text{};
  oldest->identity = identity;
  oldest->edits = text.edits();
  oldest->start = start;
  oldest->utf8 = utf8_mode();
  return oldest;
}

// Drops the points an edit made since they were taken may have moved.
void drop_moved_points(measured_text& entry, line_text_view text) {
  if (entry.edits == text.edits()) return;
  uint8_t kept = 0;
  for (uint8_t k = 0; k < entry.count; ++k) {
    const column_point p = entry.points[k];
    if (text.unchanged_before(entry.edits, p.byte + bytes_deciding_a_boundary))
      entry.points[kept++] = p;
  }
  entry.count = kept;
  entry.edits = text.edits();
}

// The point to walk from: the last one that does not pass the goal.
template <class Before> column_point walk_start(const measured_text& entry, Before before) {
  column_point best{0, entry.start};
  for (uint8_t k = 0; k < entry.count; ++k)
    if (before(entry.points[k]) && entry.points[k].byte >= best.byte) best = entry.points[k];
  return best;
}

// Keeps the point reached and those behind it at the near and far distances.
void keep_points(measured_text& entry, column_point reached, column_point near_point,
                 column_point far_point) {
  std::array<column_point, 6> all{};
  std::size_t n = 0;
  for (uint8_t k = 0; k < entry.count; ++k) all[n++] = entry.points[k];
  all[n++] = near_point;
  all[n++] = far_point;
  const auto best_behind = [&](std::size_t distance) {
    column_point best{0, entry.start};
    for (std::size_t k = 0; k < n; ++k)
      if (all[k].byte + distance / 2 <= reached.byte && all[k].byte >= best.byte) best = all[k];
    return best;
  };
  const column_point near_kept = best_behind(near_distance);
  const column_point far_kept = best_behind(far_distance);
  entry.points[0] = reached;
  entry.points[1] = near_kept;
  entry.points[2] = far_kept;
  entry.count = 3;
}

// Boundaries a walk passed, about `distance` bytes behind where it stopped:
// the first boundary of the bucket of that many bytes before the last one.
class trail {
public:
  trail(std::size_t distance, column_point from) : distance_(distance), previous_(from), latest_(from) {}
  void pass(column_point at) {
    if (at.byte / distance_ == latest_.byte / distance_) return;
    previous_ = latest_;
    latest_ = at;
  }
  column_point behind() const { return previous_; }

private:
  std::size_t distance_;
  column_point previous_, latest_;
};

// Walks group by group from `from` while `go_on` allows, noting boundaries
// passed at the near and far distances behind where it stops.
template <class GoOn>
column_point walk(std::string_view text, column_point from, GoOn go_on, column_point& near_point,
                  column_point& far_point) {
  column_point at = from;
  trail near_trail(near_distance, from), far_trail(far_distance, from);
  while (at.byte < text.size()) {
    const uint64_t width = display_width_at(text, at.byte, at.column);
    if (!go_on(at, width)) break;
    near_trail.pass(at);
    far_trail.pass(at);
    at.column += width;
    at.byte += cell_group_length(text, at.byte);
  }
  near_point = near_trail.behind();
  far_point = far_trail.behind();
  return at;
}

} // namespace

uint64_t measured_column(line_text_view text, uint64_t start, std::size_t position) {
  const std::string_view bytes = text.view();
  position = std::min(position, bytes.size());
  const auto before_goal = [position](column_point at, uint64_t) { return at.byte < position; };
  column_point near_point, far_point;
  if (text.identity() == 0)
    return walk(bytes, {0, start}, before_goal, near_point, far_point).column;
  measured_text& entry = *entry_for(text, start);
  drop_moved_points(entry, text);
  entry.last_use = ++display().measures;
  const column_point from = walk_start(entry, [&](column_point p) { return p.byte <= position; });
  const column_point reached = walk(bytes, from, before_goal, near_point, far_point);
  keep_points(entry, reached, near_point, far_point);
  return reached.column;
}

column_point point_at_column(line_text_view text, uint64_t start, uint64_t column) {
  const std::string_view bytes = text.view();
  const auto within = [column](column_point at, uint64_t width) {
    return at.column + width <= column;
  };
  column_point near_point, far_point;
  if (text.identity() == 0) return walk(bytes, {0, start}, within, near_point, far_point);
  measured_text& entry = *entry_for(text, start);
  drop_moved_points(entry, text);
  entry.last_use = ++display().measures;
  const column_point from = walk_start(entry, [&](column_point p) { return p.column <= column; });
  const column_point reached = walk(bytes, from, within, near_point, far_point);
  keep_points(entry, reached, near_point, far_point);
  return reached;
}
