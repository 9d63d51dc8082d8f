#include "text/fold_outline.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/text_scan.h"
#include "base/utf8.h"
#include "text/buffer.h"
#include "text/node.h"

namespace {

constexpr uint64_t smallest_fold = 4; // lines, head included
constexpr uint64_t title_columns = 60;
constexpr uint64_t tab_columns = 8;
constexpr uint64_t no_level_limit = std::numeric_limits<uint64_t>::max();

using node_index = decltype(fold::cursor_index);

bool all_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_white_space);
}

// Columns of the leading white space, a tab reaching the next multiple of 8.
uint64_t leading_columns(std::string_view text) {
  uint64_t column = 0;
  for (char c : text) {
    if (c == '\t')
      column += tab_columns - column % tab_columns;
    else if (is_white_space(c))
      ++column;
    else
      break;
  }
  return column;
}

// ---------------------------------------------------------------------------
// How the language writes comments and literals, judged from the reserved
// comment that wraps its marker lines ("/*...", "//...", "#...", "--...").

enum class quote_use : uint8_t { ordinary, character_literal, string };

struct lexical_rules {
  std::string line_comment;
  bool comment_at_word_start = false; // "#" of a shell: not inside ${#name} or $#
  std::string block_open, block_close;
  quote_use single_quote = quote_use::ordinary;
  bool backtick_strings = false;
};

lexical_rules rules_of(const language& lang) {
  std::string_view start = lang.comment_start, end = lang.comment_end;
  while (!start.empty() && (start.back() == '.' || is_white_space(start.back())))
    start.remove_suffix(1);
  while (!end.empty() && (end.front() == '.' || is_white_space(end.front()))) end.remove_prefix(1);
  lexical_rules rules;
  if (start == "/*" || start == "//") { // the C family knows both forms
    rules.line_comment = "//";
    rules.block_open = "/*";
    rules.block_close = "*/";
    rules.single_quote = quote_use::character_literal;
    rules.backtick_strings = true;
  } else if (start == "#") {
    rules.line_comment = "#";
    rules.comment_at_word_start = true;
    rules.single_quote = quote_use::string;
  } else if (!start.empty()) {
    if (end.empty()) {
      rules.line_comment = start;
    } else {
      rules.block_open = start;
      rules.block_close = end;
    }
    // Lisp quotes and the apostrophes of markup text open nothing.
    if (start != ";" && start != "<!--") rules.single_quote = quote_use::string;
  }
  return rules;
}

// Past the closing quote of a string opened at `at` (the line's end when it
// does not close); a backslash escapes the next character.
std::size_t string_end(std::string_view text, std::size_t at) {
  const char quote = text[at];
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\')
      ++i;
    else if (text[i] == quote)
      return i + 1;
  }
  return text.size();
}

// Past a character literal opened at `at` ('x', '\n', '\x7b'), or 0 when the
// quote opens none (a Rust lifetime, an apostrophe).
std::size_t character_literal_end(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  if (i >= text.size()) return 0;
  if (text[i] == '\\') {
    for (std::size_t j = i + 2; j < text.size() && j <= i + 12; ++j)
      if (text[j] == '\'') return j + 1;
    return 0;
  }
  i += character_length(text, i);
  return i < text.size() && text[i] == '\'' ? i + 1 : 0;
}

struct brace_event {
  uint64_t line;
  bool open;
};

struct lexed_line {
  uint64_t significant = 0; // characters outside comments that are not blank
  int64_t parentheses = 0;  // "(" less ")" among them
  char last = 0;            // the last of them
  int64_t last_open = -1;   // event of the line's last "{"
};

// Reads lines in order, carrying an unclosed block comment from one to the next.
class brace_lexer {
public:
  explicit brace_lexer(const language& lang) : rules_(rules_of(lang)) {}

