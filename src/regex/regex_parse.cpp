// Recursive-descent parser for extended regular expressions: one function per
// grammar level, each reading at the parser's position and leaving it after
// what it parsed. A failure sets the error code and returns null; callers
// stop at once and the unique pointers free the partial tree.
#include <algorithm>

#include "base/utf8.h"
#include "regex/regex_classes.h"
#include "regex/regex_tree.h"

namespace {

enum token_kind : uint8_t { token_end, token_character, token_special, token_word_start, token_word_end };

struct token {
  token_kind kind = token_end;
  char32_t character = 0;
  size_t length = 0;
};

struct regex_parser {
  std::string_view pattern; // without its anchors
  regex_parse_options options;
  size_t position = 0;
  uint16_t error = 0;
  int atoms = 0;
  int nesting = 0;
  uint16_t groups = 0;
  // Past regex_max_atoms the pattern is bound to fail with "out of memory",
  // but its syntax is still checked first; pairs then keep only their left
  // operand so the tree stays small whatever the pattern's length.
  bool over_capacity() const { return atoms > regex_max_atoms; }
};

constexpr std::string_view special_characters = "()*+.?[|";

// The code of the pattern's character at the position and its length in bytes.
token read_code(const regex_parser& p, size_t position) {
  const std::string_view s = p.pattern;
  const auto byte = static_cast<uint8_t>(s[position]);
  if (!p.options.characters || byte < 0x80) return {token_character, byte, 1};
  const text_character c = utf8_character_at(s, position);
  if (c.decoded) return {token_character, c.code, c.length};
  return {token_character, regex_stray_code + byte, 1};
}

char32_t folded(const regex_parser& p, char32_t code) {
  if (!p.options.ignore_case) return code;
  if (p.options.characters) return fold_case(code);
  return code >= 'A' && code <= 'Z' ? code + 32 : code;
}

token read_token(const regex_parser& p) {
  if (p.position >= p.pattern.size()) return {};
  const auto c = static_cast<uint8_t>(p.pattern[p.position]);
  if (c == '\\') {
    // A backslash at the very end ends the pattern.
    if (p.position + 1 >= p.pattern.size()) return {};
    const char next = p.pattern[p.position + 1];
    if (next == '<') return {token_word_start, 0, 2};
    if (next == '>') return {token_word_end, 0, 2};
    token escaped = read_code(p, p.position + 1);
    ++escaped.length;
    return escaped;
  }
  if (special_characters.find(static_cast<char>(c)) != std::string_view::npos)
    return {token_special, c, 1};
  return read_code(p, p.position);
}

bool at_special(const regex_parser& p, char c) {
  const token t = read_token(p);
  return t.kind == token_special && t.character == static_cast<uint8_t>(c);
}

regex_node_ptr fail(regex_parser& p, uint16_t code) {
  p.error = code;
  return nullptr;
}

regex_node_ptr make_node(regex_node_kind kind) {
  auto node = std::make_unique<regex_node>();
  node->kind = kind;
  return node;
}

regex_node_ptr make_atom(regex_parser& p, regex_node_kind kind) {
  ++p.atoms;
  return make_node(kind);
}

regex_node_ptr make_repetition(regex_node_kind kind, regex_node_ptr operand) {
  if (operand->kind == regex_node_group && kind != regex_node_one_or_more)
    operand->optional_copy = true;
  auto node = make_node(kind);
  node->first = std::move(operand);
  return node;
}

regex_node_ptr make_pair(regex_node_kind kind, regex_node_ptr left, regex_node_ptr right) {
  auto node = make_node(kind);
  node->first = std::move(left);
  node->second = std::move(right);
  return node;
}

regex_node_ptr make_pair(const regex_parser& p, regex_node_kind kind, regex_node_ptr left,
                         regex_node_ptr right) {
  if (p.over_capacity()) return left;
  return make_pair(kind, std::move(left), std::move(right));
}

regex_node_ptr parse_alternation(regex_parser& p);

// Reads one class element's character (a backslash takes the next one
// literally); false when the pattern ends first.
bool read_class_character(regex_parser& p, char32_t& character) {
  const std::string_view s = p.pattern;
  if (p.position >= s.size()) return false;
  if (s[p.position] == '\\') {
    if (p.position + 1 >= s.size()) return false;
    ++p.position;
  }
  const token t = read_code(p, p.position);
  character = t.character;
  p.position += t.length;
  return true;
}

// After "-": a range from the character after the previous element's last one
// up to the given end. An unescaped "-" as the end adds nothing but still
// becomes the last character, as any range end does.
uint16_t parse_class_range(regex_parser& p, char_set& set, char32_t& previous) {
  const std::string_view s = p.pattern;
  if (p.position >= s.size() || s[p.position] == ']') return 6;
  const bool dash_end = s[p.position] == '-';
  char32_t last = 0;
  if (!read_class_character(p, last)) return 6;
  if (!dash_end) char_set_add_range(set, previous + 1, last);
  previous = last;
  return 0;
}

// "[:name:]" of a known class at the position: its characters are added and
// true returned. Anything else is left to be read as characters.
bool parse_named_class(regex_parser& p, char_set& set) {
  const std::string_view s = p.pattern.substr(p.position);
  if (!s.starts_with("[:")) return false;
  const size_t close = s.find(":]", 2);
  if (close == std::string_view::npos) return false;
  const char_set* named = regex_named_class(s.substr(2, close - 2), p.options.characters);
  if (!named) return false;
  set.ranges.insert(set.ranges.end(), named->ranges.begin(), named->ranges.end());
  p.position += close + 2;
  return true;
}

// The elements after "[" (and a negating "^") up to the closing "]".
uint16_t parse_class_elements(regex_parser& p, char_set& set) {
  const std::string_view s = p.pattern;
  if (p.position < s.size() && s[p.position] == ']') {
    ++p.position; // "[]" and "[^]": closed at once
    return 0;
  }
  bool have_previous = false;
  char32_t previous = 0;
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
    if (parse_named_class(p, set)) {
      have_previous = false; // a class is no range's start
      continue;
    }
    char32_t c = 0;
    if (!read_class_character(p, c)) return 7;
    char_set_add(set, c);
    previous = c;
    have_previous = true;
  }
}

