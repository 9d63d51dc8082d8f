// Matching at one start position: the longest match that begins there.
#include "regex/regex_record.h"

namespace {

// The furthest position from start at which some path stands in an accepting
// state, or -1. Every path is followed until the text or the path ends.
int longest_reach(const regex& re, std::string_view text, size_t start) {
  regex_match_cache& cache = re.cache;
  int best = -1;
  int16_t entry = 0;
  for (size_t position = start;; ++position) {
    if (cache.accepting[entry]) best = static_cast<int>(position);
    if (position >= text.size()) break;
    const uint8_t cls = cache.class_of[static_cast<uint8_t>(text[position])];
    int16_t next = cache.next[entry * cache.class_count + cls];
    if (next == regex_step_unknown) next = regex_match_cache_step(cache, *re.automaton, entry, cls);
    if (next == regex_step_dead) break;
    entry = next;
  }
  return best;
}

} // namespace

int regex_match(const regex* re, std::string_view text, uint16_t start) {
  if (start > text.size()) return -1;
  // Backwards the text is reversed, so the anchors exchange their ends.
  const bool leading = re->forwards ? re->anchored_at_start : re->anchored_at_end;
  const bool trailing = re->forwards ? re->anchored_at_end : re->anchored_at_start;
  if (leading && start != 0) return -1;
  const int best = re->tree ? longest_reach(*re, text, start) : start;
  if (best < 0) return -1;
  if (trailing && static_cast<size_t>(best) != text.size()) return -1;
  return best;
}