  lexed_line read(std::string_view text, uint64_t line, std::vector<brace_event>& events) {
    lexed_line out;
    std::size_t at = 0;
    while (at < text.size()) {
      if (in_block_comment_) {
        const std::size_t close = text.find(rules_.block_close, at);
        if (close == std::string_view::npos) return out;
        at = close + rules_.block_close.size();
        in_block_comment_ = false;
        continue;
      }
      const char c = text[at];
      if (is_white_space(c)) {
        ++at;
        continue;
      }
      if (starts_line_comment(text, at)) return out;
      if (!rules_.block_open.empty() && text.substr(at).starts_with(rules_.block_open)) {
        in_block_comment_ = true;
        at += rules_.block_open.size();
        continue;
      }
      ++out.significant;
      out.last = c;
      if (c == '"' || (c == '`' && rules_.backtick_strings)) {
        at = string_end(text, at);
        continue;
      }
      if (c == '\'' && rules_.single_quote == quote_use::string) {
        at = string_end(text, at);
        continue;
      }
      if (c == '\'' && rules_.single_quote == quote_use::character_literal) {
        if (const std::size_t end = character_literal_end(text, at)) {
          at = end;
          continue;
        }
      }
      if (c == '{') {
        out.last_open = int64_t(events.size());
        events.push_back({line, true});
      } else if (c == '}') {
        events.push_back({line, false});
      } else if (c == '(') {
        ++out.parentheses;
      } else if (c == ')') {
        --out.parentheses;
      }
      ++at;
    }
    return out;
  }

private:
  bool starts_line_comment(std::string_view text, std::size_t at) const {
    if (rules_.line_comment.empty() || !text.substr(at).starts_with(rules_.line_comment))
      return false;
    return !rules_.comment_at_word_start || at == 0 || is_white_space(text[at - 1]);
  }

  lexical_rules rules_;
  bool in_block_comment_ = false;
};

// ---------------------------------------------------------------------------
// One list of nodes as the planner sees it.

struct outline_line {
  const node* n = nullptr;
  uint64_t indent = 0;
  bool blank = true;
  bool text = false;           // a text line
  bool code = false;           // holds more than blanks and comments: it may head a fold
  bool existing_fold = false;  // a fold node, whose own list is planned apart
  bool ends_in_open = false;   // its last significant character is "{"
  bool only_open = false;      // nothing significant but one "{"
  bool may_precede_open = false; // may head the "{" on the next line
  int64_t parentheses = 0;     // "(" less ")" outside literals and comments
  int64_t partner = -1;        // line of the "}" matching its last "{"
  uint64_t reach_low = 0;      // lowest and highest line a matched brace of
  uint64_t reach_high = 0;     // this line pairs with (the line itself if none)
};

// Smallest and largest reach over a range of lines, in logarithmic time.
class reach_extremes {
public:
  explicit reach_extremes(const std::vector<outline_line>& lines)
      : size_(lines.size()), low_(2 * size_), high_(2 * size_) {
    for (std::size_t i = 0; i < size_; ++i) {
      low_[size_ + i] = lines[i].reach_low;
      high_[size_ + i] = lines[i].reach_high;
    }
    for (std::size_t i = size_; i-- > 1;) {
      low_[i] = std::min(low_[2 * i], low_[2 * i + 1]);
      high_[i] = std::max(high_[2 * i], high_[2 * i + 1]);
    }
  }

  // Whether every matched brace of lines first..last pairs with one of them.
  bool closed(uint64_t first, uint64_t last) const {
    uint64_t low = first, high = last;
    for (std::size_t l = first + size_, r = last + 1 + size_; l < r; l /= 2, r /= 2) {
      if (l & 1) {
        low = std::min(low, low_[l]);
        high = std::max(high, high_[l++]);
      }
      if (r & 1) {
        low = std::min(low, low_[--r]);
        high = std::max(high, high_[r]);
      }
    }
    return low >= first && high <= last;
  }

private:
  std::size_t size_;
  std::vector<uint64_t> low_, high_;
};

