#include "text/line_text.h"

#include "text/block_pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr std::size_t header_size = 2;
constexpr std::size_t max_length = 0xFFFF;

std::size_t stored_length(const unsigned char* bytes) {
  return bytes ? std::size_t(bytes[0]) | std::size_t(bytes[1]) << 8 : 0;
}
// malloc's own alignment is 16 here; an aligned allocation rounds the size up
// to the alignment and costs a text line a whole extra block, so it is only
// the fallback for an allocator that aligns less.
// Line texts come from the text pool; only the rare long one is an
// allocation of its own.
unsigned char* allocate_storage(std::size_t size) {
  if (size <= text_pool().largest()) return static_cast<unsigned char*>(text_pool().allocate(size));
  void* bytes = std::malloc(size);
  if (bytes && reinterpret_cast<uintptr_t>(bytes) % line_text::alignment != 0) {
    std::free(bytes);
    bytes = std::aligned_alloc(line_text::alignment,
                               (size + line_text::alignment - 1) & ~(line_text::alignment - 1));
  }
  if (!bytes) throw std::bad_alloc();
  return static_cast<unsigned char*>(bytes);
}
} // namespace

line_text::line_text(std::string_view text) {
  if (text.empty()) return;
  if (text.size() > max_length) throw std::bad_alloc();
  bytes_.reset(allocate_storage(header_size + text.size()));
  bytes_[0] = uint8_t(text.size() & 0xFF);
  bytes_[1] = uint8_t(text.size() >> 8);
  std::memcpy(bytes_.get() + header_size, text.data(), text.size());
}

std::string_view line_text::view_of(const unsigned char* bytes) {
  if (!bytes) return {};
  return {reinterpret_cast<const char*>(bytes + header_size), stored_length(bytes)};
}

std::string_view line_text::view() const {
  return view_of(bytes_.get());
}

std::size_t line_text::size() const {
  return stored_length(bytes_.get());
}

void line_text::storage_deleter::operator()(unsigned char* bytes) const {
  if (!bytes) return;
  const std::size_t size = header_size + stored_length(bytes);
  if (size <= text_pool().largest())
    text_pool().release(bytes, size);
  else
    std::free(bytes);
}

line_text line_text::adopt(unsigned char* bytes) {
  line_text text;
  text.bytes_.reset(bytes);
  return text;
}
