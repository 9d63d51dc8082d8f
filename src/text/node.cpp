#include "text/node.h"

#include <algorithm>
#include <string>
#include <vector>

#include "text/buffer.h"
#include "text/text_state.h"
#include "text/history.h"
#include "text/line_store.h"
#include "text/recovery.h"

// The one place that reads and writes a node's content pointer.
struct node_access {
  static void* content(const node& n) { return n.content(); }
  static void set_content(node& n, void* content) { n.set_content(content); }
  static line_block& block(const node& run) { return *static_cast<line_block*>(run.content()); }
  static uint32_t& first(node& run) { return run.run_first_; }
  static uint32_t& count(node& run) { return run.run_count_; }
  static uint32_t first_of(const node& run) { return run.run_first_; }
  static uint32_t run_end(const node& run) { return run.run_first_ + run.run_count_; }

  // A run of the block's lines first .. first + count - 1, holding the block.
  static node_ptr make_run(line_block& block, uint32_t first, uint32_t count) {
    node_ptr run(new node(node_kind::text_line));
    block.acquire();
    run->set_content(&block);
    run->run_first_ = first;
    run->run_count_ = count;
    return run;
  }
  // The run's one line becomes its own text: the node is a text line like any other.
  static void settle_single_line(node& run) {
    line_text text(run.run_line(0));
    line_block& held = block(run);
    run.run_count_ = 0;
    run.run_first_ = 0;
    run.set_content(text.release());
    held.release();
  }
};

namespace {
node_ptr make_node(node_kind kind, void* content) {
  node_ptr n(new node(kind));
  node_access::set_content(*n, content);
  return n;
}

void add_lines_up(fold* f, uint64_t lines) {
  for (; f; f = f->parent) f->line_count += lines;
}

void subtract_lines_up(fold* f, uint64_t lines) {
  for (; f; f = f->parent) f->line_count -= lines;
}

// Freeing walks one list without recursion, however deep the folds nest: a
// fold node's own list is spliced in before the node that follows it, so its
// record is empty by the time it is freed.
node* splice_nested_list(node& n, node* next) {
  fold* inner = n.fold_record();
  if (!inner || !inner->first.raw()) return next;
  inner->end_marker->next = next;
  next = inner->first.raw();
  inner->first = inner->current = inner->end_marker = nullptr;
  return next;
}

// The plain teardown of a list: no window is told (the owner knows it shows none).
void delete_list(node* first) {
  while (first) {
    node* next = splice_nested_list(*first, first->next.raw());
    delete first;
    first = next;
  }
}
} // namespace

static_assert(sizeof(fold) <= record_pool_largest && sizeof(virtual_fold) <= record_pool_largest);

node::~node() {
  void* content = this->content();
  set_content(nullptr);
  if (is_run()) {
    static_cast<line_block*>(content)->release();
    return;
  }
  switch (kind()) {
  case node_kind::text_line: line_text::adopt(static_cast<unsigned char*>(content)); break;
  case node_kind::fold: delete static_cast<fold*>(content); break;
  case node_kind::virtual_fold: delete static_cast<virtual_fold*>(content); break;
  case node_kind::end_marker: break;
  }
}

std::string_view node::text() const {
  if (!is(node_kind::text_line) || is_run()) return {};
  return line_text::view_of(static_cast<const unsigned char*>(content()));
}

std::string_view node::run_line(uint64_t k) const {
  return node_access::block(*this).line(uint32_t(run_first_ + k));
}

std::size_t node::run_text_bytes() const {
  return node_access::block(*this).text_bytes(run_first_, run_count_);
}

void node::set_text(line_text text) {
  if (!is(node_kind::text_line) || is_run()) return;
  line_text old = line_text::adopt(static_cast<unsigned char*>(content()));
  set_content(text.release());
  set_changed(true);
}

line_text exchange_node_text(node& n, line_text text) {
  if (fold_heading* heading = n.heading()) {
    std::swap(heading->title, text);
    recovery_note_line(n);
    return text;
  }
  if (!n.is(node_kind::text_line) || n.is_run()) return text;
  line_text old = line_text::adopt(static_cast<unsigned char*>(node_access::content(n)));
  node_access::set_content(n, text.release());
  recovery_note_line(n);
  return old;
}