// The indentation of each fold's first line that is not blank, looking into
// the folds it holds (none when it holds only blank lines). Every fold on the
// way down shares the answer, which is kept, so that each node is looked at
// once however deeply the folds nest.
class first_indentations {
public:
  std::optional<uint64_t> of(const fold& f) {
    if (const auto known = known_.find(&f); known != known_.end()) return known->second;
    std::vector<std::pair<const fold*, const node*>> open{{&f, f.first}}; // a fold and its next node
    while (!open.empty()) {
      auto& [holder, n] = open.back();
      if (n->is(node_kind::end_marker)) {
        known_[holder] = std::nullopt;
        open.pop_back();
        continue;
      }
      const node& at = *n;
      n = n->next;
      std::optional<uint64_t> found;
      if (const fold* inner = at.fold_record()) {
        const auto known = known_.find(inner);
        if (known == known_.end()) {
          open.emplace_back(inner, inner->first);
          continue;
        }
        found = known->second;
      } else if (const fold_heading* heading = at.heading()) {
        found = heading->indent;
      } else if (!all_blank(at.text())) {
        found = leading_columns(at.text());
      }
      if (!found) continue;
      for (const auto& [each, next] : open) known_[each] = found;
      return found;
    }
    return std::nullopt;
  }

private:
  std::unordered_map<const fold*, std::optional<uint64_t>> known_;
};

struct list_analysis {
  std::vector<outline_line> lines;
  // Per line: the next line that is not blank and not indented deeper, or
  // the list's end.
  std::vector<uint64_t> next_shallower;
  // Per position 0..n: the last line before it that is not blank, or -1.
  std::vector<int64_t> last_nonblank_before;
  std::optional<reach_extremes> reach;
};

void match_braces(std::vector<outline_line>& lines, const std::vector<brace_event>& events,
                  const std::vector<int64_t>& last_open_of_line) {
  std::vector<int64_t> partner(events.size(), -1);
  std::vector<uint64_t> open;
  for (uint64_t e = 0; e < events.size(); ++e) {
    if (events[e].open) {
      open.push_back(e);
      continue;
    }
    if (open.empty()) continue; // a "}" with no "{": it pairs with nothing
    const uint64_t o = open.back();
    open.pop_back();
    const uint64_t from = events[o].line, to = events[e].line;
    partner[o] = int64_t(to);
    lines[from].reach_high = std::max(lines[from].reach_high, to);
    lines[to].reach_low = std::min(lines[to].reach_low, from);
  }
  for (uint64_t i = 0; i < lines.size(); ++i)
    if (last_open_of_line[i] >= 0) lines[i].partner = partner[uint64_t(last_open_of_line[i])];
}

void find_indentation_runs(list_analysis& a) {
  const uint64_t count = uint64_t(a.lines.size());
  a.next_shallower.assign(count, count);
  std::vector<uint64_t> waiting; // lines not blank, later ones on top
  for (uint64_t i = count; i-- > 0;) {
    if (a.lines[i].blank) continue;
    while (!waiting.empty() && a.lines[waiting.back()].indent > a.lines[i].indent)
      waiting.pop_back();
    a.next_shallower[i] = waiting.empty() ? count : waiting.back();
    waiting.push_back(i);
  }
  a.last_nonblank_before.assign(count + 1, -1);
  for (uint64_t i = 0; i < count; ++i)
    a.last_nonblank_before[i + 1] = a.lines[i].blank ? a.last_nonblank_before[i] : int64_t(i);
}

list_analysis analyse_list(const node* n, uint64_t count, const language& lang,
                           first_indentations& indentations) {
  list_analysis a;
  a.lines.resize(count);
  std::vector<brace_event> events;
  std::vector<int64_t> last_open(count, -1);
  brace_lexer lexer(lang);
  for (uint64_t i = 0; i < count; ++i, n = n->next) {
    outline_line& line = a.lines[i];
    line.n = n;
    line.reach_low = line.reach_high = i;
    if (const fold* inner = n->fold_record()) {
      line.existing_fold = true;
      if (const std::optional<uint64_t> indent = indentations.of(*inner)) {
        line.blank = false;
        line.indent = *indent;
      }
    } else if (const fold_heading* heading = n->heading()) {
      line.blank = false;
      line.indent = heading->indent;
    } else {
      const std::string_view text = n->text();
      line.text = true;
      line.blank = all_blank(text);
      line.indent = leading_columns(text);
      const lexed_line lexed = lexer.read(text, i, events);
      line.code = lexed.significant > 0;
      line.parentheses = lexed.parentheses;
      line.ends_in_open = lexed.last == '{';
      line.only_open = line.ends_in_open && lexed.significant == 1;
      line.may_precede_open =
          lexed.significant > 0 && lexed.last != ';' && lexed.last != '{' && lexed.last != '}';
      if (line.ends_in_open) last_open[i] = lexed.last_open;
    }
  }
  match_braces(a.lines, events, last_open);
  find_indentation_runs(a);
  a.reach.emplace(a.lines);
  return a;
}

