/*
 * Keeps the tables of buffers and languages held in the text state: makes, finds and deletes their
 * records, and gives other code the current buffer, its fold and its language. A record stays at
 * one address while its table grows, because the slots hold unique_ptrs, so plain pointers to it
 * can be kept. Deleting a buffer leaves an empty slot that the next one made fills, so each search
 * skips null slots and table order need not be the order of creation.
 */
#include "text/buffer.h"
#include "text/text_state.h"

#include <new>

#include "base/editor_error.h"
#include "files/file_names.h"
#include "regex/regex.h"
#include "text/recovery.h"

namespace {
// The record goes into the first hole of the table, or after its last slot;
// returns where it went. May throw std::bad_alloc, leaving the table as it was.
template <class Record>
Record* put_in_first_empty_slot(std::vector<std::unique_ptr<Record>>& table,
                                std::unique_ptr<Record> record) {
  for (auto& slot : table)
    if (!slot) {
      slot = std::move(record);
      return slot.get();
    }
  table.push_back(std::move(record));
  return table.back().get();
}

// The sign is tested first because -1, meaning no parent, would turn into the largest uint64_t in
// the cast.
bool is_parent_number(int64_t parent_number, uint64_t number) {
  return parent_number >= 0 && uint64_t(parent_number) == number;
}
} // namespace

text_state::~text_state() {
  // The window goes with the editor: release the trees without telling it.
  before_layout_change = nullptr;
  for (auto& b : buffers)
    if (b) {
      b->changes.release_without_window();
      delete b->top_fold.release();
    }
}

// Numbers count up from 0 in 64 bits and so are never taken twice in a run.
buffer* make_buffer(std::string_view file_name, int64_t parent_number, language* lang) {
  buffer* made = nullptr;
  try {
    auto b = std::make_unique<buffer>();
    b->top_fold = make_fold("", 0, false);
    b->current_fold = b->top_fold.get();
    b->file_name = std::string(file_name);
    b->parent_number = parent_number;
    b->lang = lang;
    // The counter is only read here and advances after the record is in the table, so running out
    // of memory uses up no number and leaves the count right.
    b->number = text().next_buffer_number;
    made = put_in_first_empty_slot(text().buffers, std::move(b));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  ++text().next_buffer_number;
  ++text().buffer_count;
  return made;
}

buffer* find_buffer_by_number(uint64_t number) {
  for (auto& b : text().buffers)
    if (b && b->number == number) return b.get();
  return nullptr;
}

// Compares byte for byte with the stored name and gives the first match in table order; an empty
// name finds the first buffer without one.
buffer* find_buffer_by_name(std::string_view name) {
  for (auto& b : text().buffers)
    if (b && b->file_name == name) return b.get();
  return nullptr;
}

// Refusing the current buffer keeps text().current_buffer from pointing at freed memory.
bool delete_buffer(buffer* b) {
  if (!b || b == text().current_buffer) return false;
  for (auto& slot : text().buffers) {
    if (slot.get() != b) continue;
    recovery_discard(*b); // its changes are left on purpose
    // Moving the record out empties its slot, which the loop below then skips, while doomed keeps
    // the number readable until the parent links to it are reset to -1.
    std::unique_ptr<buffer> doomed = std::move(slot);
    for (auto& other : text().buffers)
      if (other && is_parent_number(other->parent_number, doomed->number))
        other->parent_number = -1;
    --text().buffer_count;
    return true; // doomed frees the record and its whole tree
  }
  return false;
}

language* make_language(std::string_view name, std::string_view comment_start,
                        std::string_view comment_end, std::string_view match,
                        std::string_view word_separators, bool autoindent, uint8_t tab_size) {
  language* made = nullptr;
  try {
    auto l = std::make_unique<language>();
    l->tab_size = tab_size;
    l->autoindent = autoindent;
    l->word_separators = std::string(word_separators);
    l->name = std::string(name);
    l->comment_start = std::string(comment_start);
    l->comment_end = std::string(comment_end);
    l->match = std::string(match);
    made = put_in_first_empty_slot(text().languages, std::move(l));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  ++text().language_count;
  return made;
}

language* find_language(std::string_view name) {
  for (auto& l : text().languages)
    if (l && l->name == name) return l.get();
  return nullptr;
}

// A name that has no canonical form, or a pattern that does not compile, counts as no match and
// raises no error.
bool language_matches(std::string_view file_name, std::string_view pattern) {
  const std::optional<std::string> name = canonical_name(file_name);
  if (!name) return false;
  uint16_t error = 0;
  const regex_ptr re(regex_compile(pattern, true, error));
  if (!re) return false;
  const int64_t end = regex_match(re.get(), *name, 0);
  return end >= 0 && std::size_t(end) == file_name.size();
}

// When several patterns fit, the language in the earliest slot wins.
language* deduce_language(std::string_view file_name) {
  for (auto& l : text().languages)
    if (l && !l->match.empty() && language_matches(file_name, l->match)) return l.get();
  return nullptr;
}

bool is_current_buffer(const buffer& b) {
  return text().current_buffer == &b;
}

// The dereference relies on editor_error_message not returning when there is no current buffer;
// current_fold and current_language get the same check by calling this.
buffer& current_buffer() {
  buffer* b = text().current_buffer;
  if (!b) editor_error_message("no current buffer");
  return *b;
}

fold& current_fold() {
  return *current_buffer().current_fold;
}

language& current_language() {
  language* l = current_buffer().lang;
  if (!l) editor_error_message("no language");
  return *l;
}
