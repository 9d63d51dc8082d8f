// The remembered state sets of the matcher and the character classes that
// keep their successor tables small.
#include "regex/regex_match_cache.h"

#include <algorithm>

#include "base/utf8.h"

namespace {

// The places in the code space where some transition's verdict may change.
std::vector<char32_t> class_boundaries(const regex_automaton& a, const char_set& non_word,
                                       char32_t code_end) {
  // The leading 0 gives every code an interval that starts at or before it; class_of relies on
  // this.
  std::vector<char32_t> starts{0};
  // A range changes the verdict at its first code and just after its last: "a" to "z" adds 97 and
  // 123. Nothing is added at or past the end of the code space.
  const auto add_range = [&](char32_t first, char32_t last) {
    starts.push_back(first);
    if (last + 1 < code_end) starts.push_back(last + 1);
  };
  for (const regex_transition& t : a.transitions) {
    if (t.kind == regex_transition_char) add_range(t.character, t.character);
    if (t.kind == regex_transition_set)
      for (const char_range& r : t.set->ranges) add_range(r.first, r.last);
  }
  if (a.has_word_edges)
    for (const char_range& r : non_word.ranges) add_range(r.first, r.last);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

// Splits the classes of the intervals so that every interval of a class is
// inside `member` or every one is outside it.
template <class Member>
void refine_classes(regex_match_cache& cache, Member member) {
  // Old class and membership together form a key, and keys are numbered as they are first met.
  // With intervals at 0, 97 and 98 in one class and "a" as the member, the keys 0, 1, 0 give the
  // classes 0, 1, 0.
  std::vector<int32_t> renamed(size_t(cache.class_count) * 2, -1);
  uint16_t count = 0;
  for (size_t i = 0; i < cache.interval_starts.size(); ++i) {
    // Testing an interval's first code is enough, because class_boundaries starts a new interval
    // wherever a verdict may change.
    const size_t key = size_t(cache.interval_class[i]) * 2 + (member(cache.interval_starts[i]) ? 1 : 0);
    if (renamed[key] < 0) renamed[key] = count++;
    cache.interval_class[i] = uint16_t(renamed[key]);
  }
  cache.class_count = count;
}

// The order matters: intervals first, then one refinement per character or set transition, then
// the samples and tables, which read the final classes.
void find_classes(regex_match_cache& cache, const regex_automaton& a, bool characters,
                  bool ignore_case, const char_set& non_word) {
  cache.interval_starts = class_boundaries(a, non_word, characters ? regex_code_end : 0x100);
  cache.interval_class.assign(cache.interval_starts.size(), 0);
  cache.class_count = 1;
  for (const regex_transition& t : a.transitions)
    if (t.kind == regex_transition_char || t.kind == regex_transition_set)
      refine_classes(cache, [&t](char32_t c) { return regex_transition_matches(t, c); });
  if (a.has_word_edges) refine_classes(cache, [&](char32_t c) { return char_set_has(non_word, c); });
  cache.class_sample.assign(cache.class_count, 0);
  cache.class_is_word.assign(cache.class_count, 1);
  // Going from the last interval to the first leaves each class with its lowest code as sample,
  // since later writes win.
  for (size_t i = cache.interval_starts.size(); i-- > 0;) {
    const uint16_t cls = cache.interval_class[i];
    cache.class_sample[cls] = cache.interval_starts[i];
    cache.class_is_word[cls] = char_set_has(non_word, cache.interval_starts[i]) ? 0 : 1;
  }
  if (characters) {
    // Entries below 0x80 stay 0 and are not read: classify_at sends those bytes to class_of_byte.
    cache.class_of_two_byte.assign(0x800, 0);
    for (char32_t code = 0x80; code < 0x800; ++code)
      cache.class_of_two_byte[code] = cache.class_of(ignore_case ? fold_case(code) : code);
  }
  const int bytes = characters ? 0x80 : 0x100;
  for (int c = 0; c < bytes; ++c) {
    char32_t code = char32_t(c);
    if (ignore_case && code >= 'A' && code <= 'Z') code += 32;
    cache.class_of_byte[size_t(c)] = cache.class_of(code);
  }
}

bool set_accepts(const regex_automaton& a, const regex_state_set& set) {
  for (size_t w = 0; w < set.words.size(); ++w)
    for (uint64_t bits = set.words[w]; bits; bits &= bits - 1) {
      // Bit 3 of word 1 is state 67; `bits &= bits - 1` then clears that lowest bit.
      const auto s = uint16_t(w * 64 + size_t(__builtin_ctzll(bits)));
      if (a.flags[s] & regex_flag_accepting) return true;
    }
  return false;
}

// Each word is copied before its bits are visited, so a state the visitor adds to that word or an
// earlier one is missed in this pass.
template <class Visit>
void for_each_state(const regex_state_set& set, Visit visit) {
  for (size_t w = 0; w < set.words.size(); ++w)
    for (uint64_t bits = set.words[w]; bits; bits &= bits - 1)
      visit(uint16_t(w * 64 + size_t(__builtin_ctzll(bits))));
}

// Adds the targets of the word edges that hold between the two characters,
// and theirs in turn.
regex_state_set close_over_word_edges(const regex_automaton& a, regex_state_set set,
                                      bool after_word, bool before_word) {
  const bool starts = !after_word && before_word;
  const bool ends = after_word && !before_word;
  if (!a.has_word_edges || (!starts && !ends)) return set;
  bool grew = true;
  // Repeats until a pass adds nothing, because a target may have word edges of its own. Only
  // states not yet in the set count as growth, so the loop ends.
  while (grew) {
    grew = false;
    for_each_state(set, [&](uint16_t s) {
      for (int32_t i = a.heads[s]; i >= 0; i = a.transitions[i].next) {
        const regex_transition& t = a.transitions[i];
        const bool holds = (t.kind == regex_transition_word_start && starts) ||
                           (t.kind == regex_transition_word_end && ends);
        if (holds && !set.has(t.target)) {
          set.add(t.target);
          grew = true;
        }
      }
    });
  }
  return set;
}

regex_state_set successors(const regex_automaton& a, const regex_state_set& set, char32_t c) {
  regex_state_set next;
  for_each_state(set, [&](uint16_t s) {
    for (int32_t i = a.heads[s]; i >= 0; i = a.transitions[i].next)
      if (regex_transition_matches(a.transitions[i], c)) next.add(a.transitions[i].target);
  });
  return next;
}

// The caller makes sure an entry is free. The steps are cleared because the slot may hold those of
// a set forgotten in a reset. The result is an offset: entry 3 with rows of 5 gives 15.
int32_t add_row(regex_match_cache& cache, const regex_state_set& set, bool after_word) {
  const int entry = cache.used++;
  cache.sets[size_t(entry)] = set;
  cache.after_word[size_t(entry)] = after_word;
  const int32_t row = entry * cache.row_length;
  std::fill_n(cache.steps.begin() + row, cache.row_length, regex_step_unknown);
  return row;
}

// The order fixes the offsets regex_start_row counts on: 0 after a non-word character, row_length
// after a word character.
void add_start_rows(regex_match_cache& cache, const regex_state_set& start) {
  cache.used = 0;
  add_row(cache, start, false);
  add_row(cache, start, true);
}

// The search is linear over at most regex_cache_capacity sets, and runs only for steps not
// recorded yet.
int32_t find_or_add(regex_match_cache& cache, const regex_state_set& set, bool after_word) {
  for (int i = 0; i < cache.used; ++i)
    if (cache.after_word[size_t(i)] == after_word && cache.sets[size_t(i)] == set)
      return i * cache.row_length;
  if (cache.used == regex_cache_capacity) {
    ++cache.resets;
    // Entry 0 always holds the start set, so the cache can restart from itself. Offsets handed out
    // earlier, apart from the start rows, no longer name their old sets.
    add_start_rows(cache, cache.sets[0]);
  }
  return add_row(cache, set, after_word);
}

} // namespace

// Finds the first interval starting after the code and takes the one before it: with starts 0, 97
// and 98, code 97 falls in interval 1. The code must already be folded when case is ignored.
uint16_t regex_match_cache::class_of(char32_t code) const {
  const auto after = std::upper_bound(interval_starts.begin(), interval_starts.end(), code);
  return interval_class[size_t(after - interval_starts.begin() - 1)];
}

void regex_match_cache_init(regex_match_cache& cache, const regex_automaton& a,
                            uint16_t start_state, bool characters, bool ignore_case,
                            const char_set& non_word) {
  find_classes(cache, a, characters, ignore_case, non_word);
  cache.end_column = cache.class_count;
  cache.row_length = cache.class_count + 1;
  // Sized for a full cache, so adding a row later only fills memory already there.
  cache.steps.assign(size_t(regex_cache_capacity) * size_t(cache.row_length), regex_step_unknown);
  regex_state_set start;
  start.add(start_state);
  add_start_rows(cache, start);
}

int32_t regex_match_cache_step(regex_match_cache& cache, const regex_automaton& a, int32_t row,
                               uint16_t cls) {
  const int entry = row / cache.row_length;
  const bool after_word = cache.after_word[size_t(entry)];
  // The end column is no class and has no entry in class_is_word, so it is recognised before that
  // look-up; the text's end counts as a non-word character.
  const bool at_end = cls == cache.end_column;
  const bool before_word = !at_end && cache.class_is_word[cls];
  // Sets are stored unclosed, because which word edges hold depends on the next character as well.
  const regex_state_set closed =
      close_over_word_edges(a, cache.sets[size_t(entry)], after_word, before_word);
  const int32_t accepts = set_accepts(a, closed) ? 1 : 0;
  int32_t next = -1;
  const uint32_t resets = cache.resets;
  if (!at_end) {
    // One sample stands for the whole class, as all its characters satisfy the same transitions.
    const regex_state_set reached = successors(a, closed, cache.class_sample[cls]);
    // Whether this character is a word character becomes the next set's `after_word`. Without word
    // edges it is kept false, so that equal sets share a row.
    if (!reached.empty()) next = find_or_add(cache, reached, a.has_word_edges && before_word);
  }
  // Row 10 with acceptance gives 11 * 2 + 1 = 23, which decodes to 23 >> 1, less 1, or 10. No way
  // on gives 0 or 1, so a known step is never the unknown -1.
  const int32_t step = (next + 1) * 2 + accepts;
  // A reset renumbers the rows: the old row's step is then not recorded.
  if (cache.resets == resets) cache.steps[size_t(row + cls)] = step;
  return step;
}