// ---------------------------------------------------------------------------
// Planning.

struct fold_candidate {
  uint64_t last;              // the last line of the fold
  uint64_t body_first, body_end; // the lines folded at the next level
  bool braces = false;
};

std::optional<fold_candidate> brace_fold(const list_analysis& a, uint64_t head, int64_t close,
                                         uint64_t body_first, uint64_t range_end) {
  if (close < 0 || uint64_t(close) >= range_end) return std::nullopt;
  const uint64_t end = uint64_t(close);
  uint64_t last = end;
  // "} else {": the line opens the next fold, so this one ends before it.
  const outline_line& closing = a.lines[end];
  if (closing.ends_in_open && closing.partner > close && uint64_t(closing.partner) < range_end)
    last = end - 1;
  if (last + 1 - head < smallest_fold) return std::nullopt;
  return fold_candidate{last, body_first, end, true};
}

std::optional<fold_candidate> indented_fold(const list_analysis& a, uint64_t head,
                                            uint64_t range_end) {
  const uint64_t run_end = std::min(a.next_shallower[head], range_end);
  const int64_t last = a.last_nonblank_before[run_end];
  if (last <= int64_t(head)) return std::nullopt; // no deeper line follows
  if (uint64_t(last) + 1 - head < smallest_fold) return std::nullopt;
  if (!a.reach->closed(head, uint64_t(last))) return std::nullopt;
  return fold_candidate{uint64_t(last), head + 1, uint64_t(last) + 1};
}

// The fold headed by the line, when it heads one within the range.
std::optional<fold_candidate> fold_headed_by(const list_analysis& a, uint64_t i,
                                             uint64_t range_end) {
  const outline_line& line = a.lines[i];
  if (!line.text || !line.code) return std::nullopt; // a comment heads nothing
  if (line.ends_in_open) return brace_fold(a, i, line.partner, i + 1, range_end);
  if (i + 1 < range_end && a.lines[i + 1].only_open && line.may_precede_open)
    return brace_fold(a, i, a.lines[i + 1].partner, i + 2, range_end);
  return indented_fold(a, i, range_end);
}

// A brace head that closes parentheses opened on lines above it, as the last
// line of a function's parameters does, begins the fold where they open (the
// first line of the statement); lines before `free` are in folds already.
uint64_t statement_start(const list_analysis& a, uint64_t head, uint64_t free) {
  int64_t open = a.lines[head].parentheses;
  uint64_t start = head;
  while (open < 0 && start > free && a.lines[start - 1].text) {
    --start;
    open += a.lines[start].parentheses;
  }
  return open < 0 ? head : start;
}

struct list_job {
  uint64_t plan;
  const node* first;
  uint64_t count;
  uint64_t levels;
};

struct range_job {
  uint64_t first, end;
  uint64_t levels; // new folds that may still nest here, at least 1
};

