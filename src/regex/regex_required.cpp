// The bytes every match holds: worked out from the parse tree, so that a
// text without them is passed over with one memmem instead of a match tried
// at each of its characters.
#include <string.h>

#include <string>

#include "base/utf8.h"
#include "regex/regex_record.h"

namespace {

// What the tree says of the texts a sub-expression matches: all of them are
// `whole` (exact), or each begins with `prefix`, ends with `suffix` and holds
// `inner` somewhere.
struct known_text {
  bool exact = false;
  std::string whole, prefix, suffix, inner;

  const std::string& starts() const { return exact ? whole : prefix; }
  const std::string& ends() const { return exact ? whole : suffix; }
  const std::string& holds() const { return exact ? whole : inner; }
};

known_text exactly(std::string text) {
  known_text k;
  k.exact = true;
  k.whole = std::move(text);
  return k;
}

const std::string& longer(const std::string& a, const std::string& b) {
  return b.size() > a.size() ? b : a;
}

std::string literal_bytes(const regex& re, char32_t code) {
  std::string out;
  if (!re.characters || code >= regex_stray_code)
    out += char(re.characters ? code - regex_stray_code : code);
  else
    append_utf8(out, code);
  return out;
}

known_text followed_by(const known_text& a, const known_text& b) {
  if (a.exact && b.exact) return exactly(a.whole + b.whole);
  known_text k;
  k.prefix = a.exact ? a.whole + b.prefix : a.prefix;
  k.suffix = b.exact ? a.suffix + b.whole : b.suffix;
  k.inner = longer(longer(a.holds(), b.holds()), a.ends() + b.starts());
  k.inner = longer(k.inner, longer(k.prefix, k.suffix));
  return k;
}

known_text known_of(const regex& re, const regex_node* n) {
  if (!n) return exactly("");
  switch (n->kind) {
  case regex_node_literal: return exactly(literal_bytes(re, n->character));
  case regex_node_empty:
  case regex_node_word_start:
  case regex_node_word_end: return exactly(""); // they take no characters
  case regex_node_group: return known_of(re, n->first.get());
  case regex_node_concatenation:
    return followed_by(known_of(re, n->first.get()), known_of(re, n->second.get()));
  case regex_node_one_or_more: {
    const known_text once = known_of(re, n->first.get());
    known_text k;
    k.prefix = once.starts();
    k.suffix = once.ends();
    k.inner = once.holds();
    return k;
  }
  default: return {}; // optional, repeated, alternatives, classes: nothing known
  }
}

} // namespace

void regex_find_required_text(regex& re) {
  re.required_text.clear();
  // Folded case matches other bytes than the pattern's (the Kelvin sign is a k).
  if (!re.tree || re.ignore_case) return;
  re.required_text = known_of(re, re.tree.get()).holds();
}

bool regex_may_match_within(const regex* re, std::string_view text) {
  const std::string& needed = re->required_text;
  if (needed.empty()) return true;
  // Shorter text cannot hold it; this also keeps an empty line's null view
  // away from memmem.
  if (text.size() < needed.size()) return false;
  return memmem(text.data(), text.size(), needed.data(), needed.size()) != nullptr;
}
