#pragma once
// The tree of a buffer: text lines, folds, virtual folds and end markers.
//
// A fold owns a doubly linked list of nodes that always ends with its end
// marker, and keeps its own cursor, block marks and line counts. Line numbers
// are those of the buffer written as a folded file: a fold adds a start and an
// end line, a virtual fold is one line, open and closed folds count alike.
// Counts, indices, lines and columns are 64 bits and never wrap.
#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "text/block_pool.h"
#include "text/line_text.h"

class line_block;

enum class node_kind : uint8_t { text_line = 0, fold = 1, virtual_fold = 2, end_marker = 3 };

constexpr uint8_t node_tagged_flag = 0x40;
constexpr uint8_t node_changed_flag = 0x80;
constexpr uint64_t mark_unset = UINT64_MAX;
constexpr uint64_t wanted_column_end = UINT64_MAX;

struct node;
struct fold;

// The fields a fold and a virtual fold share, in the same order: the title
// (a fold's tag, a virtual fold's file name), the indent and the open flag.
struct fold_heading {
  line_text title;
  uint64_t indent = 0;
  bool open = false;
};

struct alignas(16) virtual_fold : fold_heading {
  std::string_view file_name() const { return title.view(); }

  // From the record pool, as folds: a file of many folds costs no allocator call for each.
  static void* operator new(std::size_t size) { return record_pool().allocate(size); }
  static void operator delete(void* piece, std::size_t size) { record_pool().release(piece, size); }
};

// A link of a list. Read through it, a list shows every line as a node of its
// own: a run (below) that the link reaches opens its line nearest to the
// reader as a text node, linked in at that end of the run, and the link leads
// to it. forward links (next, a fold's first) open a run's first line, back
// links (prev) its last. raw() gives what is linked, run or not, for the few
// walks that pass over runs whole.
template <bool forward> class node_link {
public:
  node_link() = default;
  node_link(const node_link&) = delete;
  node_link& operator=(const node_link&) = delete;
  node* operator=(node* n) {
    to_ = n;
    return n;
  }
  operator node*() const { return get(); }
  node* operator->() const { return get(); }
  node& operator*() const { return *get(); }
  node* raw() const { return to_; }

private:
  node* get() const;
  mutable node* to_ = nullptr; // opening a run's line changes where it leads, not what the list holds
};

// A node owns its content: the text of a text line, the record of a fold or a
// virtual fold. Its destructor frees the content (a fold with its whole list).
//
// The kind and the two flags live in the low four bits of the content
// pointer, whose targets are all 16-byte aligned.
//
// A run is a node that stands for consecutive lines of a block of the line
// store (text/line_store.h), unchanged since they were read: it counts as
// that many text lines in its fold's indices and line counts. It is never a
// fold's current node and is never seen through a link: reading a link to it
// opens its line at that end (node_link).
struct node {
  node_link<true> next;
  node_link<false> prev;

  node() = default;
  explicit node(node_kind k) : content_word_(uintptr_t(k)) {}
  node(const node&) = delete;
  node& operator=(const node&) = delete;
  ~node(); // frees the content; free_node also notes its departure first

  // Nodes come from the node pool: four words each, no allocator header.
  static void* operator new(std::size_t size) { return node_pool().allocate(size); }
  static void operator delete(void* piece, std::size_t size) { node_pool().release(piece, size); }

  node_kind kind() const { return node_kind(content_word_ & kind_bits); }
  bool is(node_kind k) const { return kind() == k; }
  bool tagged() const { return content_word_ & tagged_bit; }
  bool changed() const { return content_word_ & changed_bit; }
  void set_tagged(bool on) { set_bit(tagged_bit, on); }
  void set_changed(bool on) { set_bit(changed_bit, on); }
  // The kind in the low four bits, the tagged flag 0x40, the changed flag 0x80.
  uint8_t kind_and_flags() const {
    return uint8_t(uint8_t(kind()) | (tagged() ? node_tagged_flag : 0) |
                   (changed() ? node_changed_flag : 0));
  }

  std::string_view text() const;        // text_line; "" for any other kind
  // text_line: the old text is freed, changed is set. Not recorded: for nodes
  // being built; the tree's own lines change through set_node_text.
  void set_text(line_text text);
  fold* fold_record() const;            // fold, else nullptr
  virtual_fold* virtual_record() const; // virtual_fold, else nullptr
  fold_heading* heading() const;        // fold or virtual_fold, else nullptr

  // A run: the lines it stands for, and the text of its k-th line.
  bool is_run() const { return run_count_ != 0; }
  uint64_t run_lines() const { return run_count_; }
  std::string_view run_line(uint64_t k) const;
  std::size_t run_text_bytes() const; // its lines' bytes, without line ends

private:
  friend struct node_access;
  static constexpr uintptr_t kind_bits = 0x3;
  static constexpr uintptr_t tagged_bit = 0x4;
  static constexpr uintptr_t changed_bit = 0x8;
  static constexpr uintptr_t bit_mask = 0xF;

