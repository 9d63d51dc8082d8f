/*
 * Hands out small pieces cut from 64 KiB blocks and takes them back onto free lists, one per size
 * class, linked through the freed pieces themselves. The header's inline allocate tries the free
 * list and the current block first, so the slow path here mostly opens new blocks; under
 * AddressSanitizer it serves every request.
 */
#include "text/block_pool.h"

#include <bit>
#include <cassert>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZU_SEPARATE_PIECES 1
#else
#define ZU_SEPARATE_PIECES 0
#endif

// The two extra lists cover class 0 and a largest that is no multiple of the granule: granule 8
// and largest 60 give 60 / 8 + 2 = 9 lists, and size 60 falls in class 8, the last.
block_pool::block_pool(std::size_t granule, std::size_t largest)
    : granule_(granule), largest_(largest), granule_shift_(unsigned(std::countr_zero(granule))),
      free_lists_(largest / granule + 2, nullptr) {
  assert(std::has_single_bit(granule));
}

block_pool::~block_pool() {
  for (void* block : blocks_) std::free(block);
}

void* block_pool::carve(std::size_t bytes) {
  if (next_ == nullptr || std::size_t(end_ - next_) < bytes) {
    void* block = std::aligned_alloc(granule_ < alignof(free_piece) ? alignof(free_piece) : granule_,
                                     block_size);
    if (!block) throw std::bad_alloc();
    blocks_.push_back(block);
    next_ = static_cast<char*>(block);
    end_ = next_ + block_size;
  }
  void* piece = next_;
  next_ += bytes;
  return piece;
}

void* block_pool::allocate_slowly(std::size_t size) {
  if (ZU_SEPARATE_PIECES) {
    void* piece = std::aligned_alloc(granule_, size_class(size) * granule_);
    if (!piece) throw std::bad_alloc();
    return piece;
  }
  const std::size_t k = size_class(size);
  if (free_piece* piece = free_lists_[k]) {
    free_lists_[k] = piece->next;
    return piece;
  }
  return carve(k * granule_);
}

// The size must fall in the class the piece was allocated with, or a later allocate of that class
// gets a piece of the wrong length: with granule 16, size 20 is class 2, 32 bytes.
void block_pool::release(void* piece, std::size_t size) {
  if (!piece) return;
  if (ZU_SEPARATE_PIECES) {
    std::free(piece);
    return;
  }
  const std::size_t k = size_class(size);
  free_piece* freed = static_cast<free_piece*>(piece);
  freed->next = free_lists_[k];
  free_lists_[k] = freed;
}

std::size_t block_pool::idle_bytes() const {
  std::size_t bytes = std::size_t(end_ - next_);
  for (std::size_t k = 0; k < free_lists_.size(); ++k)
    for (const free_piece* piece = free_lists_[k]; piece; piece = piece->next) bytes += k * granule_;
  return bytes;
}

block_pool& node_pool() {
  static block_pool* pool = new block_pool(8, 64);
  return *pool;
}

block_pool& text_pool() {
  static block_pool* pool = new block_pool(16, 256);
  return *pool;
}

block_pool& record_pool() {
  static block_pool* pool = new block_pool(16, record_pool_largest);
  return *pool;
}
