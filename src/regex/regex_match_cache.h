#pragma once
// The matcher follows every path at once: at each text position it holds the
// set of states some path stands in, so each (state, position) pair is
// explored once and a match costs at most states x positions steps. Sets met
// before are remembered with their successor for each kind of character, so a
// step that was taken once is a single table look-up afterwards.
#include <array>
#include <cstdint>
#include <vector>

#include "regex/regex_automaton.h"

struct regex_state_set {
  std::array<uint64_t, 2> words{}; // a bit per state: 100 fit in 128

  void add(uint16_t state) { words[state / 64] |= uint64_t{1} << (state % 64); }
  bool has(uint16_t state) const { return (words[state / 64] >> (state % 64)) & 1; }
  bool empty() const { return words[0] == 0 && words[1] == 0; }
  bool operator==(const regex_state_set&) const = default;
};

constexpr int32_t regex_step_unknown = -2;
constexpr int32_t regex_step_dead = -1;
constexpr int regex_cache_capacity = 64; // remembered sets; forgotten all at once when full

struct regex_match_cache {
  // Characters that every transition treats alike share a class.
  std::array<uint8_t, 256> class_of{};
  std::array<uint8_t, 256> class_sample{}; // one character of each class
  uint16_t class_count = 0;

  // A row per remembered set: the row reached over each class (as the offset
  // of that row in `steps`, or dead, or unknown), then 1 when the set accepts.
  // Row 0 is always the set holding only the start state.
  int row_length = 0; // class_count + 1
  int used = 0;
  uint32_t resets = 0;
  std::array<regex_state_set, regex_cache_capacity> sets{};
  std::vector<int32_t> steps;

  bool accepts(int32_t row) const { return steps[row + class_count] != 0; }
};

// Sizes the cache for the matching automaton; all its memory is taken here,
// so matching never allocates. Throws std::bad_alloc.
void regex_match_cache_init(regex_match_cache& cache, const regex_automaton& a,
                            uint16_t start_state);

// The row reached from `row` over a character of class `cls`, recorded in
// the cache, or regex_step_dead when no path goes on.
int32_t regex_match_cache_step(regex_match_cache& cache, const regex_automaton& a, int32_t row,
                               uint8_t cls);
