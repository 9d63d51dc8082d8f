// The block pool behind nodes and line texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "text/block_pool.h"
#include "text/line_text.h"

namespace {

TEST(block_pool, pieces_are_aligned_apart_and_used_again_once_freed) {
  block_pool pool(16, 256);
  std::vector<std::pair<void*, std::size_t>> live;
  std::set<uintptr_t> starts;
  // More than one block's worth, of every size up to the largest.
  for (int k = 0; k < 3000; ++k) {
    const std::size_t size = 1 + std::size_t(k * 37) % 256;
    void* piece = pool.allocate(size);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(piece) % 16, 0u);
    std::memset(piece, k & 0xFF, size); // no piece overlaps another: checked below
    live.emplace_back(piece, size);
    starts.insert(reinterpret_cast<uintptr_t>(piece));
  }
  EXPECT_EQ(starts.size(), live.size());
  for (std::size_t k = 0; k < live.size(); ++k) {
    const auto* bytes = static_cast<const unsigned char*>(live[k].first);
    for (std::size_t i = 0; i < live[k].second; ++i) ASSERT_EQ(bytes[i], k & 0xFF) << k;
  }
#if !defined(__SANITIZE_ADDRESS__) // there every piece is an allocation of its own
  pool.release(live[5].first, live[5].second);
  EXPECT_EQ(pool.allocate(live[5].second), live[5].first);
#endif
  for (const auto& [piece, size] : live) pool.release(piece, size);
}

TEST(block_pool, texts_of_every_length_keep_their_bytes) {
  for (std::size_t length : {1u, 14u, 15u, 240u, 254u, 255u, 300u, 5000u}) {
    std::string text(length, 'x');
    text[0] = '\0';
    line_text stored(text);
    EXPECT_EQ(stored.view(), text) << length;
    unsigned char* storage = stored.release(); // what a node keeps flags beside
    EXPECT_EQ(reinterpret_cast<uintptr_t>(storage) % line_text::alignment, 0u) << length;
    stored = line_text::adopt(storage);
  }
}

} // namespace
