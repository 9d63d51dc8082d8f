#pragma once
// The text subsystem's share of the editor state: the buffer and language
// tables, the current buffer, the undelete stack and what the window is to
// learn of the trees.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "text/buffer.h"
#include "text/history.h"
#include "text/undelete_stack.h"

// Nodes freed or taken out of a tree since the window last looked. The window
// draws again any row that shows one, so that a new node made at a freed
// node's address is never taken for the one on the screen. Past the room
// only the overflow is kept, and every row is drawn again.
struct node_departures {
  static constexpr std::size_t room = 1024;
  std::array<const node*, room> nodes{};
  std::size_t count = 0;
  bool overflowed = false;
};

// The two tables grow as records are made. A slot emptied by a deletion stays
// as a hole that the next record takes, so slot order is creation order with
// reuse, as choice lists and deduction see it.
struct text_state {
  node_departures departures; // first: the trees go before it
  std::vector<std::unique_ptr<buffer>> buffers;
  uint64_t buffer_count = 0; // live records
  uint64_t next_buffer_number = 0;
  std::vector<std::unique_ptr<language>> languages;
  uint64_t language_count = 0; // live records
  buffer* current_buffer = nullptr;
  fold* search_scope = nullptr; // the fold the last search is confined to; freeing it clears this
  undelete_stack undelete;      // shared by all buffers
  history_keys keys;            // the key being handled, for the histories' steps
  int64_t recovery_pid = 0; // the process recovery files name; 0: this one (tests name others)
  // The last node fold_holding had to look for and its fold: a walk along a
  // list finds each next node's fold at once. Taking a node out forgets it.
  const node* holder_hint_node = nullptr;
  fold* holder_hint_fold = nullptr;
  // The node whose line in its fold the recovery journal last worked out, and
  // that line: the next change near it is placed from there (an undo goes
  // from line to line far from the cursor). A node put in or taken out
  // anywhere, a read and the end of every key forget it.
  const fold* journal_hint_fold = nullptr;
  const node* journal_hint_node = nullptr;
  uint64_t journal_hint_line = 0;
  // Set while the window owes the rows of a layout it has not worked out
  // (keys typed ahead): called before any change to which node a row of a
  // list would show (a node linked in, taken out or freed, a fold opened or
  // closed), so that the window works them out from the lists as they are.
  void (*before_layout_change)() = nullptr;

  text_state() = default;
  text_state(const text_state&) = delete;
  text_state& operator=(const text_state&) = delete;
  ~text_state(); // frees every tree without telling the window (it goes too)
};

text_state& text(); // the editor's text state (the editor state object holds it)

// Tells the window, when it asked, that the rows of a list are about to change.
inline void note_layout_change() {
  if (void (*owed)() = text().before_layout_change) owed();
}
