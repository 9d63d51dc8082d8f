// The language commands: create, delete, select and rename.
#include "interpreter/arguments.h"
#include "base/editor_error.h"
#include "interpreter/handlers.h"
#include "text/buffer.h"
#include "text/text_state.h"

namespace {
// Raises error_bad_language for an argument without a language, so callers can use the reference
// unchecked.
language& language_argument(int position) {
  language* l = argument(position).language;
  if (!l) editor_error(error_bad_language);
  return *l;
}
} // namespace

// Compares addresses, not names, and skips empty buffer slots.
bool language_in_use(const language& l) {
  for (const auto& b : text().buffers)
    if (b && b->lang == &l) return true;
  return false;
}

void language_create() {
  // The tab size is kept in 8 bits: a larger one is refused rather than cut.
  const uint64_t tab_size = argument(5).number;
  // 255 still passes; 256 would become 0 in the cast below.
  if (tab_size > 255) editor_error(error_bad_number);
  language* l =
      make_language(argument(0).text(), argument(1).text(), argument(2).text(), argument(3).text(),
                    argument(6).text(), argument(4).yes(), uint8_t(tab_size));
  if (!l) editor_error(error_out_of_memory);
}

void language_delete() {
  language& l = language_argument(0);
  // Buffers hold plain pointers to their language, so deleting one in use would leave them
  // dangling.
  if (language_in_use(l)) editor_error(error_language_in_use);
  for (auto& slot : text().languages) {
    if (slot.get() != &l) continue;
    // The slot stays in the list, empty, so code walking the languages must expect null. l is
    // invalid from here on.
    slot.reset();
    --text().language_count;
    return;
  }
}

void language_select() {
  current_buffer().lang = &language_argument(0);
}

void language_rename() {
  // Buffers point to the language object itself, so they see the new name at once.
  language_argument(0).name = std::string(argument(1).text());
}
