#include "text/emergency_save.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

#include "entry/editor_state.h"
#include "files/file_access.h"
#include "text/buffer.h"
#include "text/folded_file.h"

namespace {

constexpr int owner_only = 0600;
constexpr int most_numbered_names = 1000;

// A new file named base, or base.1, base.2, ...; -1 when the directory takes
// none of them.
int create_numbered(const std::string& base, std::string& created) {
  for (int k = 0; k <= most_numbered_names; ++k) {
    created = k == 0 ? base : base + "." + std::to_string(k);
    const int fd = create_new_file(created, owner_only);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

int create_for_unnamed(std::string& created) {
  const int fd = create_numbered("zu.save", created);
  if (fd >= 0) return fd;
  const char* home = std::getenv("HOME");
  if (!home || !*home) return -1;
  return create_numbered(std::string(home) + "/zu.save", created);
}

// The file a buffer's changes go to, open for writing; -1 when none can be made.
int create_save_file(const buffer& b, std::string& created) {
  if (!b.file_name.empty()) {
    const int fd = create_numbered(b.file_name + ".save", created);
    if (fd >= 0) return fd;
  }
  return create_for_unnamed(created);
}

bool save_one(buffer& b, std::string& created) {
  const int fd = create_save_file(b, created);
  if (fd < 0) return false;
  int error = 0;
  if (write_buffer_to_descriptor(b, fd, error)) return true;
  delete_file(created); // a part is no save: the next buffer may take the name
  return false;
}

} // namespace

emergency_outcome emergency_save_all() {
  emergency_outcome outcome;
  for (auto& slot : ed().text.buffers) {
    buffer* b = slot.get();
    if (!b || !b->modified) continue;
    std::string created;
    try {
      if (save_one(*b, created)) {
        outcome.written.push_back(created);
        continue;
      }
    } catch (const std::bad_alloc&) {
    }
    outcome.lost.push_back(b->file_name);
  }
  return outcome;
}
