#pragma once
// The history of a buffer: every change made to its tree, grouped in steps,
// so that a step can be taken back and applied again.
//
// The node operations record what they change (a node linked in or taken out,
// a text, an indent, an open flag, a tagged flag, a fold's marks) in the
// history of the buffer whose tree holds it; changes to nodes outside every
// buffer's tree are not recorded. A node taken out of a tree stays with the
// history, and whoever took it out gets an exact copy: so every node and fold
// a change names is alive, in the tree or in the history, for as long as the
// change is kept. Undoing applies the changes of a step backwards, redoing
// forwards; each change swaps what the tree holds with what the change holds.
//
// One step is what one key's action changed; typed characters continue the
// step of the characters typed just before them on the same line, pasted text
// the step of the paste it belongs to.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "text/line_text.h"

struct node;
struct fold;
struct buffer;

enum class change_kind : uint8_t { insert, remove, text, splice, indent, open, tagged, marks };

// What the key being handled is, for the grouping of steps.
enum class key_kind : uint8_t { command, typed, pasted };

struct change {
  change_kind kind = change_kind::text;
  bool owns_node = false; // held is a node out of the tree, owned here
  uint64_t index = 0;     // insert, remove: the node's index in its fold; splice: the byte
  // indent, open, tagged: the other value; marks: the other two marks;
  // remove: the fold's marks before the node was taken out; splice: how many
  // bytes from index the text holds in place of the bytes held.
  uint64_t first = 0;
  uint64_t second = 0;
  void* place = nullptr; // the fold (insert, remove, marks) or the node changed
  // insert, remove: the node linked in or taken out; text: the storage of the
  // other text (a line_text handed over); splice: the other bytes, the same way.
  void* held = nullptr;

  change() = default;
  change(change&& other) noexcept;
  change& operator=(change&& other) noexcept;
  change(const change&) = delete;
  change& operator=(const change&) = delete;
  ~change(); // frees the text or the node it owns
  void release_node(); // frees an owned node without telling the window
  bool holds_text() const { return kind == change_kind::text || kind == change_kind::splice; }
};

struct history_step {
  uint32_t changes = 0; // the step's changes follow those of the steps before it
  uint32_t bytes = 0;   // memory it holds, as counted for the limit
  uint64_t line_before = 0, column_before = 0; // the cursor where the change began
  uint64_t line_after = 0, column_after = 0;   // and where the step ended
  key_kind run = key_kind::command;            // typed or pasted: a run that may go on
  bool content = false; // changes what the file holds, not only marks or tags
};

// The limits of one buffer's history; the oldest steps go when either is passed.
constexpr std::size_t history_byte_limit = std::size_t(16) << 20;
constexpr std::size_t history_step_limit = 100000;

struct history {
  std::deque<change> changes;
  std::deque<history_step> steps;
  std::size_t done_steps = 0;   // steps[0, done_steps) are applied
  std::size_t done_changes = 0; // the changes of those steps
  bool step_open = false;       // the last done step still takes changes
  long saved_step = 0;          // the step count at which the tree is the file's, -1 none
  std::size_t bytes = 0; // memory held, as the steps count it
  std::size_t byte_limit = history_byte_limit; // the limits, lowered only by tests
  std::size_t step_limit = history_step_limit;
  bool told_oldest_dropped = false;
  bool oldest_dropped_untold = false; // for history_notice, once per history
  uint16_t paused = 0; // a read is filling the tree: nothing is recorded

  history() = default;
  history(const history&) = delete;
  history& operator=(const history&) = delete;
  void release_without_window(); // for the editor's teardown
};

// Recording, for the node operations. The buffer whose history takes a change
// to fold f's list or marks, or to node n: the buffer whose tree holds it, or
// nullptr (a detached node, a read in progress, an undo being applied).
buffer* recording_buffer(const fold& f);
buffer* recording_buffer(const node& n);
// A new change of the buffer's open step, opened first when needed. It comes
// before the tree changes, so that running out of memory changes nothing.
change& new_change(buffer& b, change_kind kind);
// The last change of the open step, when it is of that kind on that place: a
// later change of the same field needs no record of its own.
bool changes_same_field(buffer& b, change_kind kind, const void* place);
// That last change itself, or nullptr.
change* same_field_change(buffer& b, change_kind kind, const void* place);
// The change just made by new_change is taken back (the tree change it was
// made for failed).
void drop_last_change(buffer& b);
// Counts memory the last change holds besides its record.
void count_change_bytes(buffer& b, std::size_t bytes);
// Memory a detached node holds with everything in it.
std::size_t node_bytes(const node& n);

// What the history needs of the key being handled, for every buffer.
struct history_keys {
  key_kind running = key_kind::command;
  key_kind previous = key_kind::command;
  bool applying = false; // an undo or redo is changing the tree
  // The current buffer when the key came and its cursor then: where the
  // key's step begins. A step of another buffer begins at its first change.
  const buffer* began_in = nullptr;
  uint64_t line = 0, column = 0;
};

// Step boundaries, marked by the main loop around every key.
void begin_key_changes(key_kind kind);
void end_key_changes(); // every open step ends
void close_step(buffer& b);

// The buffer's history is emptied: a read replaced the tree, or start-up is over.
void clear_history(buffer& b);
// Pauses the buffer's recording while it lives (a whole-file read).
class history_pause {
public:
  explicit history_pause(buffer& b);
  ~history_pause();
  history_pause(const history_pause&) = delete;
  history_pause& operator=(const history_pause&) = delete;

private:
  history& paused_;
};

// A name change leaves no step at which the tree is that file's.
void forget_saved_state(buffer& b);

// Where an undo or redo leaves the cursor: the line and column at which the
// step began or ended, or, when it could not apply, where the cursor was,
// with the message the caller raises once the cursor is placed.
struct step_result {
  uint64_t line = 0;
  uint64_t column = 0;
  std::string refusal; // empty when the step applied
};
// Takes the last step back, or applies the next one again, in the current
// buffer; raises the editor's message when there is none.
step_result undo_step();
step_result redo_step();
// What the history has to tell the user since it was last asked, once
// ("oldest changes can no longer be undone"); empty when nothing.
std::string_view history_notice(buffer& b);