namespace {
// The editable text spliced where it lives: a heading's title, or a text
// line's text, whose storage may move.
void splice_editable(node& n, std::size_t position, std::size_t removed,
                     std::string_view inserted) {
  if (fold_heading* heading = n.heading()) {
    heading->title.splice(position, removed, inserted);
    return;
  }
  if (!n.is(node_kind::text_line)) return;
  line_text text = line_text::adopt(static_cast<unsigned char*>(node_access::content(n)));
  try {
    text.splice(position, removed, inserted);
  } catch (...) {
    node_access::set_content(n, text.release());
    throw;
  }
  node_access::set_content(n, text.release());
}
} // namespace

line_text exchange_node_bytes(node& n, std::size_t position, std::size_t removed,
                              std::string_view inserted) {
  const std::size_t size = node_text_size(n);
  position = std::min(position, size);
  removed = std::min(removed, size - position);
  line_text taken(node_text_prefix(n, position + removed).substr(position));
  splice_editable(n, position, removed, inserted);
  recovery_note_splice(n, position, removed, inserted);
  return taken;
}

line_text_view node_text_ref(const node& n) {
  if (const fold_heading* heading = n.heading()) return heading->title.ref();
  if (!n.is(node_kind::text_line)) return {};
  return line_text_view(static_cast<const unsigned char*>(node_access::content(n)));
}

fold* node::fold_record() const {
  return is(node_kind::fold) ? static_cast<fold*>(content()) : nullptr;
}

virtual_fold* node::virtual_record() const {
  return is(node_kind::virtual_fold) ? static_cast<virtual_fold*>(content()) : nullptr;
}

fold_heading* node::heading() const {
  if (fold* f = fold_record()) return f;
  return virtual_record();
}

fold::~fold() {
  delete_list(first.raw());
  first = current = end_marker = nullptr;
}

void node_deleter::operator()(node* n) const {
  free_node(n);
}
void fold_deleter::operator()(fold* f) const {
  free_fold(f);
}

node_ptr make_text_node(std::string_view text) {
  return make_text_node(line_text(text));
}

node_ptr make_text_node(line_text text) {
  node_ptr n = make_node(node_kind::text_line, nullptr);
  node_access::set_content(*n, text.release());
  return n;
}

fold_ptr make_fold(std::string_view tag, uint64_t indent, bool open) {
  fold_ptr f(new fold);
  f->title = line_text(tag);
  f->indent = indent;
  f->open = open;
  node* end = new node(node_kind::end_marker);
  node_access::set_content(*end, f.get()); // the end marker knows its fold
  f->first = f->current = f->end_marker = end;
  return f;
}

node_ptr make_fold_node(std::string_view tag, uint64_t indent, bool open) {
  fold_ptr f = make_fold(tag, indent, open);
  node_ptr n = make_node(node_kind::fold, f.get());
  f.release();
  return n;
}

node_ptr make_virtual_fold_node(std::string_view file_name, uint64_t indent, bool open) {
  std::unique_ptr<virtual_fold> v(new virtual_fold);
  v->title = line_text(file_name);
  v->indent = indent;
  v->open = open;
  node_ptr n = make_node(node_kind::virtual_fold, v.get());
  v.release();
  return n;
}

namespace {
node_ptr copy_single_node(const node& n) {
  switch (n.kind()) {
  case node_kind::text_line: return make_text_node(n.text());
  case node_kind::virtual_fold: {
    const virtual_fold& v = *n.virtual_record();
    return make_virtual_fold_node(v.file_name(), v.indent, v.open);
  }
  case node_kind::fold: {
    const fold& source = *n.fold_record();
    return make_fold_node(source.tag(), source.indent, source.open);
  }
  case node_kind::end_marker: break;
  }
  return make_node(node_kind::end_marker, nullptr);
}

void append_copy(fold& target, node_ptr copy) {
  if (copy->is_run()) {
    append_run(target, std::move(copy));
    return;
  }
  insert_node(target, std::move(copy));
  step_forward(target);
}

// A fold being copied: its copy, not yet in its parent, and the next child
// of the source to copy into it.
struct copy_level {
  const fold* source;
  const node* next_child;
  node_ptr copy;
};
} // namespace

