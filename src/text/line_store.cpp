#include "text/line_store.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr std::size_t largest_block = 4 * 1024 * 1024;
// The table of starts is made about as large as the lines of program text
// that fill the block need, once; lines shorter than that grow it (in place,
// for a large table), and it is made to fit at the end.
constexpr std::size_t usual_line_bytes = 24;
} // namespace

line_block::line_block(std::size_t capacity) : capacity_(capacity), present_limit_(capacity) {
  start_room_ = std::min(most_lines, capacity / usual_line_bytes) + 2;
  starts_ = static_cast<uint32_t*>(std::malloc(start_room_ * sizeof(uint32_t)));
  bytes_ = static_cast<char*>(std::malloc(capacity ? capacity : 1));
  if (!starts_ || !bytes_) {
    std::free(starts_);
    std::free(bytes_);
    throw std::bad_alloc();
  }
  starts_[start_count_++] = 0;
}

line_block::~line_block() {
  std::free(bytes_);
  std::free(starts_);
}

void line_block::grow_starts() {
  const std::size_t room = 2 * start_room_;
  void* grown = std::realloc(starts_, room * sizeof(uint32_t));
  if (!grown) throw std::bad_alloc();
  starts_ = static_cast<uint32_t*>(grown);
  start_room_ = room;
}

// Each fresh page of a block written costs a page fault of its own, which is
// much of reading a large file; a stretch of pages made present ahead of the
// lines costs one system call. Where the kernel cannot, the pages fault in.
void line_block::make_present(std::size_t through) {
  constexpr std::size_t stretch = 256 * 1024;
  if (through <= present_) return;
  const std::size_t end =
      std::min(capacity_, std::max(through, std::min(present_limit_, present_ + stretch)));
#ifdef MADV_POPULATE_WRITE
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (uintptr_t(bytes_ + present_) + page - 1) & ~(page - 1);
  const uintptr_t to = uintptr_t(bytes_ + end) & ~(page - 1);
  if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
  present_ = end;
}

void line_block::finish() {
  if (start_room_ - start_count_ > start_count_) {
    if (void* fitted = std::realloc(starts_, start_count_ * sizeof(uint32_t))) {
      starts_ = static_cast<uint32_t*>(fitted);
      start_room_ = start_count_;
    }
  }
  if (used_ == capacity_) return;
  if (void* smaller = std::realloc(bytes_, used_ ? used_ : 1)) {
    bytes_ = static_cast<char*>(smaller);
    capacity_ = used_;
  }
}

line_block_filler::~line_block_filler() {
  finish();
}

void line_block_filler::add_to_new_block(std::string_view text) {
  std::size_t capacity = next_capacity_;
  if (expected_ > taken_)
    capacity = std::max<std::size_t>(capacity, std::min<uint64_t>(largest_block, expected_ - taken_));
  while (capacity <= text.size()) capacity *= 2;
  auto fresh = std::make_unique<line_block>(capacity);
  fresh->add(text);
  finish();
  block_ = fresh.release();
  block_->acquire();
  if (next_capacity_ < largest_block) next_capacity_ *= 2;
}

void line_block_filler::finish() {
  if (!block_) return;
  taken_ += block_->used_bytes();
  block_->finish();
  block_->release();
  block_ = nullptr;
}
