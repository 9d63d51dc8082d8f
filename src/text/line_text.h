#pragma once
// An owned line text: any byte values (a NUL byte is an ordinary character of a
// line) of any length after a length field of two bytes (ten for a line of
// 65535 bytes or more). An empty text holds no memory. The storage is
// 16-byte aligned, so a node can keep its kind and flags in the low bits of the
// pointer to it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class line_text {
public:
  line_text() = default;
  explicit line_text(std::string_view text); // copies; throws std::bad_alloc
  line_text(line_text&&) noexcept = default;
  line_text& operator=(line_text&&) noexcept = default;

  std::string_view view() const;
  std::size_t size() const;
  bool empty() const { return !bytes_; }
  line_text copy() const { return line_text(view()); }

  // Hand the storage over to a node and take it back (node keeps one pointer).
  unsigned char* release() { return bytes_.release(); }
  static line_text adopt(unsigned char* bytes);
  // Reads storage that was handed over, without taking it back.
  static std::string_view view_of(const unsigned char* bytes);

  static constexpr std::size_t alignment = 16;

private:
  struct storage_deleter {
    void operator()(unsigned char* bytes) const;
  };
  // bytes_[0..1]: the length (16 bits, or 0xFFFF and 64 bits after it), then
  // the characters.
  std::unique_ptr<unsigned char[], storage_deleter> bytes_;
};
