#include "text/line_text.h"

#include "text/block_pool.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {
// A small text: two bytes of length, then the characters. 0xFFFF there says
// that the text is large and a large_header begins the storage.
constexpr std::size_t small_header = 2;
constexpr std::size_t large_mark = 0xFFFF;
constexpr std::size_t remembered_edits = 8;

// The characters: bytes [0, gap_start) of the text, then the gap (the room
// the text does not take, capacity - length), then the rest of the text.
struct large_header {
  uint16_t mark;
  uint64_t length;
  uint64_t capacity; // characters the storage has room for
  uint64_t identity;
  uint64_t edits;
  // The lowest byte touched by each of the last edits, at edits % remembered_edits.
  uint64_t edit_starts[remembered_edits];
  uint64_t gap_start; // length when the gap is at the end (the text is one piece)
};
static_assert(sizeof(large_header) % line_text::alignment == 0);

// Identities are handed out for the life of the process: one never names two
// texts, even across the editors a test run makes one after another.
uint64_t last_identity = 0;

bool is_large(const unsigned char* bytes) {
  return bytes && bytes[0] == 0xFF && bytes[1] == 0xFF;
}

large_header& header_of(unsigned char* bytes) {
  return *reinterpret_cast<large_header*>(bytes);
}
const large_header& header_of(const unsigned char* bytes) {
  return *reinterpret_cast<const large_header*>(bytes);
}

std::size_t small_length(const unsigned char* bytes) {
  return std::size_t(bytes[0]) | std::size_t(bytes[1]) << 8;
}

std::size_t aligned_size(std::size_t size) {
  return (size + line_text::alignment - 1) & ~(line_text::alignment - 1);
}

// malloc, or an aligned allocation where malloc's block is not aligned enough.
// The address is tested as a number: the block's bytes are not read yet.
void* allocate_aligned(std::size_t size) {
  void* bytes = std::malloc(size);
  if (bytes && reinterpret_cast<uintptr_t>(bytes) % line_text::alignment != 0) {
    std::free(bytes);
    bytes = std::aligned_alloc(line_text::alignment, aligned_size(size));
  }
  if (!bytes) throw std::bad_alloc();
  return bytes;
}

// malloc's own alignment is 16 here; an aligned allocation rounds the size up
// to the alignment and costs a text line a whole extra block, so it is only
// the fallback for an allocator that aligns less. Small texts come from the
// text pool; only the rare long one is an allocation of its own.
unsigned char* allocate_storage(std::size_t size) {
  if (size <= text_pool().largest()) return static_cast<unsigned char*>(text_pool().allocate(size));
  return static_cast<unsigned char*>(allocate_aligned(size));
}

// A large text's storage at a new size, its bytes kept; nullptr (the old
// storage untouched) when memory runs out. realloc of a big block remaps its
// pages rather than copying them; an allocator that may align less than 16
// gets a fresh aligned block and a copy.
unsigned char* resize_large(unsigned char* bytes, std::size_t size, std::size_t kept) {
  if constexpr (alignof(std::max_align_t) >= line_text::alignment) {
    return static_cast<unsigned char*>(std::realloc(bytes, size));
  } else {
    void* fresh = std::aligned_alloc(line_text::alignment, aligned_size(size));
    if (!fresh) return nullptr;
    std::memcpy(fresh, bytes, std::min(kept, size));
    std::free(bytes);
    return static_cast<unsigned char*>(fresh);
  }
}

unsigned char* make_large(std::size_t length, std::size_t capacity) {
  if (capacity > std::size_t(-1) - sizeof(large_header)) throw std::bad_alloc();
  auto* storage = static_cast<unsigned char*>(allocate_aligned(sizeof(large_header) + capacity));
  large_header& h = header_of(storage);
  h = large_header{};
  h.mark = uint16_t(large_mark);
  h.length = length;
  h.capacity = capacity;
  h.identity = ++last_identity;
  h.gap_start = length;
  return storage;
}

unsigned char* make_small(std::size_t length) {
  unsigned char* bytes = allocate_storage(small_header + length);
  bytes[0] = uint8_t(length & 0xFF);
  bytes[1] = uint8_t(length >> 8);
  return bytes;
}

unsigned char* characters_of(unsigned char* bytes) {
  return bytes + (is_large(bytes) ? sizeof(large_header) : small_header);
}

// Puts a large text's gap at `at` (at most its length), moving the bytes
// between there and where it was across it.
void move_gap(unsigned char* bytes, std::size_t at) {
  large_header& h = header_of(bytes);
  unsigned char* characters = characters_of(bytes);
  const std::size_t gap = std::size_t(h.capacity - h.length);
  const std::size_t start = std::size_t(h.gap_start);
  if (at < start)
    std::memmove(characters + at + gap, characters + at, start - at);
  else if (at > start)
    std::memmove(characters + start, characters + start + gap, at - start);
  h.gap_start = at;
}

// The gap is no part of the text's value: moving it changes no byte a reader
// sees, so a reader may move it through a const view.
void close_gap_to(const unsigned char* bytes, std::size_t at) {
  const large_header& h = header_of(bytes);
  if (h.gap_start < at) move_gap(const_cast<unsigned char*>(bytes), std::min<std::size_t>(at, h.length));
}

