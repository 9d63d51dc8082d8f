#pragma once
// An owned line text: any byte values (a NUL byte is an ordinary character of a
// line) of any length after a length field. An empty text holds no memory.
//
// A small text keeps a two-byte length before its bytes and is never edited in
// place: an edit builds a new one (it costs at most a few kilobytes). A large
// text (large_text_size bytes or more when it was made) has a header of its
// own with a capacity, and its spare room is a gap that an edit moves to where
// it is made: edits one after another at one place (typing) move only the
// bytes between them, not the rest of the text. It also carries an identity,
// unique in the process, and a record of its latest edits, so that a reader
// can keep what it measured of it across edits made after the part it
// measured.
//
// Reading a large text closes its gap up to the end of what is read: view()
// moves the bytes after the gap down (once, until the next edit), prefix()
// only as far as the prefix asked for. Neither moves a byte before the gap, so
// a view taken earlier stays good until the text is next edited, as always.
//
// The storage is 16-byte aligned, so a node can keep its kind and flags in the
// low bits of the pointer to it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// A text that may be a large one, read through its storage: what a node or a
// reader holds without owning it.
class line_text_view {
public:
  line_text_view() = default;
  explicit line_text_view(const unsigned char* bytes) : bytes_(bytes) {}

  std::string_view view() const;
  std::size_t size() const;
  // The first `length` bytes (the whole text when it is shorter): what a
  // reader of the part near an edit asks for, so that a large text's gap
  // moves no further than that.
  std::string_view prefix(std::size_t length) const;
  // A large text's identity, never given to another text of the process; 0
  // for a small text.
  uint64_t identity() const;
  uint64_t edits() const; // edits made to it in place; 0 for a small text
  // Whether the edits after the first `since` left every byte before
  // `position` as it was. False when they are no longer known (more than the
  // last few), and for a small text.
  bool unchanged_before(uint64_t since, std::size_t position) const;

private:
  const unsigned char* bytes_ = nullptr;
};

class line_text {
public:
  static constexpr std::size_t large_text_size = 4096;

  line_text() = default;
  explicit line_text(std::string_view text); // copies; throws std::bad_alloc
  line_text(line_text&&) noexcept = default;
  line_text& operator=(line_text&&) noexcept = default;

  std::string_view view() const { return ref().view(); }
  std::size_t size() const { return ref().size(); }
  bool empty() const { return !bytes_; }
  line_text copy() const { return line_text(view()); }
  line_text_view ref() const { return line_text_view(bytes_.get()); }

  // Replaces `removed` bytes at `position` with `inserted` (clamped to the
  // text). A large text is changed in place, a small one that stays small is
  // built anew, and one that grows past large_text_size becomes large. On
  // std::bad_alloc the text is as it was. `inserted` may point into the text.
  void splice(std::size_t position, std::size_t removed, std::string_view inserted);

  // Hand the storage over to a node and take it back (node keeps one pointer).
  unsigned char* release() { return bytes_.release(); }
  static line_text adopt(unsigned char* bytes);
  // Reads storage that was handed over, without taking it back.
  static std::string_view view_of(const unsigned char* bytes) {
    return line_text_view(bytes).view();
  }

  static constexpr std::size_t alignment = 16;

private:
  struct storage_deleter {
    void operator()(unsigned char* bytes) const;
  };
  // bytes_[0..1]: the length of a small text, or 0xFFFF for a large text,
  // whose header (text/line_text.cpp) follows; then the characters.
  std::unique_ptr<unsigned char[], storage_deleter> bytes_;
};