// Folds nest to any depth, so the folds still being filled are kept on an
// explicit stack. A fold is put into its parent's copy only once it is whole,
// so every cursor is stepped past a node whose lines are final.
node_ptr copy_node(const node& n) {
  if (!n.is(node_kind::fold)) return copy_single_node(n);
  std::vector<copy_level> levels;
  levels.push_back({n.fold_record(), n.fold_record()->first.raw(), copy_single_node(n)});
  for (;;) {
    copy_level& level = levels.back();
    if (level.next_child == level.source->end_marker) {
      node_ptr whole = std::move(level.copy);
      levels.pop_back();
      if (levels.empty()) return whole;
      append_copy(*levels.back().copy->fold_record(), std::move(whole));
      continue;
    }
    const node& child = *level.next_child;
    level.next_child = child.next.raw();
    if (const fold* inner = child.fold_record())
      levels.push_back({inner, inner->first.raw(), copy_single_node(child)});
    else if (child.is_run())
      append_copy(*level.copy->fold_record(), copy_run(child));
    else
      append_copy(*level.copy->fold_record(), copy_single_node(child));
  }
}

void note_node_gone(const node* n) {
  note_layout_change();
  node_departures& gone = text().departures;
  if (gone.count < gone.nodes.size())
    gone.nodes[gone.count++] = n;
  else
    gone.overflowed = true;
}

void free_node(node* n) {
  if (!n) return;
  note_layout_change();
  note_node_gone(n);
  if (text().holder_hint_node == n) text().holder_hint_node = nullptr;
  if (n->is(node_kind::fold)) {
    fold* f = n->fold_record();
    node_access::set_content(*n, nullptr);
    free_fold(f);
  }
  delete n;
}

void free_fold(fold* f) {
  if (!f) return;
  note_layout_change();
  node* p = f->first.raw();
  f->first = f->current = f->end_marker = nullptr;
  while (p) {
    node* next = splice_nested_list(*p, p->next.raw());
    if (fold* inner = p->fold_record()) {
      node_access::set_content(*p, nullptr);
      free_fold(inner); // its list is already spliced out: no deeper call
    }
    free_node(p);
    p = next;
  }
  if (text().search_scope == f) text().search_scope = nullptr;
  if (text().journal_hint_fold == f) text().journal_hint_fold = nullptr;
  delete f;
}

uint64_t nested_line_count(const node& n) {
  const fold* f = n.fold_record();
  return f ? f->line_count : 0;
}

uint64_t node_lines(const node& n) {
  return n.is_run() ? n.run_lines() : nested_line_count(n) + 1;
}

uint64_t node_span(const node& n) {
  return n.is_run() ? n.run_lines() : 1;
}

namespace {
// Links a node the fold now owns into its list just before the cursor; the
// counts are the caller's.
void splice_before_current(fold& f, node* added) {
  note_layout_change();
  node* cur = f.current;
  node* prv = cur->prev.raw();
  cur->prev = added;
  added->next = cur;
  added->prev = prv;
  if (prv)
    prv->next = added;
  else
    f.first = added;
}

node* link_before_current(fold& f, node_ptr&& n) {
  const uint64_t lines = node_lines(*n);
  node* added = n.release();
  splice_before_current(f, added);
  if (f.mark_1 != mark_unset && f.mark_1 >= f.cursor_index) ++f.mark_1;
  if (f.mark_2 != mark_unset && f.mark_2 >= f.cursor_index) ++f.mark_2;
  f.current = added;
  ++f.node_count;
  add_lines_up(&f, lines);
  if (fold* child = added->fold_record()) child->parent = &f;
  return added;
}
} // namespace

void insert_node(fold& f, node_ptr&& n) {
  buffer* recorder = recording_buffer(f);
  change* record = recorder ? &new_change(*recorder, change_kind::insert) : nullptr;
  node* added = link_before_current(f, std::move(n));
  recovery_note_insert(f);
  if (record) {
    record->place = &f;
    record->index = f.cursor_index;
    record->held = added;
  }
}

