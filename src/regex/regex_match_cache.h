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

constexpr int16_t regex_step_unknown = -2;
constexpr int16_t regex_step_dead = -1;
constexpr int regex_cache_capacity = 64; // remembered sets; forgotten all at once when full

struct regex_match_cache {
  // Characters that every transition treats alike share a class.
  std::array<uint8_t, 256> class_of{};
  std::array<uint8_t, 256> class_sample{}; // one character of each class
  uint16_t class_count = 0;

  // Entry 0 is always the set holding only the start state.
  int used = 0;
  uint32_t resets = 0;
  std::array<regex_state_set, regex_cache_capacity> sets{};
  std::array<bool, regex_cache_capacity> accepting{};
  std::vector<int16_t> next; // [entry * class_count + class]: entry, dead or unknown
};

// Sizes the cache for the matching automaton; all its memory is taken here,
// so matching never allocates. Throws std::bad_alloc.
void regex_match_cache_init(regex_match_cache& cache, const regex_automaton& a,
                            uint16_t start_state);

// The entry reached from `entry` over a character of class `cls`, or
// regex_step_dead when no path goes on.
int16_t regex_match_cache_step(regex_match_cache& cache, const regex_automaton& a, int16_t entry,
                               uint8_t cls);
