#pragma once
// The tree of a buffer: text lines, folds, virtual folds and end markers.
//
// A fold owns a doubly linked list of nodes that always ends with its end
// marker, and keeps its own cursor, block marks and line counts. Line numbers
// are those of the buffer written as a folded file: a fold adds a start and an
// end line, a virtual fold is one line, open and closed folds count alike.
// Counts are unsigned 16 bits.
#include <cstdint>
#include <memory>
#include <string_view>

#include "text/line_text.h"

enum class node_kind : uint8_t { text_line = 0, fold = 1, virtual_fold = 2, end_marker = 3 };

constexpr uint8_t node_kind_bits = 0x0F;
constexpr uint8_t node_tagged_flag = 0x40;
constexpr uint8_t node_changed_flag = 0x80;
constexpr uint16_t mark_unset = 0xFFFF;
constexpr uint16_t wanted_column_end = 0xFFFF;

struct node;
struct fold;

// The fields a fold and a virtual fold share, in the same order: the title
// (a fold's tag, a virtual fold's file name), the indent and the open flag.
struct fold_heading {
  line_text title;
  uint16_t indent = 0;
  uint16_t open = 0;
};

struct virtual_fold : fold_heading {
  std::string_view file_name() const { return title.view(); }
};

// A node owns its content: the text of a text line, the record of a fold or a
// virtual fold. Its destructor frees the content (a fold with its whole list).
struct node {
  uint8_t kind_and_flags = 0;
  node* next = nullptr;
  node* prev = nullptr;

  node() = default;
  node(const node&) = delete;
  node& operator=(const node&) = delete;
  ~node();

  node_kind kind() const { return node_kind(kind_and_flags & node_kind_bits); }
  bool is(node_kind k) const { return kind() == k; }
  bool tagged() const { return kind_and_flags & node_tagged_flag; }
  bool changed() const { return kind_and_flags & node_changed_flag; }
  void set_tagged(bool on);
  void set_changed(bool on);

  std::string_view text() const;     // text_line; "" for any other kind
  void set_text(line_text text);     // text_line: the old text is freed
  fold* fold_record() const;         // fold, else nullptr
  virtual_fold* virtual_record() const; // virtual_fold, else nullptr
  fold_heading* heading() const;     // fold or virtual_fold, else nullptr

private:
  friend struct node_access;
  void* content_ = nullptr;
};

struct node_deleter {
  void operator()(node* n) const; // free_node
};
using node_ptr = std::unique_ptr<node, node_deleter>;

struct fold : fold_heading {
  uint16_t node_count = 1;
  uint16_t line_count = 1;
  uint16_t cursor_index = 0;
  uint16_t cursor_line = 0;
  uint16_t cursor_column = 0;
  uint16_t wanted_column = 0;
  uint16_t window_row = 4;
  uint16_t mark_1 = mark_unset;
  uint16_t mark_2 = mark_unset;
  node* current = nullptr;
  node* first = nullptr;
  node* end_marker = nullptr;
  fold* parent = nullptr;

  fold() = default;
  fold(const fold&) = delete;
  fold& operator=(const fold&) = delete;
  ~fold(); // free_fold: every node of the list, the end marker, the tag

  std::string_view tag() const { return title.view(); }
};

struct fold_deleter {
  void operator()(fold* f) const;
};
using fold_ptr = std::unique_ptr<fold, fold_deleter>;

// Making and freeing. Allocation failure throws std::bad_alloc after freeing
// the partial work; the recovery point turns it into error 1.
node_ptr make_text_node(std::string_view text);
fold_ptr make_fold(std::string_view tag, uint16_t indent, uint16_t open);
node_ptr make_fold_node(std::string_view tag, uint16_t indent, uint16_t open);
node_ptr make_virtual_fold_node(std::string_view file_name, uint16_t indent, uint16_t open);
node_ptr copy_node(const node& n);
void free_node(node* n); // tells the window to forget it, then frees
void free_fold(fold* f);

// Queries and cursor operations on one fold. Moves return the signed change of
// the fold's cursor_line, which the caller adds to the buffer's line number.
uint16_t nested_line_count(const node& n);
void insert_node(fold& f, node_ptr n);
node_ptr remove_node(fold& f); // never on the end marker
int16_t step_forward(fold& f); // never on the end marker
int16_t step_back(fold& f);    // never on the first node
int16_t rewind_fold(fold& f);
int16_t go_to_fold_end(fold& f);
int16_t seek_index(fold& f, uint16_t index);
uint16_t move_children(node& source_fold_node, fold& destination);
