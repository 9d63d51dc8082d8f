// The groups of a match. The leftmost-longest match is already known; what
// each group took is the one path through the pattern that the POSIX rules
// choose, as the C library's regexec chooses it: of the paths that end at the
// match's end, the one that prefers at every fork the repetition's operand to
// leaving it and the left alternative to the right. A path that comes back
// to a fork it passed at the same position without reading anything takes
// the other way; an empty pass of an optional group does not replace what an
// earlier pass of it took.
#include <vector>

#include "regex/regex_record.h"

namespace {

enum instruction_kind : uint8_t {
  instruction_consume,    // one character matching `atom`
  instruction_fork,       // `next` first, else `other`
  instruction_open,       // the group starts here
  instruction_close,      // the group ends here
  instruction_word_start, // takes nothing; holds where a word starts
  instruction_word_end,
  instruction_match,
};

struct instruction {
  instruction_kind kind = instruction_match;
  const regex_node* atom = nullptr;
  int32_t next = -1;
  int32_t other = -1;
  uint16_t group = 0;
  bool optional = false; // close: the group is an optional repetition's operand
};

struct program {
  std::vector<instruction> code;
  // A group that is all of an enclosing group reports what that one took.
  std::vector<uint16_t> same_as;

  int32_t emit(const instruction& i) {
    code.push_back(i);
    return int32_t(code.size() - 1);
  }
};

// Emits the node with `next` as what follows it; returns its entry. The
// repetition x+ runs as x x*, its second copy an optional one.
int32_t build(program& p, const regex_node& node, int32_t next, bool optional_copy = false) {
  switch (node.kind) {
  case regex_node_literal:
  case regex_node_class:
  case regex_node_any: return p.emit({instruction_consume, &node, next});
  case regex_node_word_start: return p.emit({instruction_word_start, nullptr, next});
  case regex_node_word_end: return p.emit({instruction_word_end, nullptr, next});
  case regex_node_empty: return next;
  case regex_node_concatenation: return build(p, *node.first, build(p, *node.second, next));
  case regex_node_alternation: {
    const int32_t left = build(p, *node.first, next);
    const int32_t right = build(p, *node.second, next);
    return p.emit({instruction_fork, nullptr, left, right});
  }
  case regex_node_optional:
    return p.emit({instruction_fork, nullptr, build(p, *node.first, next), next});
  case regex_node_zero_or_more: {
    const int32_t fork = p.emit({instruction_fork, nullptr, -1, next});
    p.code[size_t(fork)].next = build(p, *node.first, fork);
    return fork;
  }
  case regex_node_one_or_more: {
    const int32_t fork = p.emit({instruction_fork, nullptr, -1, next});
    p.code[size_t(fork)].next = build(p, *node.first, fork, true);
    return build(p, *node.first, fork);
  }
  case regex_node_group: {
    const regex_node* contents = node.first.get();
    while (contents->kind == regex_node_group) {
      p.same_as[contents->group] = node.group;
      contents = contents->first.get();
    }
    instruction close{instruction_close, nullptr, next};
    close.group = node.group;
    close.optional = node.optional_copy || optional_copy;
    const int32_t body = build(p, *contents, p.emit(close));
    instruction open{instruction_open, nullptr, body};
    open.group = node.group;
    return p.emit(open);
  }
  }
  return next;
}

bool consumes(const instruction& i, char32_t code) {
  switch (i.atom->kind) {
  case regex_node_literal: return i.atom->character == code;
  case regex_node_class: return char_set_has(*i.atom->set, code);
  default: return true;
  }
}

class group_finder {
public:
  group_finder(const regex& re, std::string_view text, std::size_t start, std::size_t end)
      : re_(re), text_(text), end_(end) {
    p_.same_as.resize(size_t(re.groups) + 1);
    for (uint16_t g = 0; g <= re.groups; ++g) p_.same_as[g] = g;
    const int32_t match = p_.emit({instruction_match});
    entry_ = re.tree ? build(p_, *re.tree, match) : match;
    for (std::size_t at = start; at < end; at += regex_character_at(re, text, at).length)
      boundaries_.push_back(at);
    boundaries_.push_back(end);
  }

  // False when the match is too large to follow.
  bool find(regex_groups& out) {
    const std::size_t size = p_.code.size();
    if (size * boundaries_.size() > max_cells) return false;
    find_viable();
    walk();
    for (int g = 1; g < regex_group_count && g <= re_.groups; ++g)
      out.group[g] = groups_[p_.same_as[size_t(g)]];
    for (regex_group& g : out.group)
      if (g.start < 0 || g.end < 0) g = {};
    return true;
  }

private:
  static constexpr std::size_t max_cells = std::size_t(1) << 26;

  bool viable(int32_t node, std::size_t k) const {
    return viable_[k * p_.code.size() + size_t(node)];
  }

