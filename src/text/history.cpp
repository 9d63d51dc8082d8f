/*
 * Records the changes made to a buffer's tree and applies them in either direction. A node
 * operation asks recording_buffer where to record, then new_change appends to the open step,
 * opening one when needed; close_step ends it and trims the oldest steps to the limits. The deques
 * of changes and steps run in the same order, and done_changes and done_steps divide them into
 * what is applied and what can be redone, so the two counts must move together. undo_step and
 * redo_step work through apply_changes, which turns a partly applied step back when one of its
 * changes refuses.
 */
#include "text/history.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "base/editor_error.h"
#include "text/buffer.h"
#include "text/text_state.h"
#include "text/fold_entry.h"
#include "text/node.h"
#include "text/recovery.h"

// ---------------------------------------------------------------------------
// One change

change::change(change&& other) noexcept
    : kind(other.kind), owns_node(other.owns_node), index(other.index), first(other.first),
      second(other.second), place(other.place), held(std::exchange(other.held, nullptr)) {
  // Ownership goes with the pointer; left set, the moved-from destructor would hand free_node a
  // null pointer.
  other.owns_node = false;
}

// Destroys and rebuilds in place. Without the self check the destructor would free what is about
// to be moved; the constructor is noexcept, so the object is not left destroyed halfway.
change& change::operator=(change&& other) noexcept {
  if (this == &other) return *this;
  this->~change();
  new (this) change(std::move(other));
  return *this;
}

change::~change() {
  if (holds_text()) {
    // The temporary takes the storage back and frees it at the end of the statement.
    line_text::adopt(static_cast<unsigned char*>(held));
  } else if (owns_node) {
    free_node(static_cast<node*>(held));
  }
  held = nullptr;
}

void change::release_node() {
  if (holds_text() || !owns_node) return; // a text is freed as usual
  // Deleted directly, not through free_node as in the destructor; clearing owns_node and held
  // keeps the destructor from freeing it again.
  delete static_cast<node*>(held);
  owns_node = false;
  held = nullptr;
}

void history::release_without_window() {
  for (change& c : changes) c.release_node();
}

// ---------------------------------------------------------------------------
// Recording

