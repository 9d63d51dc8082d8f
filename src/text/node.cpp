#include "text/node.h"

#include <vector>

#include "display/window.h"
#include "entry/editor_state.h"

// The one place that reads and writes a node's content pointer.
struct node_access {
  static void* content(const node& n) { return n.content(); }
  static void set_content(node& n, void* content) { n.set_content(content); }
};

namespace {
node_ptr make_node(node_kind kind, void* content) {
  node_ptr n(new node(kind));
  node_access::set_content(*n, content);
  return n;
}

fold& top_of(fold& f) {
  fold* top = &f;
  while (top->parent) top = top->parent;
  return *top;
}

void add_lines_up(fold* f, uint16_t lines) {
  for (; f; f = f->parent) f->line_count = uint16_t(f->line_count + lines);
}

void subtract_lines_up(fold* f, uint16_t lines) {
  for (; f; f = f->parent) f->line_count = uint16_t(f->line_count - lines);
}

// Freeing walks one list without recursion, however deep the folds nest: a
// fold node's own list is spliced in before the node that follows it, so its
// record is empty by the time it is freed.
node* splice_nested_list(node& n, node* next) {
  fold* inner = n.fold_record();
  if (!inner || !inner->first) return next;
  inner->end_marker->next = next;
  next = inner->first;
  inner->first = inner->current = inner->end_marker = nullptr;
  return next;
}

// The plain teardown of a list: no window is told (the owner knows it shows none).
void delete_list(node* first) {
  while (first) {
    node* next = splice_nested_list(*first, first->next);
    delete first;
    first = next;
  }
}
} // namespace

node::~node() {
  void* content = this->content();
  set_content(nullptr);
  switch (kind()) {
  case node_kind::text_line: line_text::adopt(static_cast<unsigned char*>(content)); break;
  case node_kind::fold: delete static_cast<fold*>(content); break;
  case node_kind::virtual_fold: delete static_cast<virtual_fold*>(content); break;
  case node_kind::end_marker: break;
  }
}

std::string_view node::text() const {
  if (!is(node_kind::text_line)) return {};
  return line_text::view_of(static_cast<const unsigned char*>(content()));
}

void node::set_text(line_text text) {
  if (!is(node_kind::text_line)) return;
  line_text old = line_text::adopt(static_cast<unsigned char*>(content()));
  set_content(text.release());
  set_changed(true);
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
  delete_list(first);
  first = current = end_marker = nullptr;
}

void node_deleter::operator()(node* n) const {
  free_node(n);
}
void fold_deleter::operator()(fold* f) const {
  free_fold(f);
}

node_ptr make_text_node(std::string_view text) {
  line_text copy(text);
  node_ptr n = make_node(node_kind::text_line, nullptr);
  node_access::set_content(*n, copy.release());
  return n;
}

fold_ptr make_fold(std::string_view tag, uint16_t indent, uint16_t open) {
  fold_ptr f(new fold);
  f->title = line_text(tag);
  f->indent = indent;
  f->open = open;
  node* end = new node(node_kind::end_marker);
  f->first = f->current = f->end_marker = end;
  return f;
}

node_ptr make_fold_node(std::string_view tag, uint16_t indent, uint16_t open) {
  fold_ptr f = make_fold(tag, indent, open);
  node_ptr n = make_node(node_kind::fold, f.get());
  f.release();
  return n;
}

node_ptr make_virtual_fold_node(std::string_view file_name, uint16_t indent, uint16_t open) {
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
  levels.push_back({n.fold_record(), n.fold_record()->first, copy_single_node(n)});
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
    level.next_child = child.next;
    if (const fold* inner = child.fold_record())
      levels.push_back({inner, inner->first, copy_single_node(child)});
    else
      append_copy(*level.copy->fold_record(), copy_single_node(child));
  }
}

void free_node(node* n) {
  if (!n) return;
  forget_node(n);
  if (n->is(node_kind::fold)) {
    fold* f = n->fold_record();
    node_access::set_content(*n, nullptr);
    free_fold(f);
  }
  delete n;
}

