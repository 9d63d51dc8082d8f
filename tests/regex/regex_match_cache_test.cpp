// The matcher's memory of state sets: when it is full it is forgotten, and
// the step that caused it must not leave a stale entry behind.
#include "regex/regex_record.h"
#include "regex_fixture.h"

namespace {

// Fills the unused entries with sets no text reaches, as a long search would.
void fill_cache(regex_match_cache& cache) {
  for (int i = cache.used; i < regex_cache_capacity; ++i) {
    cache.sets[i] = regex_state_set{};
    cache.sets[i].words[1] = uint64_t{1} << 63;
    cache.sets[i].words[0] = static_cast<uint64_t>(i);
  }
  cache.used = regex_cache_capacity;
}

TEST_F(regex_test, forgetting_mid_step_keeps_results) {
  const auto re = compile("ab");
  ASSERT_NE(re, nullptr);
  regex_match_cache& cache = re->cache;
  // Entries 0 and 1 are the start after a non-word and a word character.
  EXPECT_EQ(regex_match(re.get(), "ax", 0), -1); // remembers start -a-> entry 2
  ASSERT_EQ(cache.used, 3);
  fill_cache(cache);
  // From entry 2 over 'b' a new set is needed: everything is forgotten and
  // the new set takes entry 2 itself.
  EXPECT_EQ(regex_match(re.get(), "ab", 0), 2);
  EXPECT_EQ(cache.resets, 1u);
  EXPECT_EQ(regex_match(re.get(), "abb", 0), 2);
  EXPECT_EQ(regex_match(re.get(), "abab", 0), 2);
  EXPECT_EQ(regex_match(re.get(), "xab", 1), 3);
}

TEST_F(regex_test, characters_treated_alike_share_a_class) {
  const auto re = compile("[a-c]x|y.");
  ASSERT_NE(re, nullptr);
  const regex_match_cache& cache = re->cache;
  EXPECT_EQ(cache.class_count, 4); // a-c, x, y, everything else
  EXPECT_EQ(cache.class_of_byte['a'], cache.class_of_byte['c']);
  EXPECT_NE(cache.class_of_byte['a'], cache.class_of_byte['x']);
  EXPECT_NE(cache.class_of_byte['x'], cache.class_of_byte['y']);
  EXPECT_EQ(cache.class_of_byte['z'], cache.class_of_byte[0]);
  EXPECT_EQ(cache.class_of_byte['z'], cache.class_of_byte[255]);
}

} // namespace