// Ignoring case, a class also holds the folded form of each of its members.
void add_folded_forms(const regex_parser& p, char_set& set) {
  char_set_normalise(set);
  const char32_t cased_end = p.options.characters ? 0x20000 : 0x100;
  const std::vector<char_range> ranges = set.ranges;
  for (const char_range& r : ranges)
    for (char32_t code = r.first; code <= r.last && code < cased_end; ++code) {
      const char32_t to = folded(p, code);
      if (to != code) char_set_add(set, to);
    }
}

regex_node_ptr parse_class(regex_parser& p) {
  ++p.position; // "["
  auto node = make_atom(p, regex_node_class);
  auto set = std::make_shared<char_set>();
  const bool negated = p.position < p.pattern.size() && p.pattern[p.position] == '^';
  if (negated) ++p.position;
  if (const uint16_t error = parse_class_elements(p, *set)) return fail(p, error);
  if (p.options.ignore_case) add_folded_forms(p, *set);
  char_set_normalise(*set);
  if (negated) char_set_invert(*set, p.options.characters ? regex_code_end : 0x100);
  node->set = std::move(set);
  return node;
}

regex_node_ptr parse_group(regex_parser& p) {
  ++p.position; // "("
  if (++p.nesting > regex_max_nesting) return fail(p, 1);
  const uint16_t number = ++p.groups;
  auto inner = parse_alternation(p);
  --p.nesting;
  if (p.error) return nullptr;
  if (!at_special(p, ')')) return fail(p, 4);
  if (!inner) return fail(p, 3);
  ++p.position;
  auto group = make_node(regex_node_group);
  group->group = number;
  group->first = std::move(inner);
  return group;
}

regex_node_ptr parse_atom(regex_parser& p) {
  const token t = read_token(p);
  switch (t.kind) {
  case token_end: return nullptr;
  case token_character: {
    p.position += t.length;
    auto node = make_atom(p, regex_node_literal);
    node->character = folded(p, t.character);
    return node;
  }
  case token_word_start:
  case token_word_end:
    p.position += t.length;
    return make_atom(p, t.kind == token_word_start ? regex_node_word_start : regex_node_word_end);
  case token_special: break;
  }
  switch (t.character) {
  case '(': return parse_group(p);
  case '[': return parse_class(p);
  case '.': ++p.position; return make_atom(p, regex_node_any);
  default: return nullptr; // ) ? + * |: the empty expression, nothing consumed
  }
}

regex_node_kind repetition_kind(char32_t op) {
  switch (op) {
  case '?': return regex_node_optional;
  case '+': return regex_node_one_or_more;
  default: return regex_node_zero_or_more;
  }
}

struct interval {
  int least = 0;
  int most = -1; // -1: no limit
  size_t length = 0;
};

// A number of at most three digits at the position; -1 when there is none.
int read_count(std::string_view s, size_t& position) {
  int value = -1;
  while (position < s.size() && s[position] >= '0' && s[position] <= '9') {
    value = std::min((value < 0 ? 0 : value) * 10 + (s[position] - '0'), 100000);
    ++position;
  }
  return value;
}

// "{m}", "{m,}" or "{m,n}" with m <= n at the position; length 0 for anything
// else, which stays literal text.
interval read_interval(const regex_parser& p) {
  const std::string_view s = p.pattern;
  if (p.position >= s.size() || s[p.position] != '{') return {};
  size_t at = p.position + 1;
  interval result;
  result.least = read_count(s, at);
  if (result.least < 0 || at >= s.size()) return {};
  if (s[at] == ',') {
    ++at;
    result.most = read_count(s, at);
  } else {
    result.most = result.least;
  }
  if (at >= s.size() || s[at] != '}') return {};
  if (result.most >= 0 && result.most < result.least) return {};
  result.length = at + 1 - p.position;
  return result;
}

