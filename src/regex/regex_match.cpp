// Matching at one position: the longest match that begins there (forwards)
// or ends there (an expression compiled backwards).
#include "base/utf8.h"
#include "regex/regex_record.h"

namespace {

// The class of the character at the position and where the next one starts.
struct classified {
  uint16_t cls = 0;
  std::size_t length = 1;
};

// The position must lie inside the text, since its byte is read unchecked. ASCII, byte matching
// and two-byte characters need one table look-up; the rest is decoded and its interval searched
// for.
inline classified classify_at(const regex& re, std::string_view text, std::size_t position) {
  const auto byte = uint8_t(text[position]);
  if (!re.characters || byte < 0x80) return {re.cache.class_of_byte[byte], 1};
  // A lead byte from C2 to DF with a continuation byte gives a code from 0x80 to 0x7FF, so the
  // index stays inside the table's 0x800 entries.
  if (byte >= 0xC2 && byte <= 0xDF && position + 1 < text.size() &&
      (uint8_t(text[position + 1]) & 0xC0) == 0x80) {
    // For C3 A9: 3 << 6 is 0xC0, and with 0x29 that makes 0xE9.
    const char32_t code = char32_t(byte & 0x1F) << 6 | (uint8_t(text[position + 1]) & 0x3F);
    return {re.cache.class_of_two_byte[code], 2};
  }
  // The code comes back already folded, as class_of needs it; the two tables had folding built in
  // when they were filled.
  const regex_text_character c = regex_character_at(re, text, position);
  return {re.cache.class_of(c.code), c.length};
}

// The row is an offset into the steps, not a row number. An unknown step is computed and written
// to the expression's cache, although `re` is const here.
inline int32_t step(const regex& re, int32_t row, uint16_t cls) {
  const int32_t known = re.cache.steps[size_t(row + cls)];
  if (known != regex_step_unknown) return known;
  return regex_match_cache_step(re.cache, *re.automaton, row, cls);
}

// Without word edges the answer is false at once, which saves classifying a character that cannot
// matter.
bool word_before(const regex& re, std::string_view text, std::size_t position) {
  if (position == 0 || !re.automaton->has_word_edges) return false;
  const std::size_t start = regex_previous_start(re, text, position);
  return re.cache.class_is_word[classify_at(re, text, start).cls] != 0;
}

bool word_at(const regex& re, std::string_view text, std::size_t position) {
  if (position >= text.size() || !re.automaton->has_word_edges) return false;
  return re.cache.class_is_word[classify_at(re, text, position).cls] != 0;
}

// The furthest position from start at which the set of states accepts, or
// -1. Every path is followed until the text or the path ends.
int64_t longest_forwards(const regex& re, std::string_view text, std::size_t start) {
  int32_t row = regex_start_row(re.cache, word_before(re, text, start));
  int64_t best = -1;
  // A step reports acceptance before the character it reads, so `best` takes the position not yet
  // advanced. For "ab" on "abc", the step over "c" at position 2 accepts and has no way on: the
  // result is 2.
  for (std::size_t position = start;;) {
    if (position == text.size()) {
      if (regex_step_accepts(step(re, row, re.cache.end_column))) best = int64_t(position);
      return best;
    }
    const classified c = classify_at(re, text, position);
    const int32_t s = step(re, row, c.cls);
    if (regex_step_accepts(s)) best = int64_t(position);
    row = regex_step_row(s);
    if (row < 0) return best;
    position += c.length;
  }
}

// The same from the end of a match towards the start of the text.
int64_t longest_backwards(const regex& re, std::string_view text, std::size_t end) {
  // Running backwards, the character already passed is the one to the right of the end, so word_at
  // supplies what word_before does forwards.
  int32_t row = regex_start_row(re.cache, word_at(re, text, end));
  int64_t best = -1;
  for (std::size_t position = end;;) {
    if (position == 0) {
      if (regex_step_accepts(step(re, row, re.cache.end_column))) best = 0;
      return best;
    }
    const std::size_t previous = regex_previous_start(re, text, position);
    const classified c = classify_at(re, text, previous);
    const int32_t s = step(re, row, c.cls);
    if (regex_step_accepts(s)) best = int64_t(position);
    row = regex_step_row(s);
    if (row < 0) return best;
    position = previous;
  }
}

} // namespace

regex_text_character regex_character_at(const regex& re, std::string_view text,
                                         std::size_t position) {
  const auto byte = uint8_t(text[position]);
  if (!re.characters) {
    const bool fold = re.ignore_case && byte >= 'A' && byte <= 'Z';
    return {char32_t(fold ? byte + 32 : byte), 1};
  }
  const text_character c = utf8_character_at(text, position);
  if (!c.decoded) {
    // The parser forms the same code for an undecodable pattern byte, so such a byte in the
    // pattern can match one in the text.
    if (byte >= 0x80) return {regex_stray_code + byte, 1};
    const bool fold = re.ignore_case && byte >= 'A' && byte <= 'Z';
    return {char32_t(fold ? byte + 32 : byte), 1};
  }
  return {re.ignore_case ? fold_case(c.code) : c.code, c.length};
}

// The position must be above 0: in byte matching 0 - 1 would wrap around. Callers test for 0
// first.
std::size_t regex_previous_start(const regex& re, std::string_view text, std::size_t position) {
  if (!re.characters) return position - 1;
  return utf8_previous_character_start(text, position);
}

bool regex_is_word_character(const regex& re, char32_t code) {
  return !char_set_has(re.non_word, code);
}

int64_t regex_match(const regex* re, std::string_view text, std::size_t at) {
  if (at > text.size()) return -1;
  // The leading anchor is the one on the side where matching begins: the start anchor forwards,
  // the end anchor backwards.
  const bool leading = re->forwards ? re->anchored_at_start : re->anchored_at_end;
  const bool trailing = re->forwards ? re->anchored_at_end : re->anchored_at_start;
  if (leading && at != (re->forwards ? 0 : text.size())) return -1;
  // An expression without a tree matches the empty text right here.
  int64_t best = int64_t(at);
  if (re->tree) best = re->forwards ? longest_forwards(*re, text, at) : longest_backwards(*re, text, at);
  if (best < 0) return -1;
  // Testing only the longest match is enough: if some match reaches the far end of the text, the
  // longest one does too.
  if (trailing && best != (re->forwards ? int64_t(text.size()) : 0)) return -1;
  return best;
}
