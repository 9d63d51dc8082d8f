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

// How many bytes from `at` on are each a group of one column of their own: any
// byte below 0x80 but a tab, unless a byte of 0x80 or more follows it (a mark
// or a joiner of UTF-8 may join it); outside UTF-8 mode any byte but a tab.
std::size_t plain_run(std::string_view text, std::size_t at, std::size_t limit) {
  const std::size_t end = std::min(text.size(), at + limit);
  const bool utf8 = utf8_mode();
  std::size_t k = at;
  if (utf8) {
    while (k < end && uint8_t(text[k]) < 0x80 && text[k] != '\t') ++k;
    // The last of them is joined by what follows when that is not plain.
    if (k > at && k < text.size() && uint8_t(text[k]) >= 0x80) --k;
  } else {
    while (k < end && text[k] != '\t') ++k;
  }
  return k - at;
}

// What a walk reads of a text: a prefix reaching well past where it is, taken
// afresh as it goes, so that a large text's gap moves no further than the walk
// reads (text/line_text.h).
class walked_text {
public:
  explicit walked_text(line_text_view text) : text_(text), size_(text.size()) {}
  std::size_t size() const { return size_; }
  // The bytes to read a group at `at` from: a group decided by what lies
  // within them, or the whole text.
  std::string_view at(std::size_t at) {
    while (bytes_.size() < size_ && bytes_.size() < at + margin) grow(at + margin);
    return bytes_;
  }
  // The length of the group at `at`, which may be longer than the margin.
  std::size_t group_length(std::size_t at) {
    for (;;) {
      const std::size_t length = cell_group_length(this->at(at), at);
      if (at + length + bytes_deciding_a_boundary <= bytes_.size() || bytes_.size() == size_)
        return length;
      grow(at + length + margin);
    }
  }

private:
  static constexpr std::size_t margin = 4096;
  // Each time a little further past what is wanted, twice as far as the time
  // before: a long walk takes a few prefixes and reads at most twice as far.
  void grow(std::size_t wanted) {
    bytes_ = text_.prefix(wanted + beyond_);
    beyond_ *= 2;
  }
  line_text_view text_;
  std::size_t size_;
  std::string_view bytes_;
  std::size_t beyond_ = margin;
};

// Walks group by group from `from` up to the byte goal, and while the group
// ends at or before the column goal, noting boundaries passed at the near and
// far distances behind where it stops.
column_point walk(walked_text& walked, column_point from, std::size_t byte_goal,
                  uint64_t column_goal, column_point& near_point, column_point& far_point) {
  column_point at = from;
  trail near_trail(near_distance, from), far_trail(far_distance, from);
  while (at.byte < walked.size() && at.byte < byte_goal) {
    const std::string_view text = walked.at(at.byte);
    // Runs of one-column groups go in steps that end on the trails' buckets.
    const std::size_t room = std::min<uint64_t>(
        byte_goal - at.byte, column_goal > at.column ? column_goal - at.column : 0);
    const std::size_t to_bucket = near_distance - at.byte % near_distance;
    if (const std::size_t run = plain_run(text, at.byte, std::min(room, to_bucket)); run > 0) {
      near_trail.pass(at);
      far_trail.pass(at);
      at.byte += run;
      at.column += run;
      continue;
    }
    const uint64_t width = display_width_at(text, at.byte, at.column);
    if (at.column + width > column_goal) break;
    near_trail.pass(at);
    far_trail.pass(at);
    at.column += width;
    at.byte += walked.group_length(at.byte);
  }
  near_point = near_trail.behind();
  far_point = far_trail.behind();
  return at;
}

} // namespace

uint64_t measured_column(line_text_view text, uint64_t start, std::size_t position) {
  walked_text bytes(text);
  position = std::min(position, bytes.size());
  column_point near_point, far_point;
  if (text.identity() == 0)
    return walk(bytes, {0, start}, position, UINT64_MAX, near_point, far_point).column;
  measured_text& entry = *entry_for(text, start);
  drop_moved_points(entry, text);
  entry.last_use = ++display().measures;
  const column_point from = walk_start(entry, [&](column_point p) { return p.byte <= position; });
  const column_point reached = walk(bytes, from, position, UINT64_MAX, near_point, far_point);
  keep_points(entry, reached, near_point, far_point);
  return reached.column;
}

column_point point_at_column(line_text_view text, uint64_t start, uint64_t column) {
  walked_text bytes(text);
  column_point near_point, far_point;
  if (text.identity() == 0)
    return walk(bytes, {0, start}, bytes.size(), column, near_point, far_point);
  measured_text& entry = *entry_for(text, start);
  drop_moved_points(entry, text);
  entry.last_use = ++display().measures;
  const column_point from = walk_start(entry, [&](column_point p) { return p.column <= column; });
  const column_point reached = walk(bytes, from, bytes.size(), column, near_point, far_point);
  keep_points(entry, reached, near_point, far_point);
  return reached;
}