// Room for growth: half as much again, so that a line typed or pasted a
// character at a time is copied a bounded number of times per byte; at most
// 16 MiB, since the room is the gap an edit in the middle moves the rest of
// the text across, which makes its pages resident. Blocks that large are
// mapped, and growing one remaps its pages rather than copying them.
constexpr std::size_t largest_spare = std::size_t(16) << 20;
std::size_t grown_capacity(std::size_t needed, std::size_t old_capacity) {
  const std::size_t spare = std::min(std::max(old_capacity, needed) / 2, largest_spare);
  return needed > std::size_t(-1) / 2 ? needed : std::max(needed + spare, line_text::large_text_size);
}
} // namespace

std::string_view line_text_view::view() const {
  return prefix(size());
}

std::size_t line_text_view::size() const {
  if (!bytes_) return 0;
  return is_large(bytes_) ? std::size_t(header_of(bytes_).length) : small_length(bytes_);
}

std::string_view line_text_view::prefix(std::size_t length) const {
  if (!bytes_) return {};
  length = std::min(length, size());
  if (!is_large(bytes_))
    return {reinterpret_cast<const char*>(bytes_ + small_header), length};
  close_gap_to(bytes_, length);
  return {reinterpret_cast<const char*>(bytes_ + sizeof(large_header)), length};
}

uint64_t line_text_view::identity() const {
  return is_large(bytes_) ? header_of(bytes_).identity : 0;
}

uint64_t line_text_view::edits() const {
  return is_large(bytes_) ? header_of(bytes_).edits : 0;
}

bool line_text_view::unchanged_before(uint64_t since, std::size_t position) const {
  if (!is_large(bytes_)) return false;
  const large_header& h = header_of(bytes_);
  if (since > h.edits || h.edits - since > remembered_edits) return false;
  for (uint64_t k = since; k < h.edits; ++k)
    if (h.edit_starts[k % remembered_edits] < position) return false;
  return true;
}

line_text::line_text(std::string_view text) {
  if (text.empty()) return;
  unsigned char* bytes =
      text.size() >= large_text_size ? make_large(text.size(), text.size()) : make_small(text.size());
  bytes_.reset(bytes);
  std::memcpy(characters_of(bytes), text.data(), text.size());
}

namespace {
// Whether the bytes lie in the text's storage, which an edit moves.
bool inside_storage(const unsigned char* bytes, std::string_view part) {
  if (!bytes || part.empty()) return false;
  const auto* start = reinterpret_cast<const char*>(bytes);
  const std::size_t room = is_large(bytes) ? sizeof(large_header) + std::size_t(header_of(bytes).capacity)
                                           : small_header + small_length(bytes);
  return part.data() >= start && part.data() < start + room;
}
} // namespace

void line_text::splice(std::size_t position, std::size_t removed, std::string_view inserted) {
  const std::size_t size = this->size();
  position = std::min(position, size);
  removed = std::min(removed, size - position);
  if (removed == 0 && inserted.empty()) return;
  if (inside_storage(bytes_.get(), inserted)) {
    const std::string own(inserted); // the text is about to move under it
    splice(position, removed, own);
    return;
  }
  const std::size_t length = size - removed + inserted.size();
  if (length == 0) {
    bytes_.reset();
    return;
  }
  if (!is_large(bytes_.get())) {
    const std::string_view old = view();
    const std::size_t tail = size - position - removed;
    // A small text is built anew, large from the start when it grows past the border.
    unsigned char* bytes = length >= large_text_size
                               ? make_large(length, grown_capacity(length, 0))
                               : make_small(length);
    // An empty text has no bytes at all (a null view): copy only what exists.
    unsigned char* out = characters_of(bytes);
    if (position != 0) std::memcpy(out, old.data(), position);
    if (!inserted.empty()) std::memcpy(out + position, inserted.data(), inserted.size());
    if (tail != 0) std::memcpy(out + position + inserted.size(), old.data() + position + removed, tail);
    bytes_.reset(bytes);
    return;
  }
  unsigned char* bytes = bytes_.get();
  if (length > header_of(bytes).capacity) {
    // The text is made one piece first, so that the new room is the gap.
    move_gap(bytes, size);
    const std::size_t capacity = grown_capacity(length, header_of(bytes).capacity);
    unsigned char* grown = resize_large(bytes, sizeof(large_header) + capacity,
                                        sizeof(large_header) + size);
    if (!grown) throw std::bad_alloc();
    (void)bytes_.release();
    bytes_.reset(grown);
    bytes = grown;
    header_of(bytes).capacity = capacity;
  }
  // At the gap the removed bytes join it and the inserted ones are put in it.
  move_gap(bytes, position);
  large_header& h = header_of(bytes);
  h.length -= removed;
  if (!inserted.empty()) std::memcpy(characters_of(bytes) + position, inserted.data(), inserted.size());
  h.length += inserted.size();
  h.gap_start = position + inserted.size();
  h.edit_starts[h.edits % remembered_edits] = position;
  ++h.edits;
  // A text that lost most of its bytes gives the room back.
  if (h.capacity > 4 * large_text_size && length < h.capacity / 4) {
    move_gap(bytes, length);
    const std::size_t capacity = grown_capacity(length, 0);
    if (unsigned char* shrunk = resize_large(bytes, sizeof(large_header) + capacity,
                                             sizeof(large_header) + length)) {
      (void)bytes_.release();
      bytes_.reset(shrunk);
      header_of(shrunk).capacity = capacity;
    }
  }
}

void line_text::storage_deleter::operator()(unsigned char* bytes) const {
  if (!bytes) return;
  if (is_large(bytes)) {
    std::free(bytes);
    return;
  }
  const std::size_t size = small_header + small_length(bytes);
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
