// The remembered state sets of the matcher and the character classes that
// keep their successor tables small.
#include "regex/regex_match_cache.h"

#include <algorithm>

namespace {

// Splits the classes so that every character of a class is inside `member`
// or every one is outside it.
template <class Member>
void refine_classes(regex_match_cache& cache, Member member) {
  std::array<int16_t, 512> renamed;
  renamed.fill(-1);
  uint16_t count = 0;
  for (int c = 0; c < 256; ++c) {
    const int key = cache.class_of[c] * 2 + (member(static_cast<uint8_t>(c)) ? 1 : 0);
    if (renamed[key] < 0) renamed[key] = static_cast<int16_t>(count++);
    cache.class_of[c] = static_cast<uint8_t>(renamed[key]);
  }
  cache.class_count = count;
}

void find_classes(regex_match_cache& cache, const regex_automaton& a) {
  cache.class_of.fill(0);
  cache.class_count = 1;
  for (uint16_t i = 0; i < a.transition_count; ++i) {
    const regex_transition& t = a.transitions[i];
    if (t.kind == regex_transition_char || t.kind == regex_transition_set)
      refine_classes(cache, [&t](uint8_t c) { return regex_transition_matches(t, c); });
  }
  for (int c = 255; c >= 0; --c) cache.class_sample[cache.class_of[c]] = static_cast<uint8_t>(c);
}

bool set_accepts(const regex_automaton& a, const regex_state_set& set) {
  for (uint16_t s = 0; s < a.state_count; ++s)
    if (set.has(s) && (a.flags[s] & regex_flag_accepting)) return true;
  return false;
}

int32_t add_row(regex_match_cache& cache, const regex_automaton& a, const regex_state_set& set) {
  const int entry = cache.used++;
  cache.sets[entry] = set;
  const int32_t row = entry * cache.row_length;
  std::fill_n(cache.steps.begin() + row, cache.class_count, regex_step_unknown);
  cache.steps[row + cache.class_count] = set_accepts(a, set) ? 1 : 0;
  return row;
}

void reset_rows(regex_match_cache& cache, const regex_automaton& a) {
  const regex_state_set start = cache.sets[0];
  cache.used = 0;
  ++cache.resets;
  add_row(cache, a, start);
}

int32_t find_or_add(regex_match_cache& cache, const regex_automaton& a,
                    const regex_state_set& set) {
  for (int i = 0; i < cache.used; ++i)
    if (cache.sets[i] == set) return i * cache.row_length;
  if (cache.used == regex_cache_capacity) reset_rows(cache, a);
  return add_row(cache, a, set);
}

regex_state_set successors(const regex_automaton& a, const regex_state_set& set, uint8_t c) {
  regex_state_set next;
  for (uint16_t s = 0; s < a.state_count; ++s) {
    if (!set.has(s)) continue;
    for (int16_t i = a.heads[s]; i >= 0; i = a.transitions[i].next)
      if (regex_transition_matches(a.transitions[i], c)) next.add(a.transitions[i].target);
  }
  return next;
}

} // namespace

void regex_match_cache_init(regex_match_cache& cache, const regex_automaton& a,
                            uint16_t start_state) {
  find_classes(cache, a);
  cache.row_length = cache.class_count + 1;
  cache.steps.assign(static_cast<size_t>(regex_cache_capacity) * cache.row_length,
                     regex_step_unknown);
  cache.used = 0;
  regex_state_set start;
  start.add(start_state);
  add_row(cache, a, start);
}

int32_t regex_match_cache_step(regex_match_cache& cache, const regex_automaton& a, int32_t row,
                               uint8_t cls) {
  const regex_state_set& current = cache.sets[row / cache.row_length];
  const regex_state_set next = successors(a, current, cache.class_sample[cls]);
  if (next.empty()) return cache.steps[row + cls] = regex_step_dead;
  const uint32_t resets = cache.resets;
  const int32_t found = find_or_add(cache, a, next);
  // A reset renumbers the rows: the old row's step is then not recorded.
  if (cache.resets == resets) cache.steps[row + cls] = found;
  return found;
}
