// Recursive-descent parser for extended regular expressions: one function per
// grammar level, each reading at the parser's position and leaving it after
// what it parsed. A failure sets the error code and returns null; callers
// stop at once and the unique pointers free the partial tree.
#include <algorithm>

#include "regex/regex_tree.h"

namespace {

enum token_kind : uint8_t { token_end, token_character, token_special };

struct token {
  token_kind kind = token_end;
  uint8_t character = 0;
  size_t length = 0;
};

struct regex_parser {
  std::string_view pattern; // without its anchors
  size_t position = 0;
  uint16_t error = 0;
  int atoms = 0;
  int nesting = 0;
  // Past regex_max_atoms the pattern is bound to fail with "out of memory",
  // but its syntax is still checked first; pairs then keep only their left
  // operand so the tree stays small whatever the pattern's length.
  bool over_capacity() const { return atoms > regex_max_atoms; }
};

constexpr std::string_view special_characters = "()*+.?[|";

token read_token(const regex_parser& p) {
  if (p.position >= p.pattern.size()) return {};
  const auto c = static_cast<uint8_t>(p.pattern[p.position]);
  if (c == '\\') {
    // A backslash at the very end ends the pattern.
    if (p.position + 1 >= p.pattern.size()) return {};
    return {token_character, static_cast<uint8_t>(p.pattern[p.position + 1]), 2};
  }
  if (special_characters.find(static_cast<char>(c)) != std::string_view::npos)
    return {token_special, c, 1};
  return {token_character, c, 1};
}

bool at_special(const regex_parser& p, char c) {
  const token t = read_token(p);
  return t.kind == token_special && t.character == static_cast<uint8_t>(c);
}

regex_node_ptr fail(regex_parser& p, uint16_t code) {
  p.error = code;
  return nullptr;
}

regex_node_ptr make_atom(regex_parser& p, regex_node_kind kind) {
  ++p.atoms;
  auto node = std::make_unique<regex_node>();
  node->kind = kind;
  return node;
}

regex_node_ptr make_repetition(regex_node_kind kind, regex_node_ptr operand) {
  auto node = std::make_unique<regex_node>();
  node->kind = kind;
  node->first = std::move(operand);
  return node;
}

regex_node_ptr make_pair(const regex_parser& p, regex_node_kind kind, regex_node_ptr left,
                         regex_node_ptr right) {
  if (p.over_capacity()) return left;
  auto node = std::make_unique<regex_node>();
  node->kind = kind;
  node->first = std::move(left);
  node->second = std::move(right);
  return node;
}

regex_node_ptr parse_alternation(regex_parser& p);

// Reads one class element's character (a backslash takes the next one
// literally); false when the pattern ends first.
bool read_class_character(regex_parser& p, uint8_t& character) {
  const std::string_view s = p.pattern;
  if (p.position >= s.size()) return false;
  if (s[p.position] == '\\') {
    if (p.position + 1 >= s.size()) return false;
    character = static_cast<uint8_t>(s[p.position + 1]);
    p.position += 2;
    return true;
  }
  character = static_cast<uint8_t>(s[p.position]);
  ++p.position;
  return true;
}

// After "-": a range from the character after the previous element's last one
// up to the given end. An unescaped "-" as the end adds nothing but still
// becomes the last character, as any range end does.
uint16_t parse_class_range(regex_parser& p, char_set& set, uint8_t& previous) {
  const std::string_view s = p.pattern;
  if (p.position >= s.size() || s[p.position] == ']') return 6;
  const bool dash_end = s[p.position] == '-';
  uint8_t last = 0;
  if (!read_class_character(p, last)) return 6;
  if (!dash_end) char_set_add_range(set, previous + 1, last);
  previous = last;
  return 0;
}

// The elements after "[" (and a negating "^") up to the closing "]".
uint16_t parse_class_elements(regex_parser& p, char_set& set) {
  const std::string_view s = p.pattern;
  if (p.position < s.size() && s[p.position] == ']') {
    ++p.position; // "[]" and "[^]": closed at once
    return 0;
  }
  bool have_previous = false;
  uint8_t previous = 0;
  while (true) {
    if (p.position >= s.size()) return 7;
    if (s[p.position] == ']') {
      ++p.position;
      return 0;
    }
    if (s[p.position] == '-') {
      ++p.position;
      if (!have_previous) return 5;
      if (const uint16_t error = parse_class_range(p, set, previous)) return error;
      continue;
    }
    uint8_t c = 0;
    if (!read_class_character(p, c)) return 7;
    char_set_add(set, c);
    previous = c;
    have_previous = true;
  }
}

regex_node_ptr parse_class(regex_parser& p) {
  ++p.position; // "["
  auto node = make_atom(p, regex_node_class);
  node->set = std::make_unique<char_set>();
  const bool negated = p.position < p.pattern.size() && p.pattern[p.position] == '^';
  if (negated) ++p.position;
  if (const uint16_t error = parse_class_elements(p, *node->set)) return fail(p, error);
  if (negated) char_set_invert(*node->set);
  return node;
}

regex_node_ptr parse_group(regex_parser& p) {
  ++p.position; // "("
  if (++p.nesting > regex_max_nesting) return fail(p, 1);
  auto inner = parse_alternation(p);
  --p.nesting;
  if (p.error) return nullptr;
  if (!at_special(p, ')')) return fail(p, 4);
  if (!inner) return fail(p, 3);
  ++p.position;
  return inner; // a group is its alternation's node itself
}

regex_node_ptr parse_atom(regex_parser& p) {
  const token t = read_token(p);
  if (t.kind == token_end) return nullptr;
  if (t.kind == token_character) {
    p.position += t.length;
    auto node = make_atom(p, regex_node_literal);
    node->character = t.character;
    return node;
  }
  switch (t.character) {
  case '(': return parse_group(p);
  case '[': return parse_class(p);
  case '.': ++p.position; return make_atom(p, regex_node_any);
  default: return nullptr; // ) ? + * |: the empty expression, nothing consumed
  }
}

regex_node_kind repetition_kind(uint8_t op) {
  switch (op) {
  case '?': return regex_node_optional;
  case '+': return regex_node_one_or_more;
  default: return regex_node_zero_or_more;
  }
}

// Gathers the run of repetition operators after an atom into one node: the
// same operator repeated counts once, any mix of two is "*".
regex_node_ptr parse_repetition(regex_parser& p) {
  auto atom = parse_atom(p);
  if (!atom) return atom;
  uint8_t op = 0;
  bool mixed = false;
  while (true) {
    const token t = read_token(p);
    if (t.kind != token_special || (t.character != '*' && t.character != '+' && t.character != '?'))
      break;
    if (op != 0 && op != t.character) mixed = true;
    op = t.character;
    ++p.position;
  }
  if (op == 0) return atom;
  return make_repetition(mixed ? regex_node_zero_or_more : repetition_kind(op), std::move(atom));
}

regex_node_ptr parse_concatenation(regex_parser& p) {
  auto left = parse_repetition(p);
  if (!left) return left;
  while (true) {
    auto right = parse_repetition(p);
    if (p.error) return nullptr;
    if (!right) return left;
    left = make_pair(p, regex_node_concatenation, std::move(left), std::move(right));
  }
}

regex_node_ptr parse_alternation(regex_parser& p) {
  auto left = parse_concatenation(p);
  if (!left) return left;
  while (at_special(p, '|')) {
    ++p.position;
    auto right = parse_concatenation(p);
    if (p.error) return nullptr;
    if (!right) return fail(p, 2);
    left = make_pair(p, regex_node_alternation, std::move(left), std::move(right));
  }
  return left;
}

// The error for a token the top level cannot start with.
uint16_t stray_token_error(const token& t) {
  switch (t.character) {
  case ')': return 8;
  case '?': return 9;
  case '+': return 10;
  case '*': return 11;
  default: return 12; // "|"
  }
}

// True when the last character is a "$" that no backslash escapes.
bool ends_with_anchor(std::string_view body) {
  size_t i = 0;
  while (i + 1 < body.size()) i += body[i] == '\\' ? 2 : 1;
  return i + 1 == body.size() && body[i] == '$';
}

} // namespace

