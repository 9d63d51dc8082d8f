#include "text/line_text.h"

#include <cstring>
#include <new>

namespace {
constexpr std::size_t header_size = 2;
constexpr std::size_t max_length = 0xFFFF;

std::size_t stored_length(const unsigned char* bytes) {
  return bytes ? std::size_t(bytes[0]) | std::size_t(bytes[1]) << 8 : 0;
}
} // namespace

line_text::line_text(std::string_view text) {
  if (text.empty()) return;
  if (text.size() > max_length) throw std::bad_alloc();
  bytes_.reset(new unsigned char[header_size + text.size() + 1]);
  bytes_[0] = uint8_t(text.size() & 0xFF);
  bytes_[1] = uint8_t(text.size() >> 8);
  std::memcpy(bytes_.get() + header_size, text.data(), text.size());
  bytes_[header_size + text.size()] = 0;
}

std::string_view line_text::view_of(const unsigned char* bytes) {
  if (!bytes) return {};
  return {reinterpret_cast<const char*>(bytes + header_size), stored_length(bytes)};
}

std::string_view line_text::view() const {
  return view_of(bytes_.get());
}

const char* line_text::c_str() const {
  return bytes_ ? reinterpret_cast<const char*>(bytes_.get() + header_size) : "";
}

std::size_t line_text::size() const {
  return stored_length(bytes_.get());
}

line_text line_text::adopt(unsigned char* bytes) {
  line_text text;
  text.bytes_.reset(bytes);
  return text;
}
