#pragma once
// Small pieces of memory carved from large blocks: the nodes and line texts of
// a buffer cost no allocation of their own and no allocator header each. A
// freed piece goes on a free list of its size and is used again; the blocks
// stay with the process. Sizes are rounded up to the pool's granule, which is
// also the alignment of every piece.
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
  void* allocate(std::size_t size); // size at most largest(); throws std::bad_alloc
  void release(void* piece, std::size_t size);
  // Bytes the pool holds but no piece uses: freed pieces on the free lists
  // and the uncarved end of the last block. It walks the lists: for measuring.
  std::size_t idle_bytes() const;

private:
  static constexpr std::size_t block_size = 64 * 1024;

  struct free_piece {
    free_piece* next;
  };

  std::size_t size_class(std::size_t size) const { return (size + granule_ - 1) / granule_; }
  void* carve(std::size_t bytes);

  const std::size_t granule_, largest_;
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
