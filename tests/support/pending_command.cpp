// Stand-ins until the buffer and language tables land; weak, so the real
// definitions win. Just enough for the command tests' fixture.
#include <string>

#include "command/editor_error.h"
#include "entry/editor_state.h"
#include "text/buffer.h"

// Languages and buffers live in fixed slots of ed().text: the make functions fill the first empty
// slot and return nullptr when none is left, and the find functions search the same slots by name.
// A buffer points at its language without owning it, so the language is made first. Making a
// buffer does not select it: ed().text.current_buffer must be set, and its lang not null, before
// the current functions follow those pointers. The command handlers at the end just report an
// error.
__attribute__((weak)) language* make_language(std::string_view name, std::string_view comment_start,
                                              std::string_view comment_end, std::string_view match,
                                              std::string_view word_separators, uint8_t autoindent,
                                              uint8_t tab_size) {
  auto& t = ed().text;
  for (auto& slot : t.languages) {
    if (slot) continue;
    slot = std::make_unique<language>();
    *slot = language{tab_size,
                     autoindent,
                     std::string(word_separators),
                     std::string(name),
                     std::string(comment_start),
                     std::string(comment_end),
                     std::string(match)};
    ++t.language_count;
    return slot.get();
  }
  return nullptr;
}

// Names are not checked for duplicates, and each buffer made takes the next number, so two buffers
// of one name still differ by number.
__attribute__((weak)) buffer* make_buffer(std::string_view file_name, int16_t parent_number,
                                          language* lang) {
  auto& t = ed().text;
  for (auto& slot : t.buffers) {
    if (slot) continue;
    slot = std::make_unique<buffer>();
    slot->top_fold = make_fold("", 0, 0);
    // current_fold is a plain pointer into what top_fold owns, so top_fold has to be made first.
    slot->current_fold = slot->top_fold.get();
    slot->number = t.next_buffer_number++;
    slot->parent_number = parent_number;
    slot->file_name = file_name;
    slot->lang = lang;
    ++t.buffer_count;
    return slot.get();
  }
  return nullptr;
}

// Empty slots are skipped rather than ending the search. Of two buffers with the same name, the
// one in the earlier slot is found.
__attribute__((weak)) buffer* find_buffer_by_name(std::string_view name) {
  for (auto& slot : ed().text.buffers)
    if (slot && slot->file_name == name) return slot.get();
  return nullptr;
}

__attribute__((weak)) language* find_language(std::string_view name) {
  for (auto& slot : ed().text.languages)
    if (slot && slot->name == name) return slot.get();
  return nullptr;
}

__attribute__((weak)) buffer& current_buffer() {
  return *ed().text.current_buffer;
}
__attribute__((weak)) fold& current_fold() {
  return *current_buffer().current_fold;
}
__attribute__((weak)) language& current_language() {
  return *current_buffer().lang;
}

// #name puts the handler's own name in the message, as in "not available yet: buffer_create". Each
// handler is weak by itself, so real ones can replace them one at a time.
#define ZU_PENDING_HANDLER(name)                                                                   \
  __attribute__((weak)) void name() {                                                              \
    editor_error_message("not available yet: " #name);                                             \
  }
ZU_PENDING_HANDLER(buffer_create)
ZU_PENDING_HANDLER(buffer_delete)
ZU_PENDING_HANDLER(buffer_select)
ZU_PENDING_HANDLER(buffer_rename)
ZU_PENDING_HANDLER(buffer_read)
ZU_PENDING_HANDLER(buffer_write)
ZU_PENDING_HANDLER(language_create)
ZU_PENDING_HANDLER(language_delete)
ZU_PENDING_HANDLER(language_select)
ZU_PENDING_HANDLER(language_rename)
