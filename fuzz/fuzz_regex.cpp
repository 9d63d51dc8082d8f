// regex_compile, regex_match and regex_match_groups on arbitrary patterns and
// texts, forwards and backwards, matching bytes and UTF-8 characters, with
// and without case. A match must lie inside the text and start and end on
// character boundaries, a pattern that compiles must never match less than
// its own minimum length, and every group must lie inside its match.
//
// Input: a byte of settings, the pattern, a NUL, then the text.
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "fuzz_support.h"
#include "regex/regex.h"

namespace {

// The character starts of the text, its end included.
std::vector<bool> boundaries(std::string_view text, bool characters) {
  std::vector<bool> at(text.size() + 1, !characters);
  for (std::size_t i = 0; characters && i < text.size(); i += utf8_character_at(text, i).length)
    at[i] = true;
  at[text.size()] = true;
  return at;
}

void check_groups(const regex* re, std::string_view text, std::size_t start, std::size_t end) {
  const regex_groups groups = regex_match_groups(re, text, start, end);
  if (groups.group[0].start != int64_t(start) || groups.group[0].end != int64_t(end))
    fuzz_fault("group 0 is not the match");
  for (const regex_group& g : groups.group) {
    if (g.start < 0) continue;
    if (g.start < int64_t(start) || g.end < g.start || g.end > int64_t(end))
      fuzz_fault("a group outside its match");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t settings = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = input.find('\0');
  const std::string_view pattern = input.substr(0, split);
  const std::string_view text =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  regex_options options;
  options.characters = (settings & 1) != 0;
  options.ignore_case = (settings & 2) != 0;
  options.word_separators = (settings & 4) != 0 ? ",;\xC2\xB7" : "";
  for (int forwards = 0; forwards <= 1; ++forwards) {
    uint16_t error = 0;
    const regex_ptr re(regex_compile(pattern, forwards, error, options));
    if (!re) {
      if (error == 0 || error >= regex_message_count) fuzz_fault("a failure without its code");
      continue;
    }
    const uint16_t least = regex_min_length(re.get());
    const std::vector<bool> boundary = boundaries(text, options.characters);
    for (std::size_t at = 0; at <= text.size() && at <= 4096;) {
      const int64_t other = regex_match(re.get(), text, at);
      if (other >= 0) {
        const std::size_t start = forwards ? at : std::size_t(other);
        const std::size_t end = forwards ? std::size_t(other) : at;
        if (start > end || end > text.size()) fuzz_fault("a match outside the text");
        if (end - start < least) fuzz_fault("a match shorter than the minimum length");
        if (!boundary[forwards ? end : start])
          fuzz_fault("a match that splits a character");
        if (text.size() <= 64) check_groups(re.get(), text, start, end);
      }
      at += options.characters && at < text.size() ? utf8_character_at(text, at).length : 1;
    }
  }
  return 0;
}
