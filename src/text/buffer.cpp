#include "text/buffer.h"

#include <new>

#include "base/editor_error.h"
#include "entry/editor_state.h"
#include "files/file_names.h"
#include "regex/regex.h"

namespace {
text_state& text() {
  return ed().text;
}

template <class Table>
int first_empty_slot(const Table& table) {
  for (int i = 0; i < int(table.size()); ++i)
    if (!table[i]) return i;
  return -1;
}

bool is_parent_number(int16_t parent_number, uint16_t number) {
  return parent_number != -1 && uint16_t(parent_number) == number;
}

bool number_in_use(uint16_t number) {
  for (auto& b : text().buffers)
    if (b && b->number == number) return true;
  return false;
}

// Buffer numbers count up from 0. A parent number is a signed 16-bit field, so
// numbers stay below 32768: past that the counter starts again at 0, skipping
// the numbers live buffers hold. A number no live buffer holds is named by no
// parent number either (deleting a buffer clears them), so taking it again
// cannot link a buffer to the wrong parent.
uint16_t take_buffer_number() {
  constexpr uint16_t numbers = 0x8000;
  uint16_t number = uint16_t(text().next_buffer_number % numbers);
  while (number_in_use(number)) number = uint16_t((number + 1) % numbers);
  text().next_buffer_number = uint16_t((number + 1) % numbers);
  return number;
}
} // namespace

text_state::~text_state() {
  // The window goes with the editor: release the trees without telling it.
  for (auto& b : buffers)
    if (b) {
      b->changes.release_without_window();
      delete b->top_fold.release();
    }
}

buffer* make_buffer(std::string_view file_name, int16_t parent_number, language* lang) {
  const int slot = first_empty_slot(text().buffers);
  if (slot < 0) return nullptr;
  try {
    auto b = std::make_unique<buffer>();
    b->top_fold = make_fold("", 0, 0);
    b->current_fold = b->top_fold.get();
    b->file_name = std::string(file_name);
    b->parent_number = parent_number;
    b->lang = lang;
    b->number = take_buffer_number();
    text().buffers[slot] = std::move(b);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  ++text().buffer_count;
  return text().buffers[slot].get();
}

buffer* find_buffer_by_number(uint16_t number) {
  for (auto& b : text().buffers)
    if (b && b->number == number) return b.get();
  return nullptr;
}

buffer* find_buffer_by_name(std::string_view name) {
  for (auto& b : text().buffers)
    if (b && b->file_name == name) return b.get();
  return nullptr;
}

int delete_buffer(buffer* b) {
  if (!b || b == text().current_buffer) return 0;
  for (auto& slot : text().buffers) {
    if (slot.get() != b) continue;
    std::unique_ptr<buffer> doomed = std::move(slot);
    for (auto& other : text().buffers)
      if (other && is_parent_number(other->parent_number, doomed->number))
        other->parent_number = -1;
    --text().buffer_count;
    return 1; // doomed frees the record and its whole tree
  }
  return 0;
}

language* make_language(std::string_view name, std::string_view comment_start,
                        std::string_view comment_end, std::string_view match,
                        std::string_view word_separators, bool autoindent, uint8_t tab_size) {
  const int slot = first_empty_slot(text().languages);
  if (slot < 0) return nullptr;
  try {
    auto l = std::make_unique<language>();
    l->tab_size = tab_size;
    l->autoindent = autoindent;
    l->word_separators = std::string(word_separators);
    l->name = std::string(name);
    l->comment_start = std::string(comment_start);
    l->comment_end = std::string(comment_end);
    l->match = std::string(match);
    text().languages[slot] = std::move(l);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  ++text().language_count;
  return text().languages[slot].get();
}

language* find_language(std::string_view name) {
  for (auto& l : text().languages)
    if (l && l->name == name) return l.get();
  return nullptr;
}

int language_matches(std::string_view file_name, std::string_view pattern) {
  const std::optional<std::string> name = canonical_name(file_name);
  if (!name) return 0;
  const regex_ptr re(regex_compile(pattern, 1, ed().regex.regex_error));
  if (!re) return 0;
  const int end = regex_match(re.get(), *name, 0);
  return end >= 0 && std::size_t(end) == file_name.size() ? 1 : 0;
}

language* deduce_language(std::string_view file_name) {
  for (auto& l : text().languages)
    if (l && !l->match.empty() && language_matches(file_name, l->match)) return l.get();
  return nullptr;
}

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
