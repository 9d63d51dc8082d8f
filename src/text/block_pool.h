#pragma once
// Small pieces of memory carved from large blocks: the nodes and line texts of
// a buffer cost no allocation of their own and no allocator header each. A
// freed piece goes on a free list of its size and is used again; the blocks
// stay with the process. Sizes are rounded up to the pool's granule (a power
// of two), which is also the alignment of every piece.
//
// Under AddressSanitizer every piece is an allocation of its own, so that the
// sanitizer still sees each node's lifetime.
#include <cstddef>
#include <vector>

class block_pool {
public:
  block_pool(std::size_t granule, std::size_t largest);
  ~block_pool();
  block_pool(const block_pool&) = delete;
  block_pool& operator=(const block_pool&) = delete;

  std::size_t largest() const { return largest_; }
  // Size at most largest(); throws std::bad_alloc. Inline: a file read makes
  // a few pieces for each of its folds.
  void* allocate(std::size_t size) {
#if !defined(__SANITIZE_ADDRESS__)
    const std::size_t k = size_class(size);
    if (free_piece* piece = free_lists_[k]) {
      free_lists_[k] = piece->next;
      return piece;
    }
    const std::size_t bytes = k << granule_shift_;
    if (next_ && std::size_t(end_ - next_) >= bytes) {
      void* piece = next_;
      next_ += bytes;
      return piece;
    }
#endif
    return allocate_slowly(size);
  }
  void release(void* piece, std::size_t size);
  // Bytes the pool holds but no piece uses: freed pieces on the free lists
  // and the uncarved end of the last block. It walks the lists: for measuring.
  std::size_t idle_bytes() const;

private:
  static constexpr std::size_t block_size = 64 * 1024;

  struct free_piece {
    free_piece* next;
  };

  std::size_t size_class(std::size_t size) const {
    return (size + granule_ - 1) >> granule_shift_;
  }
  void* allocate_slowly(std::size_t size); // from a new block, or a separate piece
  void* carve(std::size_t bytes);

  const std::size_t granule_, largest_;
  const unsigned granule_shift_; // the granule is a power of two
  std::vector<free_piece*> free_lists_; // by size class
  std::vector<void*> blocks_;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

// The pools of the text model; they live as long as the process, so that a
// node freed while the program ends still has its pool.
block_pool& node_pool();
block_pool& text_pool();
// The records of folds and virtual folds, pieces of at most this size.
constexpr std::size_t record_pool_largest = 256;
block_pool& record_pool();