namespace {

// Tries the current buffer first, then every slot; nullptr means the tree belongs to no buffer.
buffer* buffer_of_top(const fold* top) {
  buffer* current = text().current_buffer;
  if (current && current->top_fold.get() == top) return current;
  for (auto& slot : text().buffers)
    if (slot && slot->top_fold.get() == top) return slot.get();
  return nullptr;
}

// An estimate for the byte limit: length + 2 rounded up to a multiple of 16, so 14 counts as 16,
// 15 as 32, and an empty text as 0.
std::size_t text_bytes(std::size_t length) {
  return length ? (length + 2 + 15) & ~std::size_t(15) : 0;
}

// The cursor is where a typed run left it: the next typed character goes on.
bool continues_run(const history& h, const buffer& b) {
  const history_keys& keys = text().keys;
  if (keys.running == key_kind::command || keys.previous != keys.running) return false;
  if (h.done_steps == 0 || h.done_steps != h.steps.size()) return false;
  // A step that ends at the saved state is not extended: that state would then lie inside a step,
  // where no undo could stop.
  if (h.saved_step == long(h.done_steps)) return false;
  const history_step& last = h.steps.back();
  if (last.run != keys.running) return false;
  if (keys.running == key_kind::pasted) return true;
  return last.line_after == b.line && last.column_after == b.current_fold->cursor_column;
}

// What could have been redone goes when a new change is made.
void drop_redo(history& h) {
  if (h.done_steps == h.steps.size()) return;
  // A saved state among the dropped steps can't be reached again: saved at 5 and undone to 3, a
  // new change makes it -1.
  if (h.saved_step > long(h.done_steps)) h.saved_step = -1;
  while (h.steps.size() > h.done_steps) {
    h.bytes -= h.steps.back().bytes;
    h.steps.pop_back();
  }
  while (h.changes.size() > h.done_changes) h.changes.pop_back();
}

void open_step(buffer& b) {
  history& h = b.changes;
  drop_redo(h);
  // An unmodified buffer matches its file at this count. Noted before continues_run looks at
  // saved_step, so that the first character typed after a save begins a new step.
  if (b.modified == 0) h.saved_step = long(h.done_steps);
  if (continues_run(h, b)) {
    h.step_open = true;
    return;
  }
  history_step step;
  const history_keys& keys = text().keys;
  // The key may have moved the cursor before its first change, so the position noted when the key
  // came is used; a buffer that was not current then gives its present cursor.
  const bool since_key = keys.began_in == &b;
  step.line_before = since_key ? keys.line : b.line;
  step.column_before = since_key ? keys.column : b.current_fold ? b.current_fold->cursor_column : 0;
  step.run = text().keys.running;
  step.bytes = sizeof(history_step);
  h.steps.push_back(step);
  h.bytes += step.bytes;
  ++h.done_steps;
  h.step_open = true;
}

// The oldest step's changes are the first ones in the deque, so both are cut at the front and the
// counts shift down with them.
void drop_oldest_step(history& h) {
  const history_step oldest = h.steps.front();
  h.steps.pop_front();
  for (uint32_t k = 0; k < oldest.changes; ++k) h.changes.pop_front();
  h.bytes -= oldest.bytes;
  --h.done_steps;
  h.done_changes -= oldest.changes;
  // Counts shift by one: 3 becomes 2, while 0, the state before the dropped step, becomes -1
  // because undo no longer reaches it.
  if (h.saved_step >= 0) --h.saved_step;
}

// The newest done step stays even when it alone is over the byte limit, so the last action can
// still be undone.
void keep_within_limits(history& h) {
  bool dropped = false;
  // Only steps that are done go, and never the newest of them.
  while (h.done_steps > 1 && (h.steps.size() > h.step_limit || h.bytes > h.byte_limit)) {
    drop_oldest_step(h);
    dropped = true;
  }
  if (dropped && !h.told_oldest_dropped) {
    // Stays set until clear_history, so later drops raise no second notice.
    h.told_oldest_dropped = true;
    h.oldest_dropped_untold = true;
  }
}

bool is_content_change(change_kind kind) {
  return kind != change_kind::marks && kind != change_kind::tagged;
}

} // namespace

buffer* recording_buffer(const fold& f) {
  if (text().keys.applying) return nullptr;
  const fold* top = &f;
  while (top->parent) top = top->parent;
  buffer* b = buffer_of_top(top);
  return b && !b->changes.paused ? b : nullptr;
}

buffer* recording_buffer(const node& n) {
  if (text().keys.applying) return nullptr;
  const fold* holder = fold_holding(n);
  return holder ? recording_buffer(*holder) : nullptr;
}

// The caller fills in place, held and the other fields. The reference outlives later appends,
// since a deque does not move its elements when it grows at an end.
change& new_change(buffer& b, change_kind kind) {
  history& h = b.changes;
  if (!h.step_open) open_step(b);
  h.changes.emplace_back();
  change& c = h.changes.back();
  c.kind = kind;
  history_step& step = h.steps.back();
  ++step.changes;
  ++h.done_changes;
  // The step and the history count the same bytes, because dropping a step subtracts its sum from
  // the history's.
  step.bytes += sizeof(change);
  h.bytes += sizeof(change);
  if (is_content_change(kind)) step.content = true;
  return c;
}

bool changes_same_field(buffer& b, change_kind kind, const void* place) {
  return same_field_change(b, kind, place) != nullptr;
}

change* same_field_change(buffer& b, change_kind kind, const void* place) {
  history& h = b.changes;
  if (!h.step_open) open_step(b); // a typed run's step goes on from the key before
  // In a step with no changes yet, changes.back() would belong to the step before, or not exist.
  if (h.steps.back().changes == 0) return nullptr;
  change& last = h.changes.back();
  return last.kind == kind && last.place == place ? &last : nullptr;
}