  void set_bit(uintptr_t bit, bool on) {
    content_word_ = on ? content_word_ | bit : content_word_ & ~bit;
  }
  void* content() const { return reinterpret_cast<void*>(content_word_ & ~bit_mask); }
  void set_content(void* content) {
    assert((reinterpret_cast<uintptr_t>(content) & bit_mask) == 0);
    content_word_ = reinterpret_cast<uintptr_t>(content) | (content_word_ & bit_mask);
  }

  uintptr_t content_word_ = 0; // a run: its block
  uint32_t run_first_ = 0;     // a run: its first line in the block
  uint32_t run_count_ = 0;     // a run: how many lines; 0 for every other node
};

// Opens the first (front) or the last line of a run as a text node linked in
// beside what is left of the run, and returns it; a run of one line becomes
// that text node itself. The link that reached the run is the caller's to set.
node* open_run_end(node& run, bool front);

template <bool forward> node* node_link<forward>::get() const {
  if (to_ && to_->is_run()) [[unlikely]]
    to_ = open_run_end(*to_, forward);
  return to_;
}

struct node_deleter {
  void operator()(node* n) const; // free_node
};
using node_ptr = std::unique_ptr<node, node_deleter>;

struct alignas(16) fold : fold_heading {
  uint64_t node_count = 1;
  uint64_t line_count = 1;
  uint64_t cursor_index = 0;
  uint64_t cursor_line = 0;
  uint64_t cursor_column = 0;
  uint64_t wanted_column = 0;
  uint16_t window_row = 4;
  uint64_t mark_1 = mark_unset;
  uint64_t mark_2 = mark_unset;
  node* current = nullptr;
  node_link<true> first;
  node* end_marker = nullptr;
  fold* parent = nullptr;

  fold() = default;
  fold(const fold&) = delete;
  fold& operator=(const fold&) = delete;
  // Folds come from the record pool: a file read with a fold for each of its
  // functions costs no allocator call and no allocator header for each.
  static void* operator new(std::size_t size) { return record_pool().allocate(size); }
  static void operator delete(void* piece, std::size_t size) { record_pool().release(piece, size); }
  ~fold(); // every node of the list, the end marker, the tag (free_fold also forgets them)

  std::string_view tag() const { return title.view(); }
};

struct fold_deleter {
  void operator()(fold* f) const;
};
using fold_ptr = std::unique_ptr<fold, fold_deleter>;

// Making and freeing. Allocation failure throws std::bad_alloc after freeing
// the partial work; the recovery point turns it into error_out_of_memory.
node_ptr make_text_node(std::string_view text);
node_ptr make_text_node(line_text text); // takes the text over
fold_ptr make_fold(std::string_view tag, uint64_t indent, bool open);
node_ptr make_fold_node(std::string_view tag, uint64_t indent, bool open);
node_ptr make_virtual_fold_node(std::string_view file_name, uint64_t indent, bool open);
node_ptr copy_node(const node& n);
void free_node(node* n); // notes its departure (see note_node_gone), then frees
// Records that the node left its tree (freed, or taken out and held), for the
// window to read (text_state::departures).
void note_node_gone(const node* n);
void free_fold(fold* f); // forgets and frees the list; clears the search scope if it is f

uint64_t node_lines(const node& n); // lines the node occupies: nested_line_count + 1; a run's lines
uint64_t node_span(const node& n);  // the indices it takes in its list: a run's lines, else 1

// Runs. A fold whose inserts nothing records (inserts_recorded) takes runs;
// into any other each line goes as a node of its own, so that the history and
// the recovery journal see every line they are told of.
bool fold_takes_runs(const fold& f);
// Lines first .. first + count - 1 of the block go before the fold's current
// node, and the cursor steps past them: they lengthen the run just before the
// cursor when that run ends at the line before in the same block, else they
// start a run (or, in a fold that takes no runs, become nodes of their own).
void append_block_lines(fold& f, line_block& block, uint32_t first, uint32_t count);
// The same into a fold the caller knows takes runs (inserts_recorded is false
// for it): a reader filling a fold asks once, not for every run it puts there.
void append_block_lines_unrecorded(fold& f, line_block& block, uint32_t first, uint32_t count);
// The line at offset k of the run, opened as a text node of its own between
// what is left of the run before and after it; f is the fold whose list holds
// the run.
node* open_run_line(fold& f, node& run, uint64_t k);
// A copy of the run sharing its block.
node_ptr copy_run(const node& run);
// Links a run before f's current node and steps the cursor past it (f takes
// runs; else its lines go in as nodes of their own).
void append_run(fold& f, node_ptr&& run);

// An exact deep copy: texts, flags, marks and cursors as they are.
node_ptr clone_node(const node& n);
// The fold whose list holds n (the end marker knows its fold), or nullptr for a
// node standing alone.
fold* fold_holding(const node& n);

