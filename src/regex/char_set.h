#pragma once
// A set of character codes as sorted, disjoint, non-adjacent ranges. Codes
// are bytes (0 to 255) when an expression matches bytes; when it matches
// characters they are code points, and a stray byte b (one that begins no
// well-formed UTF-8 sequence) is regex_stray_code + b.
#include <algorithm>
#include <cstdint>
#include <vector>

constexpr char32_t regex_stray_code = 0x110000;
constexpr char32_t regex_code_end = regex_stray_code + 0x100; // one past every code

struct char_range {
  char32_t first = 0;
  char32_t last = 0;
};

struct char_set {
  std::vector<char_range> ranges; // kept normal by char_set_normalise
};

inline bool char_set_has(const char_set& set, char32_t code) {
  const auto after = std::upper_bound(set.ranges.begin(), set.ranges.end(), code,
                                      [](char32_t c, const char_range& r) { return c < r.first; });
  return after != set.ranges.begin() && code <= (after - 1)->last;
}

// Adds every code from first to last; nothing when last is below first.
// The set is normal again only after char_set_normalise.
inline void char_set_add_range(char_set& set, char32_t first, char32_t last) {
  if (first <= last) set.ranges.push_back({first, last});
}

inline void char_set_add(char_set& set, char32_t code) {
  char_set_add_range(set, code, code);
}

// Sorts the ranges and merges those that overlap or touch.
inline void char_set_normalise(char_set& set) {
  std::vector<char_range>& r = set.ranges;
  std::sort(r.begin(), r.end(), [](const char_range& a, const char_range& b) {
    return a.first < b.first;
  });
  std::size_t kept = 0;
  for (const char_range& range : r) {
    if (kept > 0 && range.first <= r[kept - 1].last + 1) {
      r[kept - 1].last = std::max(r[kept - 1].last, range.last);
    } else {
      r[kept++] = range;
    }
  }
  r.resize(kept);
}

// Every code below `end` that the (normal) set lacks.
inline void char_set_invert(char_set& set, char32_t end) {
  std::vector<char_range> inverted;
  char32_t next = 0;
  for (const char_range& range : set.ranges) {
    if (range.first > next) inverted.push_back({next, range.first - 1});
    next = range.last + 1;
  }
  if (next < end) inverted.push_back({next, end - 1});
  set.ranges = std::move(inverted);
}