// Call it before count_change_bytes: only the size of the record is subtracted here. The step
// stays, even with no changes left.
void drop_last_change(buffer& b) {
  history& h = b.changes;
  h.changes.pop_back();
  history_step& step = h.steps.back();
  --step.changes;
  --h.done_changes;
  step.bytes -= uint32_t(sizeof(change));
  h.bytes -= sizeof(change);
}

void count_change_bytes(buffer& b, std::size_t bytes) {
  history& h = b.changes;
  // One capped figure goes into both sums. The cap, 268435455, is still far above the default
  // limit of 16777216 bytes.
  const auto counted = uint32_t(std::min<std::size_t>(bytes, 0xFFFFFFF));
  h.steps.back().bytes += counted;
  h.bytes += counted;
}

// Walks the tree with its own stack, not by recursion, so deeply nested folds do not use up the
// call stack.
std::size_t node_bytes(const node& n) {
  std::size_t bytes = 0;
  std::vector<const node*> pending{&n};
  while (!pending.empty()) {
    const node* at = pending.back();
    pending.pop_back();
    bytes += sizeof(node);
    if (const fold* f = at->fold_record()) {
      bytes += sizeof(fold) + text_bytes(f->tag().size());
      for (const node* child = f->first.raw(); child; child = child->next.raw())
        pending.push_back(child);
    } else if (const virtual_fold* v = at->virtual_record()) {
      bytes += sizeof(virtual_fold) + text_bytes(v->file_name().size());
    } else if (at->is_run()) {
      bytes += at->run_text_bytes();
    } else {
      bytes += text_bytes(at->text().size());
    }
  }
  return bytes;
}

// ---------------------------------------------------------------------------
// Steps

void begin_key_changes(key_kind kind) {
  history_keys& keys = text().keys;
  keys.running = kind;
  const buffer* b = text().current_buffer;
  keys.began_in = b;
  keys.line = b ? b->line : 0;
  keys.column = b && b->current_fold ? b->current_fold->cursor_column : 0;
}

void close_step(buffer& b) {
  history& h = b.changes;
  if (b.modified == 0 && !h.step_open) h.saved_step = long(h.done_steps); // written or read here
  if (!h.step_open) return;
  h.step_open = false;
  history_step& step = h.steps.back();
  // continues_run compares this position with the cursor at the next typed key.
  step.line_after = b.line;
  step.column_after = b.current_fold ? b.current_fold->cursor_column : 0;
  // Must come before the trimming, which shifts saved_step along with done_steps.
  if (b.modified == 0) h.saved_step = long(h.done_steps);
  keep_within_limits(h);
}

// Closes the steps of all buffers, since a key may change others than the current one. With
// running back at command, a change made between keys does not join a typed run.
void end_key_changes() {
  for (auto& slot : text().buffers)
    if (slot) close_step(*slot);
  history_keys& keys = text().keys;
  keys.previous = keys.running;
  keys.running = key_kind::command;
  keys.began_in = nullptr;
}

void clear_history(buffer& b) {
  history& h = b.changes;
  std::deque<change>().swap(h.changes); // clear() would keep the deques' blocks
  std::deque<history_step>().swap(h.steps);
  h.done_steps = h.done_changes = 0;
  h.step_open = false;
  h.saved_step = 0;
  h.bytes = 0;
  h.told_oldest_dropped = false;
}

history_pause::history_pause(buffer& b) : paused_(b.changes) {
  // A count, not a flag, so pauses may nest; the buffer must outlive the pause.
  ++paused_.paused;
}
history_pause::~history_pause() {
  --paused_.paused;
}

void forget_saved_state(buffer& b) {
  // With -1, undo and redo leave the buffer marked modified until close_step finds it unmodified
  // and notes a new saved step.
  b.changes.saved_step = -1;
}

// ---------------------------------------------------------------------------
// Undo and redo