void plan_list(outline_plan& plan, const list_job& job, const language& lang,
               first_indentations& indentations, std::deque<list_job>& lists) {
  const list_analysis a = analyse_list(job.first, job.count, lang, indentations);
  plan.lists[job.plan].fold_at.assign(job.count, -1);
  plan.lists[job.plan].inner_plan.assign(job.count, -1);
  std::vector<range_job> ranges{{0, job.count, job.levels}};
  while (!ranges.empty()) {
    const range_job range = ranges.back();
    ranges.pop_back();
    uint64_t free = range.first; // the first line no fold made here holds
    for (uint64_t i = range.first; i < range.end;) {
      const outline_line& line = a.lines[i];
      if (line.existing_fold) {
        const fold& inner = *line.n->fold_record();
        if (inner.node_count > 1) {
          const auto id = uint64_t(plan.lists.size());
          plan.lists.emplace_back();
          plan.lists[job.plan].inner_plan[i] = int64_t(id);
          lists.push_back({id, inner.first, uint64_t(inner.node_count - 1), range.levels});
        }
        ++i;
        continue;
      }
      const std::optional<fold_candidate> made = fold_headed_by(a, i, range.end);
      if (!made) {
        ++i;
        continue;
      }
      const uint64_t start = made->braces ? statement_start(a, i, free) : i;
      outline_list_plan& list = plan.lists[job.plan];
      list.fold_at[start] = int64_t(list.folds.size());
      list.folds.push_back({start, made->last, outline_title(a.lines[start].n->text())});
      if (range.levels > 1)
        ranges.push_back({made->body_first, made->body_end,
                          range.levels == no_level_limit ? no_level_limit : range.levels - 1});
      i = made->last + 1;
      free = i;
    }
  }
}

// Drops the plans of existing folds in which nothing is to be made, and counts
// the folds. A list's inner plans always come after it.
void prune_plans(outline_plan& plan) {
  std::vector<bool> needed(plan.lists.size(), false);
  for (std::size_t id = plan.lists.size(); id-- > 0;) {
    outline_list_plan& list = plan.lists[id];
    bool any = !list.folds.empty();
    for (int64_t& inner : list.inner_plan) {
      if (inner >= 0 && !needed[std::size_t(inner)]) inner = -1;
      any = any || inner >= 0;
    }
    needed[id] = any;
    plan.fold_count += list.folds.size();
    if (!any) list = outline_list_plan{}; // its place tables are never read
  }
}

const node* node_at_index(const fold& f, uint64_t index) {
  const node* n = f.current;
  for (uint64_t i = f.cursor_index; i < index; ++i) n = n->next;
  for (uint64_t i = f.cursor_index; i > index; --i) n = n->prev;
  return n;
}

// ---------------------------------------------------------------------------
// Applying, on detached copies: a list's nodes pass through once, in order,
// each landing in the innermost fold still being filled, as a file's lines
// land in the folds its marker lines open and close.

class outline_builder {
public:
  explicit outline_builder(const outline_plan& plan) : plan_(plan) {}

  // The nodes of positions first.. of the list, with its folds made.
  std::vector<node_ptr> fold_nodes(const outline_list_plan& list, uint64_t first,
                                   std::vector<node_ptr>& nodes) {
    std::vector<node_ptr> level;
    std::vector<open_fold> open;
    for (uint64_t k = 0; k < nodes.size(); ++k) {
      const uint64_t p = first + k;
      if (const int64_t made = list.fold_at[p]; made >= 0) {
        const outline_list_plan::planned_fold& planned = list.folds[uint64_t(made)];
        open.push_back({make_fold_node(planned.title, 0, false), planned.last});
      }
      if (const int64_t inner = list.inner_plan[p]; inner >= 0)
        refold_.push_back({nodes[k].get(), uint64_t(inner)});
      place(open, level, std::move(nodes[k]));
      while (!open.empty() && open.back().last == p) {
        node_ptr whole = std::move(open.back().holder);
        open.pop_back();
        place(open, level, std::move(whole));
      }
    }
    assert(open.empty());
    return level;
  }

  // Existing folds met on the way get their own lists folded, and so on down.
  void refold_existing() {
    while (!refold_.empty()) {
      const auto [n, id] = refold_.back();
      refold_.pop_back();
      fold& f = *n->fold_record();
      rewind_fold(f);
      std::vector<node_ptr> children;
      children.reserve(f.node_count - 1u);
      while (!f.current->is(node_kind::end_marker)) children.push_back(remove_node(f));
      for (node_ptr& child : fold_nodes(plan_.lists[id], 0, children)) append(f, std::move(child));
      set_fold_marks(f, mark_unset, mark_unset); // its indices no longer name the same lines
    }
  }

private:
  struct open_fold {
    node_ptr holder;
    uint64_t last;
  };
  struct pending_refold {
    node* n;
    uint64_t plan;
  };

