// regex_compile and regex_match on arbitrary patterns and texts, forwards and
// backwards. A match must end inside the text, and a pattern that compiles
// must never match less than its own minimum length.
//
// Input: the pattern, a NUL, then the text.
#include <string_view>

#include "fuzz_support.h"
#include "regex/regex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view pattern = input.substr(0, split);
  const std::string_view text =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  for (int forwards = 0; forwards <= 1; ++forwards) {
    uint16_t error = 0;
    const regex_ptr re(regex_compile(pattern, forwards, error));
    if (!re) {
      if (error == 0 || error >= regex_message_count) fuzz_fault("a failure without its code");
      continue;
    }
    const uint16_t least = regex_min_length(re.get());
    for (std::size_t start = 0; start <= text.size() && start <= 0xFFFF; ++start) {
      const int64_t end = regex_match(re.get(), text, start);
      if (end < 0) continue;
      if (std::size_t(end) < start || std::size_t(end) > text.size())
        fuzz_fault("a match ends outside the text");
      if (std::size_t(end) - start < least) fuzz_fault("a match shorter than the minimum length");
    }
  }
  return 0;
}
