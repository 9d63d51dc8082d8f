#include "text/line_text.h"

#include "text/block_pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// The length: two bytes for the usual line; 0xFFFF there says that eight more
// bytes hold a length of any size.
constexpr std::size_t short_header = 2;
constexpr std::size_t long_header = short_header + 8;
constexpr std::size_t long_mark = 0xFFFF;

std::size_t header_size(std::size_t length) {
  return length < long_mark ? short_header : long_header;
}

std::size_t stored_length(const unsigned char* bytes) {
  if (!bytes) return 0;
  const std::size_t length = std::size_t(bytes[0]) | std::size_t(bytes[1]) << 8;
  if (length != long_mark) return length;
  uint64_t long_length = 0;
  std::memcpy(&long_length, bytes + short_header, sizeof long_length);
  return std::size_t(long_length);
}

void store_length(unsigned char* bytes, std::size_t length) {
  const std::size_t first = length < long_mark ? length : long_mark;
  bytes[0] = uint8_t(first & 0xFF);
  bytes[1] = uint8_t(first >> 8);
  if (first != long_mark) return;
  const uint64_t long_length = length;
  std::memcpy(bytes + short_header, &long_length, sizeof long_length);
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
  const std::size_t header = header_size(text.size());
  if (text.size() > std::size_t(-1) - header) throw std::bad_alloc();
  bytes_.reset(allocate_storage(header + text.size()));
  store_length(bytes_.get(), text.size());
  std::memcpy(bytes_.get() + header, text.data(), text.size());
}

std::string_view line_text::view_of(const unsigned char* bytes) {
  if (!bytes) return {};
  const std::size_t length = stored_length(bytes);
  return {reinterpret_cast<const char*>(bytes + header_size(length)), length};
}

std::string_view line_text::view() const {
  return view_of(bytes_.get());
}

std::size_t line_text::size() const {
  return stored_length(bytes_.get());
}

void line_text::storage_deleter::operator()(unsigned char* bytes) const {
  if (!bytes) return;
  const std::size_t length = stored_length(bytes);
  const std::size_t size = header_size(length) + length;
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