namespace {

enum class outcome { applied, refused };

// While a step is applied nothing is recorded.
class applying_scope {
public:
  // Makes recording_buffer return nullptr; otherwise the node operations used below could record
  // into the history being walked.
  applying_scope() { text().keys.applying = true; }
  ~applying_scope() { text().keys.applying = false; }
  applying_scope(const applying_scope&) = delete;
  applying_scope& operator=(const applying_scope&) = delete;
};

outcome link_held_node(change& c) {
  fold& f = *static_cast<fold*>(c.place);
  // The index must name an existing node, so a node is never linked in after the last one. With 3
  // nodes, 0 to 2 are accepted; unlink_held_node likewise refuses the last node.
  if (!c.owns_node || c.index >= f.node_count) return outcome::refused;
  node* n = static_cast<node*>(c.held);
  seek_index(f, c.index);
  node_ptr owned(n);
  c.owns_node = false;
  insert_node(f, std::move(owned));
  return outcome::applied;
}

outcome unlink_held_node(change& c) {
  fold& f = *static_cast<fold*>(c.place);
  if (c.owns_node || c.index + 1 >= f.node_count) return outcome::refused;
  seek_index(f, c.index);
  // After linking, held still points to the node without owning it. If another node stands at the
  // index, the tree is not as the change left it.
  if (f.current != c.held) return outcome::refused;
  node_ptr taken = remove_node(f);
  note_node_gone(taken.get());
  c.held = taken.release();
  c.owns_node = true;
  return outcome::applied;
}

// The bytes the text holds at the splice's place exchanged for those it keeps.
outcome exchange_spliced_bytes(change& c) {
  node& n = *static_cast<node*>(c.place);
  // Compares by subtraction so that the sum can't overflow: in a text of 10 bytes, index 8 with
  // first 3 is refused, since only 2 bytes remain.
  if (c.index > node_text(n).size() || c.first > node_text(n).size() - c.index)
    return outcome::refused;
  line_text other = line_text::adopt(static_cast<unsigned char*>(c.held));
  line_text taken;
  try {
    taken = exchange_node_bytes(n, std::size_t(c.index), std::size_t(c.first), other.view());
  } catch (const std::bad_alloc&) {
    // Given back to the change, or other would free the bytes on return.
    c.held = other.release();
    return outcome::refused;
  }
  // The change now describes its own inverse: with 2 bytes in the text and 1 held, first becomes 1
  // and the 2 bytes are held.
  c.first = other.size();
  c.held = taken.release();
  n.set_changed(true);
  return outcome::applied;
}

void swap_value(uint64_t& field, uint64_t& other) {
  std::swap(field, other);
}

// Applies one change backwards (undo) or forwards; the swaps are their own inverse.
outcome apply(change& c, bool backwards) {
  switch (c.kind) {
  case change_kind::insert: return backwards ? unlink_held_node(c) : link_held_node(c);
  case change_kind::remove: {
    if (!backwards) return unlink_held_node(c);
    const uint64_t mark_1 = c.first, mark_2 = c.second;
    outcome linked = link_held_node(c);
    if (linked == outcome::applied) {
      fold& f = *static_cast<fold*>(c.place);
      // Set after linking, so the marks from before the removal win over whatever the insertion
      // did to them. They are copied, not swapped, and serve every later undo.
      f.mark_1 = mark_1;
      f.mark_2 = mark_2;
    }
    return linked;
  }
  case change_kind::text: {
    node& n = *static_cast<node*>(c.place);
    line_text other = line_text::adopt(static_cast<unsigned char*>(c.held));
    c.held = exchange_node_text(n, std::move(other)).release();
    n.set_changed(true);
    return outcome::applied;
  }
  case change_kind::splice: return exchange_spliced_bytes(c);
  case change_kind::indent:
  case change_kind::open: {
    node& n = *static_cast<node*>(c.place);
    fold_heading* heading = n.heading();
    if (!heading) return outcome::refused;
    if (c.kind == change_kind::indent) {
      swap_value(heading->indent, c.first);
    } else {
      const bool was_open = heading->open;
      note_layout_change();
      heading->open = c.first != 0;
      c.first = was_open;
    }
    n.set_changed(true);
    if (c.kind == change_kind::indent)
      recovery_note_rewrite(n);
    else
      recovery_note_line(n);
    return outcome::applied;
  }
  case change_kind::tagged: {
    node& n = *static_cast<node*>(c.place);
    const bool was = n.tagged();
    n.set_tagged(c.first != 0);
    c.first = was;
    n.set_changed(true);
    return outcome::applied;
  }
  case change_kind::marks: {
    fold& f = *static_cast<fold*>(c.place);
    swap_value(f.mark_1, c.first);
    swap_value(f.mark_2, c.second);
    return outcome::applied;
  }
  }
  return outcome::refused;
}

// Applies the changes [first, first + count) backwards or forwards, all or
// nothing: when one refuses, those already applied are turned back.
outcome apply_changes(history& h, std::size_t first, std::size_t count, bool backwards) {
  applying_scope applying;
  for (std::size_t k = 0; k < count; ++k) {
    // Undo goes from the last change to the first, as each index fits the tree its change was made
    // in: first 10 and count 3 give 12, 11, 10.
    std::size_t at = backwards ? first + count - 1 - k : first + k;
    outcome result = apply(h.changes[at], backwards);
    if (result == outcome::applied) continue;
    // Reverses the order again: if 10 refuses after 12 and 11, then 11 and 12 are applied the
    // opposite way.
    for (std::size_t j = k; j-- > 0;) {
      std::size_t back = backwards ? first + count - 1 - j : first + j;
      apply(h.changes[back], !backwards);
    }
    return result;
  }
  return outcome::applied;
}

// Whether any step between the two step counts changes what the file holds.
bool content_differs(const history& h, long from, long to) {
  if (from < 0 || to < 0) return true;
  // Step k leads from count k to k + 1: between 3 and a saved 5, steps 3 and 4 are looked at.
  for (long k = std::min(from, to); k < std::max(from, to); ++k)
    if (h.steps[std::size_t(k)].content) return true;
  return false;
}

std::string refusal(const char* what) {
  return std::string("can't ") + what + " this change";
}

void mark_modified_as_steps_say(buffer& b) {
  history& h = b.changes;
  b.modified = content_differs(h, long(h.done_steps), h.saved_step);
}

} // namespace

