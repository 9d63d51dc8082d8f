#pragma once
// An owned line text: any byte values (a NUL byte is an ordinary character of a
// line), always followed by a terminating NUL so that it can also be read as a C
// string. An empty text holds no memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class line_text {
public:
  line_text() = default;
  explicit line_text(
      std::string_view text); // copies; throws std::bad_alloc (also past 65535 bytes)
  line_text(line_text&&) noexcept = default;
  line_text& operator=(line_text&&) noexcept = default;

  std::string_view view() const;
  const char* c_str() const; // "" when empty
  std::size_t size() const;
  bool empty() const { return !bytes_; }
  line_text copy() const { return line_text(view()); }

  // Hand the storage over to a node and take it back (node keeps one pointer).
  unsigned char* release() { return bytes_.release(); }
  static line_text adopt(unsigned char* bytes);
  // Reads storage that was handed over, without taking it back.
  static std::string_view view_of(const unsigned char* bytes);

private:
  // bytes_[0..1]: the length (16 bits), then the characters, then NUL.
  std::unique_ptr<unsigned char[]> bytes_;
};
