// Building the automata: a fragment per tree node with empty transitions,
// then the matching automaton in which every live state carries the
// consuming transitions and word edges of all states it reaches through
// empty ones.
#include "regex/regex_automaton.h"

namespace {

// The label is compared only for the kinds that carry one, and next is ignored because it is
// merely a list position. Sets are compared by address, so two equal sets held in different
// objects count as different transitions.
bool same_transition(const regex_transition& a, const regex_transition& b) {
  if (a.kind != b.kind || a.target != b.target) return false;
  if (a.kind == regex_transition_char) return a.character == b.character;
  if (a.kind == regex_transition_set) return a.set == b.set;
  return true;
}

regex_transition empty_to(uint16_t target) {
  regex_transition t;
  t.kind = regex_transition_empty;
  t.target = target;
  return t;
}

bool add_empty(regex_automaton& a, uint16_t source, uint16_t target) {
  return regex_add_transition(a, source, empty_to(target));
}

std::optional<regex_fragment> build(regex_automaton& a, const regex_node& node, bool forwards);

// One state serves as start and end, so the fragment is passed without taking anything.
std::optional<regex_fragment> build_empty(regex_automaton& a) {
  const auto s = regex_new_state(a);
  if (!s) return std::nullopt;
  return regex_fragment{*s, *s};
}

// Read backwards, the start of a word is where a word ends in reading order.
regex_transition_kind word_edge_kind(const regex_node& node, bool forwards) {
  // The comparison swaps the kinds when reading backwards: a word-end node with forwards false
  // gives false == false, hence a word-start transition.
  const bool start = (node.kind == regex_node_word_start) == forwards;
  return start ? regex_transition_word_start : regex_transition_word_end;
}

// literal, class, any: two new states joined by one consuming transition.
std::optional<regex_fragment> build_atom(regex_automaton& a, const regex_node& node,
                                         bool forwards) {
  const auto s = regex_new_state(a);
  // The second state is asked for only when the first exists, so testing e alone covers both
  // failures. The other builders use the same pattern.
  const auto e = s ? regex_new_state(a) : std::nullopt;
  if (!e) return std::nullopt;
  regex_transition t;
  t.target = *e;
  if (node.kind == regex_node_literal) {
    t.kind = regex_transition_char;
    t.character = node.character;
  } else if (node.kind == regex_node_class) {
    t.kind = regex_transition_set;
    // Only a bare pointer is stored, so the set must stay alive as long as the automaton is used.
    t.set = node.set.get();
  } else if (node.kind == regex_node_word_start || node.kind == regex_node_word_end) {
    t.kind = word_edge_kind(node, forwards);
    a.has_word_edges = true;
  } else {
    t.kind = regex_transition_any;
  }
  if (!regex_add_transition(a, *s, t)) return std::nullopt;
  return regex_fragment{*s, *e};
}

// The bypass from s to e is laid around the operand through new states, leaving the operand's own
// states and loops as they were.
std::optional<regex_fragment> build_optional(regex_automaton& a, regex_fragment x) {
  const auto s = regex_new_state(a);
  const auto e = s ? regex_new_state(a) : std::nullopt;
  if (!e) return std::nullopt;
  if (!add_empty(a, *s, *e) || !add_empty(a, *s, x.start) || !add_empty(a, x.end, *e))
    return std::nullopt;
  return regex_fragment{*s, *e};
}

// The single new state is both start and end, which allows zero passes, and each pass returns to
// it. For "a*" the operand has states 0 and 1 with 'a' between them, s is 2, and the empty
// transitions are 2 to 0 and 1 to 2. An operand that can be empty makes an empty cycle here, which
// closure_of must survive.
std::optional<regex_fragment> build_zero_or_more(regex_automaton& a, regex_fragment x) {
  const auto s = regex_new_state(a);
  if (!s || !add_empty(a, *s, x.start) || !add_empty(a, x.end, *s)) return std::nullopt;
  return regex_fragment{*s, *s};
}

std::optional<regex_fragment> build_repetition(regex_automaton& a, const regex_node& node,
                                               bool forwards) {
  const auto x = build(a, *node.first, forwards);
  if (!x) return std::nullopt;
  switch (node.kind) {
  case regex_node_optional: return build_optional(a, *x);
  case regex_node_one_or_more:
    // The way back from end to start is all that is needed: keeping the operand's own start and
    // end forces at least one pass.
    if (!add_empty(a, x->end, x->start)) return std::nullopt;
    return x;
  default: return build_zero_or_more(a, *x);
  }
}

std::optional<regex_fragment> build_alternation(regex_automaton& a, const regex_node& node,
                                                bool forwards) {
  const auto x = build(a, *node.first, forwards);
  // y is empty if either operand failed, so one test below is enough.
  const auto y = x ? build(a, *node.second, forwards) : std::nullopt;
  if (!y) return std::nullopt;
  const auto s = regex_new_state(a);
  const auto e = s ? regex_new_state(a) : std::nullopt;
  if (!e) return std::nullopt;
  if (!add_empty(a, *s, x->start) || !add_empty(a, *s, y->start) || !add_empty(a, x->end, *e) ||
      !add_empty(a, y->end, *e))
    return std::nullopt;
  return regex_fragment{*s, *e};
}

// Backwards, the right operand comes first so the automaton reads the
// reversed strings.
std::optional<regex_fragment> build_concatenation(regex_automaton& a, const regex_node& node,
                                                  bool forwards) {
  const regex_node& earlier = forwards ? *node.first : *node.second;
  const regex_node& later = forwards ? *node.second : *node.first;
  const auto x = build(a, earlier, forwards);
  const auto y = x ? build(a, later, forwards) : std::nullopt;
  // Forwards, "ab" gives 'a' from 0 to 1, 'b' from 2 to 3 and an empty transition from 1 to 2,
  // with the fragment running from 0 to 3. Backwards 'b' is built first and gets states 0 and 1.
  if (!y || !add_empty(a, x->end, y->start)) return std::nullopt;
  return regex_fragment{x->start, y->end};
}

std::optional<regex_fragment> build(regex_automaton& a, const regex_node& node, bool forwards) {
  switch (node.kind) {
  case regex_node_literal:
  case regex_node_class:
  case regex_node_any:
  case regex_node_word_start:
  case regex_node_word_end: return build_atom(a, node, forwards);
  // A group adds no states, so the automaton holds no trace of where groups begin or end.
  case regex_node_group: return build(a, *node.first, forwards);
  case regex_node_empty: return build_empty(a);
  case regex_node_optional:
  case regex_node_one_or_more:
  case regex_node_zero_or_more: return build_repetition(a, node, forwards);
  case regex_node_alternation: return build_alternation(a, node, forwards);
  case regex_node_concatenation: return build_concatenation(a, node, forwards);
  }
  return std::nullopt;
}

// The states reached from one state over empty transitions alone, itself
// included, in depth-first order. Each state is entered once per walk, which
// also ends empty cycles.
struct empty_closure {
  // Both vectors are refilled by each closure_of call, so one object can serve many walks, but a
  // result must be used before the next walk with the same object.
  std::vector<uint16_t> states;
  std::vector<bool> seen;
};

// Depth first with a stack of its own, since chains of empty transitions are
// as long as the pattern.
const empty_closure& closure_of(const regex_automaton& a, uint16_t state, empty_closure& closure) {
  closure.states.clear();
  closure.seen.assign(a.state_count, false);
  std::vector<uint16_t> pending{state};
  while (!pending.empty()) {
    const uint16_t s = pending.back();
    pending.pop_back();
    // A state can be pushed by several sources before it is first popped, so the check on pushing
    // is not enough by itself.
    if (closure.seen[s]) continue;
    closure.seen[s] = true;
    closure.states.push_back(s);
    std::vector<uint16_t> targets;
    for (int32_t i = a.heads[s]; i >= 0; i = a.transitions[i].next) {
      const regex_transition& t = a.transitions[i];
      if (t.kind == regex_transition_empty && !closure.seen[t.target]) targets.push_back(t.target);
    }
    // The list's first transition is walked first.
    pending.insert(pending.end(), targets.rbegin(), targets.rend());
  }
  return closure;
}

// A state accepts when the end can be reached from it without taking a character, a fact that
// would be lost once the empty transitions are gone. In "a*" state 1 reaches end state 2 and
// accepts, while state 0 does not. Word edges are not crossed here, since whether they hold
// depends on the text.
void mark_accepting(const regex_automaton& first, uint16_t end, regex_automaton& matching) {
  empty_closure c;
  for (uint16_t s = 0; s < first.state_count; ++s)
    if (closure_of(first, s, c).seen[end]) matching.flags[s] |= regex_flag_accepting;
}

// Without empty transitions, matching can stand only in the start state or in the target of a
// remaining transition, so just these are marked live. In "a*" they are 2, the start, and 1, the
// target of 'a'; state 0 was entered only through an empty transition and needs no list of its
// own.
void mark_live(regex_automaton& first, uint16_t start, regex_automaton& matching) {
  first.flags[start] |= regex_flag_live;
  for (std::size_t i = 0; i < first.transitions.size(); ++i) {
    const regex_transition& t = first.transitions[i];
    if (t.kind != regex_transition_empty) first.flags[t.target] |= regex_flag_live;
  }
  for (uint16_t s = 0; s < first.state_count; ++s)
    matching.flags[s] |= first.flags[s] & regex_flag_live;
}

// Copies the non-empty transitions of `from` to `to` in the matching automaton.
bool copy_consuming(const regex_automaton& first, uint16_t from, regex_automaton& matching,
                    uint16_t to) {
  for (int32_t i = first.heads[from]; i >= 0; i = first.transitions[i].next) {
    const regex_transition& t = first.transitions[i];
    // The next index of t belongs to the first automaton's table; regex_add_transition replaces it
    // when it links the copy into the other list.
    if (t.kind != regex_transition_empty && !regex_add_transition(matching, to, t)) return false;
  }
  return true;
}

} // namespace

