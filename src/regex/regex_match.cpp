// Matching at one start position: the longest match that begins there.
#include "regex/regex_record.h"

namespace {

// The furthest position from start at which some path stands in an accepting
// state, or -1. Every path is followed until the text or the path ends.
int64_t longest_reach(const regex& re, std::string_view text, size_t start) {
  regex_match_cache& cache = re.cache;
  const auto* const first = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* const last = first + text.size();
  const uint8_t* const class_of = cache.class_of.data();
  const int32_t* steps = cache.steps.data();
  const int accept_column = cache.class_count;
  int32_t row = 0;
  int64_t best = steps[accept_column] ? static_cast<int64_t>(start) : -1;
  for (const uint8_t* p = first + start; p != last; ++p) {
    const uint8_t cls = class_of[*p];
    int32_t next = steps[row + cls];
    if (next < 0) {
      if (next == regex_step_unknown) next = regex_match_cache_step(cache, *re.automaton, row, cls);
      if (next == regex_step_dead) break;
    }
    row = next;
    if (steps[row + accept_column]) best = p + 1 - first;
  }
  return best;
}

} // namespace

int64_t regex_match(const regex* re, std::string_view text, std::size_t start) {
  if (start > text.size()) return -1;
  // Backwards the text is reversed, so the anchors exchange their ends.
  const bool leading = re->forwards ? re->anchored_at_start : re->anchored_at_end;
  const bool trailing = re->forwards ? re->anchored_at_end : re->anchored_at_start;
  if (leading && start != 0) return -1;
  const int64_t best = re->tree ? longest_reach(*re, text, start) : int64_t(start);
  if (best < 0) return -1;
  if (trailing && static_cast<size_t>(best) != text.size()) return -1;
  return best;
}