bool inserts_recorded(const fold& f) {
  return recording_buffer(f) || recovery_records(f);
}

void insert_unrecorded_node(fold& f, node_ptr&& n) {
  link_before_current(f, std::move(n));
}

namespace {
// A search confined to a fold that has left the tree would walk a detached list.
void forget_search_scope_within(const node& removed) {
  const fold* taken = removed.fold_record();
  fold*& scope = text().search_scope;
  if (!taken || !scope) return;
  for (const fold* f = scope; f; f = f->parent)
    if (f == taken) {
      scope = nullptr;
      return;
    }
}
} // namespace

namespace {
// Takes the current node out; a history that records it keeps the node, and
// the caller gets a copy only when it wants one.
node_ptr take_out_node(fold& f, bool copy_wanted) {
  note_layout_change();
  text().holder_hint_node = nullptr; // the node may be the one it names
  recovery_note_remove(f);
  buffer* recorder = recording_buffer(f);
  node_ptr copy;
  change* record = nullptr;
  if (recorder) {
    if (copy_wanted) copy = clone_node(*f.current);
    record = &new_change(*recorder, change_kind::remove);
    record->first = f.mark_1;
    record->second = f.mark_2;
  }
  node* cur = f.current;
  node* prv = cur->prev.raw();
  node* nxt = cur->next; // a run that follows opens its first line: the new current node
  nxt->prev = prv;
  if (prv)
    prv->next = nxt;
  else
    f.first = nxt;
  if (f.mark_1 != mark_unset && f.mark_1 > f.cursor_index) --f.mark_1;
  if (f.mark_2 != mark_unset && f.mark_2 > f.cursor_index) --f.mark_2;
  f.current = nxt;
  --f.node_count;
  subtract_lines_up(&f, node_lines(*cur));
  if (fold* child = cur->fold_record()) child->parent = nullptr;
  cur->next = cur->prev = nullptr;
  forget_search_scope_within(*cur);
  if (!record) return node_ptr(cur);
  record->place = &f;
  record->index = f.cursor_index;
  record->held = cur;
  record->owns_node = true;
  count_change_bytes(*recorder, node_bytes(*cur));
  note_node_gone(cur);
  return copy;
}
} // namespace

node_ptr remove_node(fold& f) {
  return take_out_node(f, true);
}

void delete_node(fold& f) {
  take_out_node(f, false);
}

int64_t step_forward(fold& f) {
  const uint64_t lines = node_lines(*f.current);
  f.cursor_line += lines;
  f.current = f.current->next;
  ++f.cursor_index;
  return int64_t(lines);
}

int64_t step_back(fold& f) {
  node* before = f.current->prev;
  const uint64_t lines = node_lines(*before);
  f.cursor_line -= lines;
  f.current = before;
  --f.cursor_index;
  return -int64_t(lines);
}

int64_t rewind_fold(fold& f) {
  const int64_t change = -int64_t(f.cursor_line);
  f.current = f.first;
  f.cursor_index = 0;
  f.cursor_line = 0;
  return change;
}

int64_t go_to_fold_end(fold& f) {
  const int64_t change = int64_t(f.line_count - 1 - f.cursor_line);
  f.current = f.end_marker;
  f.cursor_index = f.node_count - 1;
  f.cursor_line = f.line_count - 1;
  return change;
}

