// Compiling a pattern: parse it, build the automaton with empty transitions,
// and keep only the matching automaton made from it.
#include <new>

#include "base/utf8.h"
#include "regex/regex_record.h"

// The position of each text is its error code, so the order is fixed; out_of_memory below relies
// on entry 1.
const char* const regex_messages[regex_message_count] = {
    "",
    "out of memory",
    "null or '|' operand",
    "null sub-expression",
    "unfinished sub-expression",
    "unexpected range specifier '-'",
    "unfinished range specification",
    "unfinished character class",
    "unexpected ')'",
    "unexpected '?'",
    "unexpected '+'",
    "unexpected closure symbol '*'",
    "unexpected or symbol '|'",
};

namespace {

constexpr uint16_t out_of_memory = 1;

regex* compile_failure(uint16_t code, uint16_t& error) {
  error = code;
  return nullptr;
}

// Builds the matching automaton of a non-empty tree; false when either
// automaton would exceed its fixed size.
bool build_automaton(regex& re) {
  // Needed only during the build and freed on every way out. The start state found in it stays
  // valid afterwards because the matching automaton keeps the state numbers.
  const auto first = std::make_unique<regex_automaton>();
  const auto whole = regex_build_first_automaton(*first, *re.tree, re.forwards != 0);
  if (!whole) return false;
  auto matching = std::make_unique<regex_automaton>();
  if (!regex_build_matching_automaton(*first, *whole, *matching)) return false;
  re.start_state = whole->start;
  re.automaton = std::move(matching);
  // Comes last because it takes the automaton and start state stored just above, and the character
  // settings compile has already filled in.
  regex_match_cache_init(re.cache, *re.automaton, re.start_state, re.characters, re.ignore_case,
                         re.non_word);
  return true;
}

// White space and the separators, as codes of the expression's own kind.
char_set non_word_characters(const regex_options& options) {
  char_set set;
  for (const char c : std::string_view(" \t\n\v\f\r")) char_set_add(set, char32_t(c));
  const std::string_view s = options.word_separators;
  for (std::size_t at = 0; at < s.size();) {
    // The unsigned conversion keeps a byte of 0x80 or more from turning into a huge code where
    // char is signed.
    const auto byte = uint8_t(s[at]);
    const text_character c = options.characters ? utf8_character_at(s, at) : text_character{};
    if (c.decoded) {
      char_set_add(set, c.code);
      at += c.length;
    } else {
      // A byte that does not decode becomes a stray code, so 0xE9 gives 0x1100E9. When matching
      // bytes, each byte of a longer separator is a member by itself.
      char_set_add(set, options.characters && byte >= 0x80 ? regex_stray_code + byte : byte);
      ++at;
    }
  }
  // char_set_has searches by halves and needs sorted, merged ranges.
  char_set_normalise(set);
  return set;
}

regex* compile(std::string_view pattern, bool forwards, uint16_t& error,
               const regex_options& options) {
  regex_parse_result parsed = regex_parse(pattern, {options.characters, options.ignore_case});
  if (parsed.error) return compile_failure(parsed.error, error);
  auto re = std::make_unique<regex>();
  re->characters = options.characters;
  re->ignore_case = options.ignore_case;
  re->non_word = non_word_characters(options);
  re->groups = parsed.groups;
  re->anchored_at_start = parsed.anchored_at_start;
  re->anchored_at_end = parsed.anchored_at_end;
  re->forwards = forwards;
  // The tree moves into the regex before the steps below, which read it from there; the
  // automaton's transitions also point to sets in it.
  re->tree = std::move(parsed.tree);
  re->min_length = regex_tree_min_length(re->tree.get());
  regex_find_required_text(*re);
  // An empty tree gets no automaton. One that exceeds the state or transition limit is reported as
  // out of memory, and the unique_ptr frees the partial regex.
  if (re->tree && !build_automaton(*re)) return compile_failure(out_of_memory, error);
  // Ownership passes to the caller, who gives it back through regex_free.
  return re.release();
}

} // namespace

regex* regex_compile(std::string_view pattern, bool forwards, uint16_t& error,
                     const regex_options& options) {
  try {
    return compile(pattern, forwards, error, options);
  } catch (const std::bad_alloc&) {
    return compile_failure(out_of_memory, error);
  }
}

uint16_t regex_min_length(const regex* re) {
  return re->min_length;
}

void regex_free(regex* re) {
  delete re;
}