regex_parse_result regex_parse(std::string_view pattern) {
  regex_parse_result result;
  if (!pattern.empty() && pattern.front() == '^') {
    result.anchored_at_start = true;
    pattern.remove_prefix(1);
  }
  if (ends_with_anchor(pattern)) {
    result.anchored_at_end = true;
    pattern.remove_suffix(1);
  }
  regex_parser p;
  p.pattern = pattern;
  auto tree = parse_alternation(p);
  if (!p.error) {
    const token t = read_token(p);
    if (t.kind != token_end) p.error = stray_token_error(t);
  }
  if (!p.error && p.over_capacity()) p.error = 1;
  result.error = p.error;
  if (!p.error) result.tree = std::move(tree);
  return result;
}

uint16_t regex_tree_min_length(const regex_node* tree) {
  if (!tree) return 0;
  switch (tree->kind) {
  case regex_node_literal:
  case regex_node_class:
  case regex_node_any: return 1;
  case regex_node_optional:
  case regex_node_zero_or_more: return 0;
  case regex_node_one_or_more: return regex_tree_min_length(tree->first.get());
  case regex_node_alternation:
    return std::min(regex_tree_min_length(tree->first.get()),
                    regex_tree_min_length(tree->second.get()));
  case regex_node_concatenation:
    return static_cast<uint16_t>(regex_tree_min_length(tree->first.get()) +
                                 regex_tree_min_length(tree->second.get()));
  }
  return 0;
}