int atoms_in(const regex_node* node) {
  if (!node) return 0;
  switch (node->kind) {
  case regex_node_literal:
  case regex_node_class:
  case regex_node_any:
  case regex_node_word_start:
  case regex_node_word_end: return 1;
  default: return atoms_in(node->first.get()) + atoms_in(node->second.get());
  }
}

regex_node_ptr copy_for_optional_part(const regex_node& node) {
  auto copy = regex_copy_tree(node);
  if (copy->kind == regex_node_group) copy->optional_copy = true;
  return copy;
}

// x{m,n}: m copies of x, then n - m nested optional ones, ((x? x)? x)?; with
// no upper limit the last part is x*.
regex_node_ptr expand_interval(regex_parser& p, regex_node_ptr atom, const interval& range) {
  if (range.least > regex_max_repeat || range.most > regex_max_repeat) return fail(p, 1);
  const int copies = range.least + (range.most < 0 ? 1 : range.most - range.least);
  p.atoms += atoms_in(atom.get()) * (copies - 1);
  if (p.over_capacity()) return fail(p, 1);
  if (range.most == 0) return make_node(regex_node_empty);
  regex_node_ptr mandatory;
  for (int i = 0; i < range.least; ++i) {
    auto copy = regex_copy_tree(*atom);
    mandatory = mandatory ? make_pair(regex_node_concatenation, std::move(mandatory), std::move(copy))
                          : std::move(copy);
  }
  if (range.least == range.most) return mandatory;
  regex_node_ptr optional_part;
  if (range.most < 0) {
    optional_part = make_repetition(regex_node_zero_or_more, copy_for_optional_part(*atom));
  } else {
    for (int i = range.least; i < range.most; ++i) {
      auto copy = copy_for_optional_part(*atom);
      auto body = optional_part ? make_pair(regex_node_concatenation, std::move(optional_part),
                                            std::move(copy))
                                : std::move(copy);
      optional_part = make_repetition(regex_node_optional, std::move(body));
    }
  }
  if (!mandatory) return optional_part;
  return make_pair(regex_node_concatenation, std::move(mandatory), std::move(optional_part));
}

// Gathers the repetition operators after an atom: a run of "*", "+" and "?"
// makes one node (the same operator repeated counts once, any mix of two is
// "*"); an interval repeats what stands before it.
regex_node_ptr parse_repetition(regex_parser& p) {
  auto atom = parse_atom(p);
  if (!atom) return atom;
  char32_t op = 0;
  bool mixed = false;
  const auto close_run = [&] {
    if (op != 0)
      atom = make_repetition(mixed ? regex_node_zero_or_more : repetition_kind(op), std::move(atom));
    op = 0;
    mixed = false;
  };
  while (true) {
    const token t = read_token(p);
    if (t.kind == token_special && (t.character == '*' || t.character == '+' || t.character == '?')) {
      if (op != 0 && op != t.character) mixed = true;
      op = t.character;
      ++p.position;
      continue;
    }
    const interval range = read_interval(p);
    if (range.length == 0) break;
    close_run();
    p.position += range.length;
    atom = expand_interval(p, std::move(atom), range);
    if (!atom) return nullptr;
  }
  close_run();
  return atom;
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

regex_parse_result regex_parse(std::string_view pattern, const regex_parse_options& options) {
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
  p.options = options;
  auto tree = parse_alternation(p);
  if (!p.error) {
    const token t = read_token(p);
    if (t.kind != token_end) p.error = stray_token_error(t);
  }
  if (!p.error && p.over_capacity()) p.error = 1;
  result.error = p.error;
  result.groups = p.groups;
  if (!p.error) result.tree = std::move(tree);
  return result;
}

regex_node_ptr regex_copy_tree(const regex_node& node) {
  auto copy = std::make_unique<regex_node>();
  copy->kind = node.kind;
  copy->character = node.character;
  copy->set = node.set;
  copy->group = node.group;
  copy->optional_copy = node.optional_copy;
  if (node.first) copy->first = regex_copy_tree(*node.first);
  if (node.second) copy->second = regex_copy_tree(*node.second);
  return copy;
}

uint16_t regex_tree_min_length(const regex_node* tree) {
  if (!tree) return 0;
  switch (tree->kind) {
  case regex_node_literal:
  case regex_node_class:
  case regex_node_any: return 1;
  case regex_node_optional:
  case regex_node_zero_or_more:
  case regex_node_empty:
  case regex_node_word_start:
  case regex_node_word_end: return 0;
  case regex_node_one_or_more:
  case regex_node_group: return regex_tree_min_length(tree->first.get());
  case regex_node_alternation:
    return std::min(regex_tree_min_length(tree->first.get()),
                    regex_tree_min_length(tree->second.get()));
  case regex_node_concatenation:
    return static_cast<uint16_t>(std::min(
        0xFFFF, regex_tree_min_length(tree->first.get()) + regex_tree_min_length(tree->second.get())));
  }
  return 0;
}
