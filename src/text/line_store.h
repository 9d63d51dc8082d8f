#pragma once
// The compact store of lines read from a file: their bytes packed one after
// the other in large blocks, with a table of where each line starts. A run
// node (text/node.h) stands in a fold's list for many consecutive lines of one
// block, so a file of millions of lines costs a few bytes a line beyond its
// text instead of a node and a text each.
//
// A block is filled once, while a file is read, and never changes after: the
// runs that refer to it share it, and the last one to go frees it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

class alignas(16) line_block {
public:
  // Lines longer than this are not packed: they become nodes of their own.
  static constexpr std::size_t longest_packed_line = 64 * 1024;

  explicit line_block(std::size_t capacity); // throws std::bad_alloc
  ~line_block();
  line_block(const line_block&) = delete;
  line_block& operator=(const line_block&) = delete;

  // Every line is kept with one byte after it (a line feed), so that lines
  // read from a file go in as they lie there, many at once (add_ended_lines).
  uint32_t line_count() const { return uint32_t(start_count_ - 1); }
  std::string_view line(uint32_t k) const {
    return {bytes_ + starts_[k], std::size_t(starts_[k + 1] - starts_[k] - 1)};
  }
  // The bytes of lines first .. first + count - 1, without line ends.
  std::size_t text_bytes(uint32_t first, uint32_t count) const {
    return std::size_t(starts_[first + count] - starts_[first]) - count;
  }
  std::size_t used_bytes() const { return used_; } // line ends too

  // Filling: false when the line does not fit (the block is then full).
  // Inline: it is a step of reading every line of a file.
  bool add(std::string_view text) {
    if (text.size() >= capacity_ - used_ || start_count_ > most_lines) return false;
    if (start_count_ == start_room_) grow_starts(); // may throw: nothing changed yet
    const std::size_t end = used_ + text.size() + 1;
    starts_[start_count_++] = uint32_t(end);
    if (end > present_) make_present(end);
    std::memcpy(bytes_ + used_, text.data(), text.size());
    bytes_[end - 1] = '\n';
    used_ = end;
    return true;
  }
  // The lines at the start of `bytes`, each ended by a line feed, go in
  // together, up to the first that `refused` turns down, the first that does
  // not fit, or the last line feed; returns the bytes they took, line feeds
  // too, and sets `lines` to how many went in. Throws std::bad_alloc with
  // nothing added.
  template <typename Refused>
  std::size_t add_ended_lines(std::string_view bytes, Refused&& refused, uint32_t& lines) {
    const char* const from = bytes.data();
    const std::size_t room = capacity_ - used_;
    const std::size_t size = bytes.size() < room ? bytes.size() : room;
    std::size_t taken = 0, count = start_count_;
    while (count <= most_lines) {
      const void* found = std::memchr(from + taken, '\n', size - taken);
      if (!found) break;
      const std::size_t end = std::size_t(static_cast<const char*>(found) - from) + 1;
      if (refused(std::string_view(from + taken, end - 1 - taken))) break;
      if (count == start_room_) grow_starts();
      starts_[count++] = uint32_t(used_ + end);
      taken = end;
    }
    lines = uint32_t(count - start_count_);
    if (taken == 0) return 0;
    if (used_ + taken > present_) make_present(used_ + taken);
    std::memcpy(bytes_ + used_, from, taken);
    used_ += taken;
    start_count_ = count;
    return taken;
  }
  // Gives back the room no line took; nothing is added after.
  void finish();
  // Of the bytes the block was made for, these will not come (lines of the
  // file kept elsewhere): no page is made present ahead for them.
  void expect_fewer(std::size_t bytes) {
    const std::size_t left = present_limit_ - used_;
    present_limit_ -= bytes < left ? bytes : left;
  }

  void acquire() { ++refs_; }
  void release() {
    if (--refs_ == 0) delete this;
  }

private:
  // Lines of a block at most, so that its table of starts stays small when
  // the lines are very short.
  static constexpr std::size_t most_lines = 64 * 1024;

  void make_present(std::size_t through);
  void grow_starts(); // throws std::bad_alloc, with nothing changed

  char* bytes_ = nullptr;
  std::size_t used_ = 0;
  std::size_t present_ = 0; // the bytes before this are in memory already
  std::size_t capacity_ = 0;
  std::size_t present_limit_ = 0; // pages are made present ahead only this far
  // Line k is bytes starts_[k] .. starts_[k + 1]. Kept with realloc, which
  // grows and shrinks a large table in place, not through a copy.
  uint32_t* starts_ = nullptr;
  std::size_t start_count_ = 0, start_room_ = 0;
  uint64_t refs_ = 0;
};

// The block being filled while a file is read; a full one is left to the runs
// that hold its lines and a larger one begun, up to four megabytes. Told how
// many bytes are to come (a file's size), it makes its blocks that large from
// the first, within the same bound: a file of a few megabytes is one block,
// made once and never grown.
class line_block_filler {
public:
  explicit line_block_filler(uint64_t expected_bytes = 0) : expected_(expected_bytes) {}
  ~line_block_filler();
  line_block_filler(const line_block_filler&) = delete;
  line_block_filler& operator=(const line_block_filler&) = delete;

  // Packs the line, beginning a new block when the one being filled is full;
  // the block that holds it and the line's number there. Throws std::bad_alloc.
  std::pair<line_block*, uint32_t> add(std::string_view text) {
    if (!block_ || !block_->add(text)) add_to_new_block(text);
    return {block_, block_->line_count() - 1};
  }
  // Lines ended by line feeds into the block being filled, as
  // line_block::add_ended_lines; none when there is no block yet. `first` is
  // set to the number of the first there.
  template <typename Refused>
  std::size_t add_ended_lines(std::string_view bytes, Refused&& refused, line_block*& block,
                              uint32_t& first, uint32_t& lines) {
    lines = 0;
    if (!block_) return 0;
    block = block_;
    first = block_->line_count();
    return block_->add_ended_lines(bytes, refused, lines);
  }
  void finish(); // the block being filled is done
  // A line of the bytes expected that goes elsewhere (a marker line, a line
  // of its own): the blocks are made that much smaller, and no page is made
  // present for it.
  void skipped(std::size_t bytes) {
    taken_ += bytes;
    if (block_) block_->expect_fewer(bytes);
  }

private:
  void add_to_new_block(std::string_view text);

  line_block* block_ = nullptr; // holds a reference
  std::size_t next_capacity_ = 16 * 1024;
  uint64_t expected_ = 0;
  uint64_t taken_ = 0; // bytes of the expected ones the blocks finished took, line ends too
};
