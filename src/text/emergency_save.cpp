#include "text/emergency_save.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "text/buffer.h"
#include "text/text_state.h"
#include "text/folded_file.h"

namespace {

constexpr int most_numbered_names = 1000;

// A new file named base, or base.1, base.2, ...; -1 when the directory takes
// none of them.
int create_numbered(const std::string& base, std::string& created) {
  for (int k = 0; k <= most_numbered_names; ++k) {
    created = k == 0 ? base : base + "." + std::to_string(k);
    const int fd = create_new_file(created, owner_only_mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::string directory_from(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value ? std::string(value) : std::string();
}

// Where a buffer's changes may go, in order: beside its file (a buffer without
// one: the current directory), then $HOME, then $TMPDIR or /tmp.
std::vector<std::string> save_places(const buffer& b) {
  const std::string own =
      b.file_name.empty() ? std::string("zu") : std::string(last_component(b.file_name));
  std::vector<std::string> places{b.file_name.empty() ? "zu.save" : b.file_name + ".save"};
  if (const std::string home = directory_from("HOME"); !home.empty())
    places.push_back(home + "/" + own + ".save");
  const std::string temporary = directory_from("TMPDIR");
  places.push_back((temporary.empty() ? std::string("/tmp") : temporary) + "/" + own + ".save");
  return places;
}

// Writes the buffer to a new file at the place (or a numbered one beside it);
// the file's name, or the failure with the name tried and why.
bool save_at(buffer& b, const std::string& place, std::string& created, int& error) {
  const int fd = create_numbered(place, created);
  if (fd < 0) {
    error = errno;
    if (created.empty()) created = place;
    return false;
  }
  if (write_buffer_to_descriptor(b, fd, error)) return true;
  delete_file(created); // a part is no save: the next place gets the whole
  return false;
}

} // namespace

emergency_outcome emergency_save_all() {
  emergency_outcome outcome;
  for (auto& slot : text().buffers) {
    buffer* b = slot.get();
    if (!b || !b->modified) continue;
    bool saved = false;
    try {
      for (const std::string& place : save_places(*b)) {
        std::string created;
        int error = 0;
        if (save_at(*b, place, created, error)) {
          outcome.written.push_back(created);
          saved = true;
          break;
        }
        outcome.failed.push_back({created, error});
      }
    } catch (const std::bad_alloc&) {
    }
    if (!saved) outcome.lost.push_back(b->file_name);
  }
  return outcome;
}