std::optional<uint16_t> regex_new_state(regex_automaton& a) {
  // A state's number is its index in heads and flags, so the two must grow together with
  // state_count.
  if (a.state_count >= regex_max_states) return std::nullopt;
  a.heads.push_back(-1);
  a.flags.push_back(0);
  return a.state_count++;
}

bool regex_add_transition(regex_automaton& a, uint16_t source, const regex_transition& t) {
  // Duplicates are looked for before the size check, so adding a known transition succeeds even
  // when the table is full.
  for (int32_t i = a.heads[source]; i >= 0; i = a.transitions[i].next)
    if (same_transition(a.transitions[i], t)) return true;
  if (a.transitions.size() >= regex_max_transitions) return false;
  regex_transition stored = t;
  stored.next = a.heads[source];
  // The head is set to the index the push below will fill.
  a.heads[source] = static_cast<int32_t>(a.transitions.size());
  a.transitions.push_back(stored);
  return true;
}

std::optional<regex_fragment> regex_build_first_automaton(regex_automaton& a,
                                                          const regex_node& tree, bool forwards) {
  return build(a, tree, forwards);
}

bool regex_build_matching_automaton(regex_automaton& first, regex_fragment whole,
                                    regex_automaton& matching) {
  first.flags[whole.end] |= regex_flag_accepting;
  matching.state_count = first.state_count;
  matching.heads.assign(first.state_count, -1);
  matching.flags.assign(first.state_count, 0);
  matching.has_word_edges = first.has_word_edges;
  mark_accepting(first, whole.end, matching);
  mark_live(first, whole.start, matching);
  auto live = [&](uint16_t s) { return (matching.flags[s] & regex_flag_live) != 0; };
  // Own transitions go into the table before any inherited ones. The closure in the next loop
  // contains the state itself, and those repeats are dropped as duplicates.
  for (uint16_t s = 0; s < first.state_count; ++s)
    if (live(s) && !copy_consuming(first, s, matching, s)) return false;
  empty_closure c;
  for (uint16_t s = 0; s < first.state_count; ++s) {
    if (!live(s)) continue;
    // For "a*", the closure of state 1 is 1, 2, 0, so it inherits the 'a' from 0 to 1 and loops on
    // itself; start state 2 inherits the same transition. States that are not live keep their
    // numbers but have empty lists.
    for (const uint16_t reached : closure_of(first, s, c).states)
      if (!copy_consuming(first, reached, matching, s)) return false;
  }
  return true;
}

bool regex_transition_matches(const regex_transition& t, char32_t c) {
  switch (t.kind) {
  case regex_transition_char: return t.character == c;
  case regex_transition_any: return true;
  case regex_transition_set: return char_set_has(*t.set, c);
  // Empty transitions and word edges take no character, so they match none; word edges have to be
  // judged from the characters around the position.
  default: return false;
  }
}