void free_fold(fold* f) {
  if (!f) return;
  node* p = f->first;
  f->first = f->current = f->end_marker = nullptr;
  while (p) {
    node* next = splice_nested_list(*p, p->next);
    if (fold* inner = p->fold_record()) {
      node_access::set_content(*p, nullptr);
      free_fold(inner); // its list is already spliced out: no deeper call
    }
    free_node(p);
    p = next;
  }
  if (ed().text.search_scope == f) ed().text.search_scope = nullptr;
  delete f;
}

uint16_t nested_line_count(const node& n) {
  const fold* f = n.fold_record();
  return f ? f->line_count : 0;
}

uint32_t node_lines(const node& n) {
  return uint32_t(nested_line_count(n)) + 1;
}

bool fold_has_room(const fold& f, uint32_t lines) {
  const fold* top = &f;
  while (top->parent) top = top->parent;
  return top->line_count + uint64_t(lines) <= max_buffer_lines;
}

void insert_node(fold& f, node_ptr&& n) {
  const uint32_t lines = node_lines(*n);
  if (!fold_has_room(f, lines)) throw line_limit_error();
  node* added = n.release();
  node* cur = f.current;
  node* prv = cur->prev;
  cur->prev = added;
  added->next = cur;
  added->prev = prv;
  if (prv)
    prv->next = added;
  else
    f.first = added;
  if (f.mark_1 != mark_unset && f.mark_1 >= f.cursor_index) ++f.mark_1;
  if (f.mark_2 != mark_unset && f.mark_2 >= f.cursor_index) ++f.mark_2;
  f.current = added;
  ++f.node_count;
  add_lines_up(&f, uint16_t(lines));
  if (fold* child = added->fold_record()) child->parent = &f;
}

node_ptr remove_node(fold& f) {
  node* cur = f.current;
  node* prv = cur->prev;
  node* nxt = cur->next;
  nxt->prev = prv;
  if (prv)
    prv->next = nxt;
  else
    f.first = nxt;
  if (f.mark_1 != mark_unset && f.mark_1 > f.cursor_index) --f.mark_1;
  if (f.mark_2 != mark_unset && f.mark_2 > f.cursor_index) --f.mark_2;
  f.current = nxt;
  --f.node_count;
  subtract_lines_up(&f, uint16_t(node_lines(*cur)));
  if (fold* child = cur->fold_record()) child->parent = nullptr;
  cur->next = cur->prev = nullptr;
  return node_ptr(cur);
}

int16_t step_forward(fold& f) {
  const uint16_t d = uint16_t(node_lines(*f.current));
  f.cursor_line = uint16_t(f.cursor_line + d);
  f.current = f.current->next;
  ++f.cursor_index;
  return int16_t(d);
}

int16_t step_back(fold& f) {
  node* p = f.current->prev;
  const uint16_t d = uint16_t(node_lines(*p));
  f.cursor_line = uint16_t(f.cursor_line - d);
  f.current = p;
  --f.cursor_index;
  return int16_t(uint16_t(-d));
}

int16_t rewind_fold(fold& f) {
  const uint16_t change = uint16_t(-f.cursor_line);
  f.current = f.first;
  f.cursor_index = 0;
  f.cursor_line = 0;
  return int16_t(change);
}

int16_t go_to_fold_end(fold& f) {
  const uint16_t change = uint16_t(f.line_count - 1 - f.cursor_line);
  f.current = f.end_marker;
  f.cursor_index = uint16_t(f.node_count - 1);
  f.cursor_line = uint16_t(f.line_count - 1);
  return int16_t(change);
}

int16_t seek_index(fold& f, uint16_t index) {
  uint16_t change = 0;
  while (f.cursor_index < index) change = uint16_t(change + step_forward(f));
  while (f.cursor_index > index) change = uint16_t(change + step_back(f));
  return int16_t(change);
}

uint16_t move_children(node& source_fold_node, fold& destination) {
  fold& source = *source_fold_node.fold_record();
  const uint16_t count = uint16_t(source.node_count - 1);
  if (&top_of(source) != &top_of(destination) &&
      !fold_has_room(destination, uint32_t(source.line_count) - 1))
    throw line_limit_error();
  go_to_fold_end(source);
  for (uint16_t i = 0; i < count; ++i) {
    step_back(source);
    insert_node(destination, remove_node(source));
  }
  return count;
}