  static void append(fold& into, node_ptr n) {
    insert_node(into, std::move(n));
    step_forward(into);
  }
  static void place(std::vector<open_fold>& open, std::vector<node_ptr>& level, node_ptr n) {
    if (open.empty())
      level.push_back(std::move(n));
    else
      append(*open.back().holder->fold_record(), std::move(n));
  }

  const outline_plan& plan_;
  std::vector<pending_refold> refold_;
};

// What takes the place of positions first..last of the range: built from
// exact copies, so running out of memory here leaves the tree as it was.
node_ptr build_replacement(const outline_plan& plan, uint64_t first, uint64_t last,
                           const node* from) {
  std::vector<node_ptr> nodes;
  nodes.reserve(last - first + 1);
  for (const node* n = from; nodes.size() < last - first + 1; n = n->next)
    nodes.push_back(clone_node(*n));
  outline_builder builder(plan);
  std::vector<node_ptr> level = builder.fold_nodes(plan.lists[0], first, nodes);
  builder.refold_existing();
  assert(level.size() == 1);
  return std::move(level.front());
}

} // namespace

std::string outline_title(std::string_view head) {
  while (!head.empty() && is_white_space(head.front())) head.remove_prefix(1);
  while (!head.empty() && is_white_space(head.back())) head.remove_suffix(1);
  constexpr std::string_view ellipsis = "...";
  uint64_t column = 0;
  std::size_t cut = std::string_view::npos; // where "..." would go
  for (std::size_t at = 0; at < head.size();) {
    const text_character c = character_at(head, at);
    const uint64_t width =
        c.code == '\t' && !c.decoded ? tab_columns - column % tab_columns : character_columns(c);
    if (cut == std::string_view::npos && column + width > title_columns - ellipsis.size())
      cut = at;
    column += width;
    if (column > title_columns) return std::string(head.substr(0, cut)) + std::string(ellipsis);
    at += c.length;
  }
  return std::string(head);
}

outline_plan plan_outline(const fold& f, uint64_t first, uint64_t end, uint64_t depth,
                          const language& lang) {
  outline_plan plan;
  plan.lists.emplace_back();
  plan.lists[0].base = first;
  const uint64_t levels = depth == 0 ? no_level_limit : depth;
  std::deque<list_job> lists{{0, node_at_index(f, first), end - first, levels}};
  first_indentations indentations;
  while (!lists.empty()) {
    const list_job job = lists.front();
    lists.pop_front();
    plan_list(plan, job, lang, indentations, lists);
  }
  prune_plans(plan);
  return plan;
}

// Each stretch of the range that changes is built apart, put in before the
// stretch and the stretch's own nodes taken out after it.
outline_outcome apply_outline(fold& f, const outline_plan& plan) {
  const outline_list_plan& top = plan.lists[0];
  const uint64_t cursor = f.cursor_index;
  const auto line_before = f.cursor_line;
  uint64_t new_cursor = cursor;
  bool cursor_went_into_fold = false;
  uint64_t shrunk = 0; // nodes the stretches before have lost
  for (uint64_t p = 0; p < top.fold_at.size();) {
    uint64_t last = p;
    if (top.fold_at[p] >= 0)
      last = top.folds[uint64_t(top.fold_at[p])].last;
    else if (top.inner_plan[p] < 0) {
      ++p;
      continue;
    }
    const uint64_t index = top.base + p - shrunk;
    seek_index(f, node_index(index));
    node_ptr replacement = build_replacement(plan, p, last, f.current);
    insert_node(f, std::move(replacement));
    step_forward(f);
    for (uint64_t i = p; i <= last; ++i) remove_node(f);
    if (cursor >= top.base + p && cursor <= top.base + last) {
      new_cursor = index;
      cursor_went_into_fold = top.fold_at[p] >= 0;
    } else if (cursor > top.base + last) {
      new_cursor -= last - p;
    }
    shrunk += last - p;
    p = last + 1;
  }
  seek_index(f, node_index(new_cursor));
  return {int64_t(f.cursor_line) - int64_t(line_before), cursor_went_into_fold};
}
