#pragma once
// The matcher follows every path at once: at each text position it holds the
// set of states some path stands in, so each (state, position) pair is
// explored once and a match costs at most states x positions steps. Sets met
// before are remembered with their successor for each kind of character, so a
// step that was taken once is a single table look-up afterwards.
//
// A remembered set also knows whether the character before it was a word
// character, which word starts and ends need; the step over the next
// character tells whether the set, closed over the word edges that hold
// before that character, accepts there.
#include <array>
#include <cstdint>
#include <vector>

#include "regex/regex_automaton.h"

struct regex_state_set {
  std::array<uint64_t, regex_max_states / 64> words{};

  void add(uint16_t state) { words[state / 64] |= uint64_t{1} << (state % 64); }
  bool has(uint16_t state) const { return (words[state / 64] >> (state % 64)) & 1; }
  bool empty() const {
    for (uint64_t w : words)
      if (w) return false;
    return true;
  }
  bool operator==(const regex_state_set&) const = default;
};

constexpr int regex_cache_capacity = 64; // remembered sets; forgotten all at once when full
// A step entry: unknown, or (next row's offset + 1) * 2 + 1 when the set
// accepts before the character; next row's offset -1 is no way on.
constexpr int32_t regex_step_unknown = -1;

inline bool regex_step_accepts(int32_t step) {
  return (step & 1) != 0;
}
inline int32_t regex_step_row(int32_t step) {
  return (step >> 1) - 1;
}

struct regex_match_cache {
  // Characters that every transition (and the word test) treats alike share
  // a class. Bytes, and in character matching the ASCII characters, find
  // theirs in class_of_byte (after case folding); other code points by the
  // interval of `interval_starts` they fall in.
  std::array<uint16_t, 256> class_of_byte{};
  // Matching characters: the class of each code point below U+0800, the
  // characters of two bytes (after case folding), looked up without a search.
  std::vector<uint16_t> class_of_two_byte;
  std::vector<char32_t> interval_starts;
  std::vector<uint16_t> interval_class;
  std::vector<char32_t> class_sample; // one code of each class
  std::vector<uint8_t> class_is_word;
  uint16_t class_count = 0;
  uint16_t end_column = 0; // the column of the text's end: class_count

  // A row per remembered set: the step over each class, then over the end.
  // Rows 0 and 1 hold only the start state, after a non-word character and
  // after a word character.
  int row_length = 0; // class_count + 1
  int used = 0;
  uint32_t resets = 0;
  std::array<regex_state_set, regex_cache_capacity> sets{};
  std::array<bool, regex_cache_capacity> after_word{};
  std::vector<int32_t> steps;

  uint16_t class_of(char32_t code) const;
};

// Sizes the cache for the matching automaton; all its memory is taken here,
// so matching never allocates. `non_word` holds the characters that end
// words. Throws std::bad_alloc.
void regex_match_cache_init(regex_match_cache& cache, const regex_automaton& a,
                            uint16_t start_state, bool characters, bool ignore_case,
                            const char_set& non_word);

// The start row after a character that is (or is not) a word character.
inline int32_t regex_start_row(const regex_match_cache& cache, bool after_word) {
  return after_word ? cache.row_length : 0;
}

// The step from the row over a character of class `cls` (or the end column),
// recorded in the cache.
int32_t regex_match_cache_step(regex_match_cache& cache, const regex_automaton& a, int32_t row,
                               uint16_t cls);