namespace {
// Where a seek stands: a node (or run) of the list, its index and its line.
struct list_place {
  node* at;
  uint64_t index;
  uint64_t line;
};

// The nearest of the cursor, the first node and the end marker to a target,
// by the measure that seek walks (indices or lines).
list_place nearest_place(fold& f, uint64_t target, bool by_lines) {
  const uint64_t cursor = by_lines ? f.cursor_line : f.cursor_index;
  const uint64_t last = by_lines ? f.line_count - 1 : f.node_count - 1;
  if (target < cursor && target < cursor - target) return {f.first.raw(), 0, 0};
  if (target > cursor && last - target < target - cursor)
    return {f.end_marker, f.node_count - 1, f.line_count - 1};
  return {f.current, f.cursor_index, f.cursor_line};
}

// Moves the cursor to the node that holds the target index or line, walking
// over runs and folds whole and opening only the line it stops on.
int64_t seek_place(fold& f, uint64_t target, bool by_lines) {
  list_place p = nearest_place(f, target, by_lines);
  auto measure = [&](const list_place& q) { return by_lines ? q.line : q.index; };
  auto size = [&](const node& n) { return by_lines ? node_lines(n) : node_span(n); };
  while (measure(p) + size(*p.at) <= target && !p.at->is(node_kind::end_marker)) {
    p.index += node_span(*p.at);
    p.line += node_lines(*p.at);
    p.at = p.at->next.raw();
  }
  while (measure(p) > target) {
    p.at = p.at->prev.raw();
    p.index -= node_span(*p.at);
    p.line -= node_lines(*p.at);
  }
  if (p.at->is_run()) {
    const uint64_t k = target - measure(p);
    p.at = open_run_line(f, *p.at, k);
    p.index += k;
    p.line += k;
  }
  const int64_t change = int64_t(p.line) - int64_t(f.cursor_line);
  f.current = p.at;
  f.cursor_index = p.index;
  f.cursor_line = p.line;
  return change;
}
} // namespace

int64_t seek_index(fold& f, uint64_t index) {
  if (index == f.cursor_index) return 0;
  return seek_place(f, index, false);
}

int64_t seek_line(fold& f, uint64_t line) {
  if (line >= f.line_count) line = f.line_count - 1;
  return seek_place(f, line, true);
}

int64_t step_forward_over_run(fold& f) {
  uint64_t passed = 0; // the lines of the runs just after the cursor, one block after another
  for (const node* n = f.current->next.raw(); n->is_run(); n = n->next.raw())
    passed += n->run_lines();
  if (passed == 0) return step_forward(f);
  return seek_index(f, f.cursor_index + 1 + passed);
}

int64_t step_back_over_run(fold& f) {
  uint64_t passed = 0;
  for (const node* n = f.current->prev.raw(); n && n->is_run(); n = n->prev.raw())
    passed += n->run_lines();
  if (passed == 0) return step_back(f);
  return seek_index(f, f.cursor_index > passed ? f.cursor_index - passed - 1 : 0);
}

// ---------------------------------------------------------------------------
// Runs

bool fold_takes_runs(const fold& f) {
  return !inserts_recorded(f);
}

node* open_run_end(node& run, bool front) {
  const uint32_t count = node_access::count(run);
  if (count == 1) {
    node_access::settle_single_line(run);
    return &run;
  }
  node* line = make_text_node(run.run_line(front ? 0 : count - 1)).release();
  if (front) {
    line->prev = run.prev.raw();
    line->next = &run;
    run.prev = line;
    ++node_access::first(run);
  } else {
    line->next = run.next.raw();
    line->prev = &run;
    run.next = line;
  }
  --node_access::count(run);
  return line;
}

node* open_run_line(fold& f, node& run, uint64_t k) {
  const uint32_t count = node_access::count(run);
  if (k == 0) {
    node* before = run.prev.raw();
    node* line = open_run_end(run, true);
    if (line != &run) {
      if (before)
        before->next = line;
      else
        f.first = line;
    }
    return line;
  }
  if (k + 1 == count) {
    node* after = run.next.raw();
    node* line = open_run_end(run, false);
    if (line != &run) after->prev = line;
    return line;
  }
  const uint32_t first = node_access::first(run);
  node_ptr tail = node_access::make_run(node_access::block(run), uint32_t(first + k + 1),
                                        uint32_t(count - k - 1));
  node_ptr opened = make_text_node(run.run_line(k));
  node* line = opened.release();
  node* rest = tail.release();
  node* after = run.next.raw();
  line->prev = &run;
  line->next = rest;
  rest->prev = line;
  rest->next = after;
  after->prev = rest;
  run.next = line;
  node_access::count(run) = uint32_t(k);
  return line;
}

node_ptr copy_run(const node& run) {
  return node_access::make_run(node_access::block(run), node_access::first_of(run),
                               uint32_t(run.run_lines()));
}