step_result undo_step() {
  buffer& b = current_buffer();
  // Ends a step still open, so that its end position and the saved step are noted before the
  // counts move.
  close_step(b);
  history& h = b.changes;
  if (h.done_steps == 0) editor_error_message("nothing to undo");
  const history_step& step = h.steps[h.done_steps - 1];
  // Read before anything is applied, so that a refusal can return the cursor to where it was.
  const uint64_t line = b.line, column = b.current_fold->cursor_column;
  const std::size_t first = h.done_changes - step.changes;
  outcome result = apply_changes(h, first, step.changes, true);
  if (result != outcome::applied) return {line, column, refusal("undo")};
  // The counts move only after success; mark_modified_as_steps_say needs the new one.
  --h.done_steps;
  h.done_changes = first;
  mark_modified_as_steps_say(b);
  return {step.line_before, step.column_before, {}};
}

step_result redo_step() {
  buffer& b = current_buffer();
  close_step(b);
  history& h = b.changes;
  if (h.done_steps == h.steps.size()) editor_error_message("nothing to redo");
  // The first undone step; its changes begin at done_changes.
  const history_step& step = h.steps[h.done_steps];
  const uint64_t line = b.line, column = b.current_fold->cursor_column;
  outcome result = apply_changes(h, h.done_changes, step.changes, false);
  if (result != outcome::applied) return {line, column, refusal("redo")};
  ++h.done_steps;
  h.done_changes += step.changes;
  mark_modified_as_steps_say(b);
  return {step.line_after, step.column_after, {}};
}

std::string_view history_notice(buffer& b) {
  if (!std::exchange(b.changes.oldest_dropped_untold, false)) return {};
  return "oldest changes can no longer be undone";
}
