/*
 * Keeps deleted and yanked text for putting back, in one bounded array that belongs to the
 * editor's text state. The public pushes build an entry first and hand it to one internal push,
 * which makes room and then stores it. The newest entry sits at count - 1, so looking and taking
 * work from that end while the oldest leaves from slot 0.
 */
#include "text/undelete_stack.h"

#include <utility>

#include "text/buffer.h"
#include "text/text_state.h"

undelete_stack& undelete_entries() {
  return text().undelete;
}

undelete_stack::~undelete_stack() {
  // Releasing the pointer first bypasses node_ptr's own deleter, so the node goes by a plain
  // delete. Slots without a node give a null pointer, which delete ignores.
  for (undelete_entry& entry : entries) delete entry.lines.release();
}

namespace {

// Makes room for one more entry: a full stack frees its oldest entry and moves
// the others down by one place.
void drop_oldest_when_full(undelete_stack& stack) {
  if (stack.count < undelete_capacity) return;
  undelete_entry oldest = std::move(stack.entries[0]);
  // Ascending order matters, as each slot must be moved out before it is overwritten: 1 goes to 0,
  // and so on up to 99 to 98. The count becomes 99, so the push that follows fills slot 99.
  for (uint16_t i = 1; i < undelete_capacity; ++i)
    stack.entries[i - 1] = std::move(stack.entries[i]);
  stack.count = undelete_capacity - 1;
  // oldest frees its node or text here, after the stack is consistent again.
}

void push(undelete_entry entry) {
  undelete_stack& stack = undelete_entries();
  drop_oldest_when_full(stack);
  stack.entries[stack.count] = std::move(entry);
  ++stack.count;
}

undelete_entry character_entry(undelete_kind kind, uint8_t character) {
  undelete_entry entry;
  entry.kind = kind;
  entry.character = character;
  return entry;
}

} // namespace

void push_line(node_ptr line) {
  undelete_entry entry;
  entry.kind = undelete_kind::line;
  entry.lines = std::move(line);
  push(std::move(entry));
}

void push_block(node_ptr holding_fold) {
  undelete_entry entry;
  entry.kind = undelete_kind::block;
  entry.lines = std::move(holding_fold);
  push(std::move(entry));
}

void push_left_character(uint8_t character) {
  push(character_entry(undelete_kind::left_character, character));
}

void push_right_character(uint8_t character) {
  push(character_entry(undelete_kind::right_character, character));
}

namespace {
void push_character_text(undelete_kind kind, std::string_view character) {
  undelete_entry entry = character_entry(kind, character.empty() ? 0 : uint8_t(character[0]));
  // One byte fits in the character field, so text stays empty; character_entry_text tells the two
  // forms apart by that.
  if (character.size() > 1) entry.text = line_text(character); // may throw before the stack changes
  push(std::move(entry));
}
} // namespace

void push_left_character(std::string_view character) {
  push_character_text(undelete_kind::left_character, character);
}

void push_right_character(std::string_view character) {
  push_character_text(undelete_kind::right_character, character);
}

std::string character_entry_text(const undelete_entry& entry) {
  if (!entry.text.view().empty()) return std::string(entry.text.view());
  return std::string(1, char(entry.character));
}

void push_text(std::string_view text) {
  undelete_entry entry;
  entry.kind = undelete_kind::text;
  entry.text = line_text(text); // may throw before the stack changes
  push(std::move(entry));
}

undelete_entry* newest_undelete() {
  undelete_stack& stack = undelete_entries();
  return stack.count == 0 ? nullptr : &stack.entries[stack.count - 1];
}

undelete_entry take_newest_undelete() {
  undelete_stack& stack = undelete_entries();
  // Lowering the count first makes it the index of the newest entry: with 3 entries it becomes 2
  // and slot 2 is moved out. On an empty stack the unsigned count would wrap to 65535.
  --stack.count;
  return std::move(stack.entries[stack.count]);
}

void clear_undelete_stack() {
  undelete_stack& stack = undelete_entries();
  for (uint16_t i = 0; i < stack.count; ++i) stack.entries[i] = undelete_entry{};
  stack.count = 0;
}