namespace {
// n lines linked in just before the cursor, which steps past them: the counts
// and marks as n nodes inserted and stepped over one by one leave them.
void count_lines_passed(fold& f, uint64_t n) {
  if (f.mark_1 != mark_unset && f.mark_1 >= f.cursor_index) f.mark_1 += n;
  if (f.mark_2 != mark_unset && f.mark_2 >= f.cursor_index) f.mark_2 += n;
  f.node_count += n;
  add_lines_up(&f, n);
  f.cursor_index += n;
  f.cursor_line += n;
}
} // namespace

void append_run(fold& f, node_ptr&& run) {
  if (!fold_takes_runs(f)) {
    for (uint64_t k = 0; k < run->run_lines(); ++k) {
      insert_node(f, make_text_node(run->run_line(k)));
      step_forward(f);
    }
    run.reset();
    return;
  }
  const uint64_t lines = run->run_lines();
  splice_before_current(f, run.release());
  count_lines_passed(f, lines);
}

namespace {
// The run just before the cursor lengthened when it ends at the line before in
// the same block; false when there is no such run.
bool lengthen_run_before_cursor(fold& f, line_block& block, uint32_t first, uint32_t count) {
  node* before = f.current->prev.raw();
  if (!before || !before->is_run() || &node_access::block(*before) != &block ||
      node_access::run_end(*before) != first)
    return false;
  node_access::count(*before) += count;
  count_lines_passed(f, count);
  return true;
}
} // namespace

void append_block_lines(fold& f, line_block& block, uint32_t first, uint32_t count) {
  if (count == 0) return;
  note_layout_change();
  if (lengthen_run_before_cursor(f, block, first, count)) return;
  append_run(f, node_access::make_run(block, first, count));
}

void append_block_lines_unrecorded(fold& f, line_block& block, uint32_t first, uint32_t count) {
  if (count == 0) return;
  note_layout_change();
  if (lengthen_run_before_cursor(f, block, first, count)) return;
  splice_before_current(f, node_access::make_run(block, first, count).release());
  count_lines_passed(f, count);
}

uint64_t move_children(node& source_fold_node, fold& destination) {
  fold& source = *source_fold_node.fold_record();
  const uint64_t count = source.node_count - 1;
  go_to_fold_end(source);
  for (uint64_t i = 0; i < count; ++i) {
    step_back(source);
    insert_node(destination, remove_node(source));
  }
  return count;
}

namespace {
// A copy of one node with its flags; a fold's copy has its heading and marks
// but not yet its children.
node_ptr clone_single(const node& n) {
  node_ptr copy;
  switch (n.kind()) {
  case node_kind::text_line: copy = make_text_node(n.text()); break;
  case node_kind::virtual_fold: {
    const virtual_fold& v = *n.virtual_record();
    copy = make_virtual_fold_node(v.file_name(), v.indent, v.open);
    break;
  }
  case node_kind::fold: {
    const fold& source = *n.fold_record();
    copy = make_fold_node(source.tag(), source.indent, source.open);
    break;
  }
  case node_kind::end_marker: copy = make_node(node_kind::end_marker, nullptr); break;
  }
  copy->set_tagged(n.tagged());
  copy->set_changed(n.changed());
  return copy;
}

// With its children in place, a copied fold takes the source's cursor and marks.
// (Its cursor_line counted each nested fold while it was still empty: the
// cursor is rewound first.)
void finish_fold_copy(const fold& source, fold& target) {
  rewind_fold(target);
  seek_index(target, source.cursor_index);
  target.cursor_column = source.cursor_column;
  target.wanted_column = source.wanted_column;
  target.window_row = source.window_row;
  target.mark_1 = source.mark_1;
  target.mark_2 = source.mark_2;
  target.end_marker->set_tagged(source.end_marker->tagged());
  target.end_marker->set_changed(source.end_marker->changed());
}
} // namespace