  bool word_before(std::size_t position) const {
    if (position == 0) return false;
    const std::size_t start = regex_previous_start(re_, text_, position);
    return regex_is_word_character(re_, regex_character_at(re_, text_, start).code);
  }
  bool word_at(std::size_t position) const {
    return position < text_.size() &&
           regex_is_word_character(re_, regex_character_at(re_, text_, position).code);
  }
  bool edge_holds(const instruction& i, std::size_t position) const {
    const bool before = word_before(position), after = word_at(position);
    return i.kind == instruction_word_start ? !before && after : before && !after;
  }

  // Which (instruction, position) pairs lead to the match's end: from the
  // last position back, the consuming ones first, then every one that
  // reaches a viable one without reading.
  void find_viable() {
    const std::size_t size = p_.code.size();
    std::vector<std::vector<int32_t>> leads_to(size);
    for (std::size_t i = 0; i < size; ++i) {
      const instruction& in = p_.code[i];
      if (in.kind == instruction_consume || in.kind == instruction_match) continue;
      leads_to[size_t(in.next)].push_back(int32_t(i));
      if (in.kind == instruction_fork) leads_to[size_t(in.other)].push_back(int32_t(i));
    }
    viable_.assign(size * boundaries_.size(), false);
    std::vector<int32_t> pending;
    for (std::size_t k = boundaries_.size(); k-- > 0;) {
      const std::size_t position = boundaries_[k];
      const auto row = viable_.begin() + std::ptrdiff_t(k * size);
      pending.clear();
      for (std::size_t i = 0; i < size; ++i) {
        const instruction& in = p_.code[i];
        bool on = false;
        if (in.kind == instruction_match) on = position == end_;
        if (in.kind == instruction_consume && k + 1 < boundaries_.size())
          on = viable(in.next, k + 1) && consumes(in, regex_character_at(re_, text_, position).code);
        if (on) {
          row[std::ptrdiff_t(i)] = true;
          pending.push_back(int32_t(i));
        }
      }
      while (!pending.empty()) {
        const int32_t reached = pending.back();
        pending.pop_back();
        for (const int32_t from : leads_to[size_t(reached)]) {
          const instruction& in = p_.code[size_t(from)];
          if (row[from]) continue;
          if ((in.kind == instruction_word_start || in.kind == instruction_word_end) &&
              !edge_holds(in, position))
            continue;
          row[from] = true;
          pending.push_back(from);
        }
      }
    }
  }

  void record(const instruction& in, std::size_t position) {
    regex_group& g = groups_[in.group];
    if (in.kind == instruction_open) {
      g = {int64_t(position), -1};
      return;
    }
    if (g.start < int64_t(position)) {
      g.end = int64_t(position);
      kept_ = groups_; // a non-empty pass: what optional passes fall back to
    } else if (in.optional && kept_[in.group].start >= 0) {
      groups_ = kept_; // an empty pass of an optional group undoes itself
    } else {
      g.end = int64_t(position);
    }
  }

  void walk() {
    const std::size_t size = p_.code.size();
    groups_.assign(size_t(re_.groups) + 1, regex_group{});
    kept_ = groups_;
    std::vector<bool> passed(size, false); // forks passed since the last character
    std::vector<int32_t> passed_list;
    std::size_t k = 0;
    int32_t at = entry_;
    for (std::size_t steps = 0; steps <= size * boundaries_.size() * 2; ++steps) {
      const instruction& in = p_.code[size_t(at)];
      const std::size_t position = boundaries_[k];
      if (in.kind == instruction_match) return;
      if (in.kind == instruction_consume) {
        ++k;
        for (const int32_t i : passed_list) passed[size_t(i)] = false;
        passed_list.clear();
        at = in.next;
        continue;
      }
      if (in.kind == instruction_open || in.kind == instruction_close) record(in, position);
      passed[size_t(at)] = true;
      passed_list.push_back(at);
      at = in.kind == instruction_fork ? choose(in, k, passed) : in.next;
    }
  }

  int32_t choose(const instruction& fork, std::size_t k, const std::vector<bool>& passed) const {
    const bool first = viable(fork.next, k), second = viable(fork.other, k);
    if (first && second && passed[size_t(fork.next)]) return fork.other;
    return first ? fork.next : fork.other;
  }

  const regex& re_;
  std::string_view text_;
  std::size_t end_;
  program p_;
  int32_t entry_ = 0;
  std::vector<std::size_t> boundaries_;
  std::vector<bool> viable_;
  std::vector<regex_group> groups_, kept_;
};

} // namespace

regex_groups regex_match_groups(const regex* re, std::string_view text, std::size_t start,
                                std::size_t end) {
  regex_groups out;
  out.group[0] = {int64_t(start), int64_t(end)};
  if (re->groups == 0 || end < start || end > text.size()) return out;
  group_finder finder(*re, text, start, end);
  regex_groups found = out;
  if (finder.find(found)) out = found;
  out.group[0] = {int64_t(start), int64_t(end)};
  return out;
}