// Changes to the fields of a node or a fold. In a buffer's tree each is
// recorded in the buffer's history (text/history.h).
// The editable text: a text line's text, a fold's tag, a virtual fold's file
// name; never an end marker. The old text is freed and changed is set.
void set_node_text(node& n, line_text text);
void set_node_indent(node& n, uint64_t indent); // fold or virtual fold
void set_node_open(node& n, bool open);         // fold or virtual fold
void set_node_tagged(node& n, bool tagged);
void set_fold_marks(fold& f, uint64_t mark_1, uint64_t mark_2);
// The editable text swapped with another, unrecorded (undo and redo use it).
line_text exchange_node_text(node& n, line_text text);
// The editable text's bytes [position, position + removed) replaced by
// `inserted`: a large text changes in place, and the history keeps only the
// bytes changed (a splice), merged with the splice just before it in the same
// step when the two touch. Changed is set. Throws std::bad_alloc with nothing
// changed.
void splice_node_text(node& n, std::size_t position, std::size_t removed,
                      std::string_view inserted);
// The same unrecorded, for undo and redo: the bytes taken out are returned.
line_text exchange_node_bytes(node& n, std::size_t position, std::size_t removed,
                              std::string_view inserted);
// The editable text as a reader that keeps measures of it sees it.
line_text_view node_text_ref(const node& n);

// The editable text as a line shows it: on a fold or virtual-fold line the
// title, after the indentation and the four-character fold mark.
constexpr uint16_t fold_mark_width = 4;
std::string_view node_text(const node& n);   // "" for an end marker
// Its length, and its first `length` bytes: what a reader near an edit asks
// for, so that a long line's gap is left where it is (text/line_text.h).
std::size_t node_text_size(const node& n);
std::string_view node_text_prefix(const node& n, std::size_t length);
uint64_t text_start_column(const node& n);

// Queries and cursor operations on one fold. Moves return the signed change of
// the fold's cursor_line, which the caller adds to the buffer's line number.
uint64_t nested_line_count(const node& n);
// Links n before the current node and makes it current; n is taken (left empty).
void insert_node(fold& f, node_ptr&& n);
// Whether insert_node into f is recorded (by the history or the recovery file
// of the buffer whose tree holds f). A reader filling a fold asks once and
// then inserts with insert_unrecorded_node, which links the same way without
// looking for the buffer again for every line.
bool inserts_recorded(const fold& f);
void insert_unrecorded_node(fold& f, node_ptr&& n);
// Unlinks the current node (never the end marker). From a buffer's tree the
// history keeps the node itself and the caller gets an exact copy of it.
node_ptr remove_node(fold& f);
// The same for a node that is not wanted: it goes, and no copy is made for a
// history that keeps it.
void delete_node(fold& f);
int64_t step_forward(fold& f); // never on the end marker
int64_t step_back(fold& f);    // never on the first node
int64_t rewind_fold(fold& f);
int64_t go_to_fold_end(fold& f);
// Both walk over runs and folds whole from the nearest of the first node, the
// cursor and the end marker, opening only the line they stop on.
int64_t seek_index(fold& f, uint64_t index);
// One step, or past the whole of the runs next to the cursor on that side (to
// the node beyond them; backwards, to the first line when they begin the fold):
// for walks that look for what a run's lines never are, such as tagged
// lines, without opening the lines passed.
int64_t step_forward_over_run(fold& f); // never on the end marker
int64_t step_back_over_run(fold& f);    // never on the first node
// To the node that holds line `line` of the fold (counted from its first
// child, as cursor_line is): a fold node for any of its lines.
int64_t seek_line(fold& f, uint64_t line);
// Moves the children of a fold node into destination before its current node.
uint64_t move_children(node& source_fold_node, fold& destination);

// The elements of f's list that hold indices first .. end - 1, as they are
// stored, in order, without opening a line: visit(n, from, count) gets each
// with the offset in it of its first index in the range and how many of its
// indices are in it (a run's lines; 0 and 1 for any other node). It walks
// from the nearer of the first node and the cursor, and stops when visit
// returns false; false then.
template <typename Visit>
bool for_each_stored_in_range(const fold& f, uint64_t first, uint64_t end, Visit&& visit) {
  if (first >= end) return true;
  const bool from_start = first < f.cursor_index && first < f.cursor_index - first;
  const node* at = from_start ? f.first.raw() : f.current;
  uint64_t index = from_start ? 0 : f.cursor_index;
  while (index > first) {
    at = at->prev.raw();
    index -= node_span(*at);
  }
  while (index + node_span(*at) <= first) {
    index += node_span(*at);
    at = at->next.raw();
  }
  while (index < end) {
    const uint64_t span = node_span(*at);
    const uint64_t from = first > index ? first - index : 0;
    const uint64_t to = end - index < span ? end - index : span;
    if (!visit(*at, from, to - from)) return false;
    index += span;
    at = at->next.raw();
  }
  return true;
}