node_ptr clone_node(const node& n) {
  node_ptr top = clone_single(n);
  struct level {
    const fold* source;
    fold* target;
    const node* next; // the next child of source to copy
  };
  // Folds nest to any depth: the folds being filled are kept on a stack.
  std::vector<level> open;
  if (const fold* f = n.fold_record()) open.push_back({f, top->fold_record(), f->first.raw()});
  while (!open.empty()) {
    level& at = open.back();
    if (at.next == at.source->end_marker) {
      finish_fold_copy(*at.source, *at.target);
      open.pop_back();
      continue;
    }
    const node* child = at.next;
    at.next = child->next.raw();
    fold& target = *at.target;
    if (child->is_run()) {
      append_run(target, copy_run(*child));
      continue;
    }
    node_ptr copy = clone_single(*child);
    fold* inner = copy->fold_record();
    insert_node(target, std::move(copy));
    step_forward(target);
    if (inner) open.push_back({child->fold_record(), inner, child->fold_record()->first.raw()});
  }
  return top;
}

fold* fold_holding(const node& n) {
  text_state& t = text();
  if (const buffer* b = t.current_buffer; b && b->current_fold) {
    fold& f = *b->current_fold;
    const node* cursor = f.current;
    if (&n == cursor || &n == cursor->prev.raw() || &n == cursor->next.raw()) return &f;
  }
  if (const node* hint = t.holder_hint_node;
      hint && (&n == hint || &n == hint->next.raw() || &n == hint->prev.raw())) {
    t.holder_hint_node = &n; // the next node along finds its fold as well
    return t.holder_hint_fold;
  }
  const node* at = &n;
  while (at->next.raw()) at = at->next.raw();
  fold* holder =
      at->is(node_kind::end_marker) ? static_cast<fold*>(node_access::content(*at)) : nullptr;
  t.holder_hint_node = &n;
  t.holder_hint_fold = holder;
  return holder;
}

namespace {
// The change of one field of a node: recorded unless the same field changed
// last in the same step (undoing that record restores the older value).
buffer* recorder_for(const node& n, change_kind kind) {
  buffer* b = recording_buffer(n);
  if (!b || changes_same_field(*b, kind, &n)) return nullptr;
  return b;
}

void record_value(node& n, change_kind kind, uint64_t old_value) {
  if (buffer* b = recorder_for(n, kind)) {
    change& record = new_change(*b, kind);
    record.place = &n;
    record.first = old_value;
  }
}
} // namespace

void set_node_text(node& n, line_text text) {
  if (n.is(node_kind::end_marker)) return;
  const std::string_view old = n.heading() ? n.heading()->title.view() : n.text();
  if (old == text.view()) { // nothing to record: line_split at the end of a line
    n.set_changed(true);
    return;
  }
  change* record = nullptr;
  buffer* b = recorder_for(n, change_kind::text);
  if (b) {
    record = &new_change(*b, change_kind::text);
    record->place = &n;
  }
  line_text previous = exchange_node_text(n, std::move(text));
  n.set_changed(true);
  if (!record) return;
  count_change_bytes(*b, previous.size());
  record->held = previous.release();
}

namespace {
// A splice record: bytes [index, index + first) of the text stand where the
// bytes it holds stood before.
struct splice_record {
  change& c;
  std::size_t position() const { return std::size_t(c.index); }
  std::size_t end() const { return std::size_t(c.index + c.first); }
  std::string_view held() const { return line_text::view_of(static_cast<unsigned char*>(c.held)); }
};

// The record of a splice just made next to (or over) the one before it, as
// one splice: the bytes the new one removed outside the old one's span were
// the text's before both, so they join the bytes held.
struct merged_splice {
  std::size_t position;
  std::size_t present;
  line_text held;   // empty: the old record's bytes stay as they are
  bool new_held = false;
};

bool splices_touch(const splice_record& last, std::size_t position, std::size_t removed) {
  return position <= last.end() && position + removed >= last.position();
}

merged_splice merge_splice(const splice_record& last, std::string_view text, std::size_t position,
                           std::size_t removed, std::size_t inserted) {
  const std::size_t start = std::min(position, last.position());
  const std::size_t end = std::max(position + removed, last.end());
  merged_splice merged{start, end - start - removed + inserted, {}, false};
  if (start < last.position() || end > last.end()) {
    std::string held(text.substr(start, last.position() - start));
    held.append(last.held());
    held.append(text.substr(last.end(), end - last.end()));
    merged.held = line_text(held);
    merged.new_held = true;
  }
  return merged;
}
} // namespace

void splice_node_text(node& n, std::size_t position, std::size_t removed,
                      std::string_view inserted) {
  if (n.is(node_kind::end_marker)) return;
  const std::size_t size = node_text_size(n);
  position = std::min(position, size);
  removed = std::min(removed, size - position);
  if (removed == 0 && inserted.empty()) {
    n.set_changed(true);
    return;
  }
  buffer* b = recording_buffer(n);
  // A whole text recorded earlier in the step already brings this one back.
  if (b && changes_same_field(*b, change_kind::text, &n)) b = nullptr;
  if (!b) {
    splice_editable(n, position, removed, inserted);
    recovery_note_splice(n, position, removed, inserted);
    n.set_changed(true);
    return;
  }
  const std::string own(inserted); // it may point into the text that moves
  if (change* last = same_field_change(*b, change_kind::splice, &n);
      last && splices_touch({*last}, position, removed)) {
    const std::string_view text =
        node_text_prefix(n, std::max(position + removed, splice_record{*last}.end()));
    merged_splice merged = merge_splice({*last}, text, position, removed, own.size());
    splice_editable(n, position, removed, own);
    const std::size_t old_held = splice_record{*last}.held().size();
    last->index = merged.position;
    last->first = merged.present;
    if (merged.new_held) {
      line_text::adopt(static_cast<unsigned char*>(last->held));
      last->held = merged.held.release();
      const std::size_t now_held = splice_record{*last}.held().size();
      if (now_held > old_held) count_change_bytes(*b, now_held - old_held);
    }
  } else {
    line_text held(node_text_prefix(n, position + removed).substr(position));
    change& record = new_change(*b, change_kind::splice);
    try {
      splice_editable(n, position, removed, own);
    } catch (...) {
      drop_last_change(*b);
      throw;
    }
    record.place = &n;
    record.index = position;
    record.first = own.size();
    count_change_bytes(*b, held.size());
    record.held = held.release();
  }
  recovery_note_splice(n, position, removed, own);
  n.set_changed(true);
}

void set_node_indent(node& n, uint64_t indent) {
  fold_heading* heading = n.heading();
  if (!heading || heading->indent == indent) return;
  record_value(n, change_kind::indent, heading->indent);
  heading->indent = indent;
  n.set_changed(true);
  recovery_note_rewrite(n);
}

void set_node_open(node& n, bool open) {
  fold_heading* heading = n.heading();
  if (!heading || heading->open == open) return;
  note_layout_change();
  record_value(n, change_kind::open, heading->open);
  heading->open = open;
  n.set_changed(true);
  recovery_note_line(n);
}

void set_node_tagged(node& n, bool tagged) {
  if (n.tagged() == tagged) return;
  record_value(n, change_kind::tagged, n.tagged());
  n.set_tagged(tagged);
  n.set_changed(true);
}

void set_fold_marks(fold& f, uint64_t mark_1, uint64_t mark_2) {
  if (f.mark_1 == mark_1 && f.mark_2 == mark_2) return;
  buffer* b = recording_buffer(f);
  if (b && !changes_same_field(*b, change_kind::marks, &f)) {
    change& record = new_change(*b, change_kind::marks);
    record.place = &f;
    record.first = f.mark_1;
    record.second = f.mark_2;
  }
  f.mark_1 = mark_1;
  f.mark_2 = mark_2;
}

std::string_view node_text(const node& n) {
  if (const fold_heading* heading = n.heading()) return heading->title.view();
  return n.text();
}

std::size_t node_text_size(const node& n) {
  if (n.is(node_kind::text_line) && !n.is_run()) return node_text_ref(n).size();
  return node_text(n).size();
}

std::string_view node_text_prefix(const node& n, std::size_t length) {
  if (n.is(node_kind::text_line) && !n.is_run()) return node_text_ref(n).prefix(length);
  return node_text(n).substr(0, length);
}

uint64_t text_start_column(const node& n) {
  const fold_heading* heading = n.heading();
  return heading ? uint64_t(heading->indent + fold_mark_width) : 0;
}
