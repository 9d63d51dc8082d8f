/*
 * Opens, creates, copies and replaces files through POSIX calls, for saves and for temporary
 * files. Opening goes through open_regular_descriptor, which judges the descriptor and not the
 * name; open_regular_file and copy_file_into build on it. create_file_beside finds a free hidden
 * name in the target's directory, and link_as and can_write_file use it as a probe. The names of
 * live temporary_file objects stand in files().temporary_files, which make, the destructor and
 * remove_temporary_files share. Several functions put errno aside while they clean up, so that the
 * caller sees why the work itself failed.
 */
#include "files/file_access.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "files/files_state.h"

namespace {
// mkstemp writes over the six X's, so callers copy this into an array of their own; sizeof counts
// the NUL too, 9 bytes.
constexpr char temporary_template[] = "zuXXXXXX";

// Asks the open descriptor, so the answer stays true even if the name is given to another file
// meanwhile.
bool is_regular(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

int open_flags(open_mode mode) {
  switch (mode) {
  case open_mode::read: return O_RDONLY;
  // No O_TRUNC here: open_regular_descriptor empties the file itself, after its checks.
  case open_mode::write: return O_WRONLY | O_CREAT;
  case open_mode::append: return O_WRONLY | O_CREAT | O_APPEND;
  // Without O_CREAT a missing file makes the opening fail.
  case open_mode::update: return O_WRONLY;
  }
  return O_RDONLY;
}

const char* stream_mode(open_mode mode) {
  switch (mode) {
  case open_mode::read: return "rb";
  // fdopen does not empty the file for "wb"; that has been done on the descriptor.
  case open_mode::write: return "wb";
  case open_mode::append: return "ab";
  case open_mode::update: return "r+b";
  }
  return "rb";
}

// Six characters for a temporary name, different on every call.
std::string unique_suffix() {
  // Seeded once, at the first call; later calls go on along the same sequence. 62 letters in six
  // places give about 57 thousand million names, and a clash is left to O_EXCL in
  // create_file_beside.
  static std::mt19937 random(std::random_device{}() ^ unsigned(getpid()));
  static constexpr std::string_view letters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int k = 0; k < 6; ++k) suffix += letters[random() % letters.size()];
  return suffix;
}

// O_EXCL makes the opening fail when anything has the name, a dangling link included. O_CLOEXEC
// keeps the descriptor from programs the process starts.
constexpr int exclusive_flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// Clears O_NONBLOCK again once the file is known to be regular.
bool make_blocking(int fd) {
  // F_SETFL replaces the status flags as a whole, so they are read first; otherwise O_APPEND would
  // be lost.
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}
} // namespace

// The result may be a view into name and then lives no longer than it. For "/b" the slash is at 0
// and substr would give an empty name, hence the separate "/".
std::string_view directory_part(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? std::string_view("/") : name.substr(0, slash);
}

// A name that ends in "/" gives an empty component.
std::string_view last_component(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The file stays on disk after the close, which keeps the name taken. It is not entered in the
// list, so remove_temporary_files does not remove it: that falls to the caller.
std::optional<std::string> temporary_name() {
  char name[sizeof temporary_template];
  std::copy(std::begin(temporary_template), std::end(temporary_template), name);
  const int fd = mkstemp(name);
  if (fd < 0) return std::nullopt;
  close(fd);
  return std::string(name);
}

// For "src/main.c" the names tried are "src/.main.c.zu" and six characters. The same directory
// means the same file system, as a later rename or link needs. After a failure created still holds
// the last name tried.
int create_file_beside(std::string_view name, int mode, std::string& created) {
  std::string prefix(directory_part(name));
  prefix += "/.";
  prefix += last_component(name);
  prefix += ".zu";
  for (int attempt = 0; attempt < 100; ++attempt) {
    created = prefix + unique_suffix();
    const int fd = open(created.c_str(), exclusive_flags, mode_t(mode));
    // Only a taken name is worth another try; a missing directory or a refused permission would
    // fail the same way each time.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

int create_new_file(std::string_view name, int mode) {
  return open(std::string(name).c_str(), exclusive_flags, mode_t(mode));
}

// A new or renamed entry belongs to the directory, so fsync on the file alone does not ensure that
// its name survives a crash.
bool sync_directory_of(std::string_view name) {
  const int fd =
      open(std::string(directory_part(name)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a directory at all; their entries are as
  // safe as they will ever be.
  const bool synced = fsync(fd) == 0 || errno == EINVAL;
  // close may set errno over the one from fsync.
  const int error = errno;
  close(fd);
  errno = error;
  return synced;
}

// Writes from the descriptor's present offset and neither rewinds nor empties its file first.
bool copy_file_into(std::string_view name, int fd) {
  const int source = open_regular_descriptor(name, open_mode::read);
  if (source < 0) return false;
  char block[64 * 1024];
  bool copied = true;
  for (;;) {
    ssize_t got = read(source, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Zero is the end of the file, a negative count a failed read.
      copied = got == 0;
      break;
    }
    // write may take less than it is given: if 4096 of 65536 bytes go out, the next round sends
    // the other 61440 from block + 4096.
    for (ssize_t sent = 0; sent < got && copied;) {
      const ssize_t put = write(fd, block + sent, std::size_t(got - sent));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        // A write of zero bytes sets no errno, so the caller is given one.
        if (put == 0) errno = EIO;
        copied = false;
      } else {
        sent += put;
      }
    }
    if (!copied) break;
  }
  const int error = errno;
  close(source);
  // When fsync fails, its own errno is left for the caller.
  if (copied && fsync(fd) != 0) return false;
  errno = error;
  return copied;
}

namespace {
std::vector<std::string>& live_temporary_files() {
  return files().temporary_files;
}

void forget_temporary_file(const std::string& name) {
  std::vector<std::string>& names = live_temporary_files();
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
}
} // namespace

std::optional<temporary_file> temporary_file::make() {
  char name[sizeof temporary_template];
  std::copy(std::begin(temporary_template), std::end(temporary_template), name);
  const int fd = mkostemp(name, O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Until the object exists no destructor would clean up, so an exception from the list or the
  // string copy has to close and remove the file here.
  try {
    live_temporary_files().emplace_back(name);
    return temporary_file(name, fd);
  } catch (...) {
    close(fd);
    unlink(name);
    throw;
  }
}

// The moved-from object gets -1, at which its destructor returns early; otherwise the file would
// be closed and removed under its new owner.
temporary_file::temporary_file(temporary_file&& other) noexcept
    : name_(std::move(other.name_)), fd_(std::exchange(other.fd_, -1)) {}

temporary_file::~temporary_file() {
  if (fd_ < 0) return;
  close(fd_);
  unlink(name_.c_str());
  forget_temporary_file(name_);
}

// Only names go; descriptors stay open until their objects are destroyed. The list is cleared, so
// a second call does nothing.
void remove_temporary_files() {
  for (const std::string& name : live_temporary_files()) unlink(name.c_str());
  live_temporary_files().clear();
}

bool delete_file(std::string_view name) {
  return unlink(std::string(name).c_str()) == 0;
}

// An existing new_name is replaced in one step; names on different file systems fail with EXDEV.
bool rename_file(std::string_view old_name, std::string_view new_name) {
  return std::rename(std::string(old_name).c_str(), std::string(new_name).c_str()) == 0;
}

int file_mode(std::string_view name) {
  struct stat status {};
  if (stat(std::string(name).c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return -1;
  // Keeps set-user-ID, set-group-ID and sticky bits besides the nine permissions, and drops the
  // file type: 0100644 gives 0644.
  return int(status.st_mode & 07777);
}

int set_file_mode(std::string_view name, int mode) {
  return chmod(std::string(name).c_str(), mode_t(mode));
}

int open_regular_descriptor(std::string_view name, open_mode mode) {
  const std::string path(name);
  // O_NONBLOCK keeps the opening from waiting on a pipe with nobody at its other end, and O_NOCTTY
  // keeps a terminal from becoming the controlling one.
  const int fd = open(path.c_str(), open_flags(mode) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  // Emptying comes last, so a file that fails an earlier check keeps its contents.
  if (!is_regular(fd) || !make_blocking(fd) ||
      (mode == open_mode::write && ftruncate(fd, 0) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

file_ptr open_regular_file(std::string_view name, open_mode mode) {
  const int fd = open_regular_descriptor(name, mode);
  if (fd < 0) return nullptr;
  file_ptr stream(fdopen(fd, stream_mode(mode)));
  // The stream owns the descriptor only once fdopen has succeeded.
  if (!stream) close(fd);
  return stream;
}

bool file_is_missing(std::string_view name) {
  struct stat status;
  // Only ENOENT counts: a directory that may not be searched proves nothing about the name. The
  // empty name would give ENOENT too, so it is ruled out first.
  return !name.empty() && ::lstat(std::string(name).c_str(), &status) != 0 && errno == ENOENT;
}

file_identity identity_of(std::string_view name) {
  file_identity identity;
  // Set before the stat, so a file that was looked for and not found differs from one never
  // recorded.
  identity.known = true;
  struct stat status {};
  if (stat(std::string(name).c_str(), &status) != 0) return identity;
  identity.exists = true;
  identity.device = status.st_dev;
  identity.inode = status.st_ino;
  identity.size = status.st_size;
  identity.modified_seconds = status.st_mtim.tv_sec;
  identity.modified_nanoseconds = status.st_mtim.tv_nsec;
  return identity;
}

bool can_write_file(std::string_view name) {
  struct stat status {};
  if (stat(std::string(name).c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  std::string probe;
  // Tests the directory by making a file in it; the permission bits of an existing file are not
  // consulted.
  const int fd = create_file_beside(name, owner_only_mode, probe);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

bool regular_file_exists(std::string_view name) {
  struct stat status {};
  return stat(std::string(name).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

namespace {
constexpr const char* access_acl = "system.posix_acl_access";

// The attribute names of the file (NUL-separated), or nothing with errno set.
std::optional<std::string> attribute_names(const std::string& path) {
  // The first call asks for the size, the second fills the string. A list that shrank in between
  // is cut to what arrived.
  for (;;) {
    const ssize_t size = llistxattr(path.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string names(std::size_t(size), '\0');
    const ssize_t got = llistxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(std::size_t(got));
      return names;
    }
    if (errno != ERANGE) return std::nullopt; // grown meanwhile: ask again
  }
}

std::optional<std::string> attribute_value(const std::string& path, const char* name) {
  for (;;) {
    const ssize_t size = lgetxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(std::size_t(size), '\0');
    const ssize_t got = lgetxattr(path.c_str(), name, value.data(), value.size());
    if (got >= 0) {
      value.resize(std::size_t(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

bool unsupported(int error) {
  return error == ENOTSUP || error == ENOSYS;
}
} // namespace

bool copy_extended_attributes(std::string_view from_name, int to_fd) {
  const std::string from(from_name);
  const std::optional<std::string> names = attribute_names(from);
  // Where attributes are not supported there is nothing to copy, which counts as success.
  if (!names) return unsupported(errno);
  // Stays false unless the ACL was read; then one inherited from the directory is removed below,
  // where ENODATA means there was none.
  bool has_access_acl = false;
  for (std::size_t at = 0; at < names->size();) {
    const std::string name = names->c_str() + at;
    // Steps over the name and its NUL: "user.a" at 0 puts the next name at 7.
    at += name.size() + 1;
    // One this process cannot read is not its to copy.
    const std::optional<std::string> value = attribute_value(from, name.c_str());
    if (!value) continue;
    if (name == access_acl) has_access_acl = true;
    if (fsetxattr(to_fd, name.c_str(), value->data(), value->size(), 0) != 0) return false;
  }
  // A new file takes an access ACL from its directory's default ACL.
  if (!has_access_acl && fremovexattr(to_fd, access_acl) != 0 && errno != ENODATA &&
      !unsupported(errno))
    return false;
  return true;
}

// link refuses a name that exists and rename replaces one in a single step, so the link is made
// under a hidden name first.
bool link_as(std::string_view name, std::string_view new_name) {
  std::string hidden;
  // A free hidden name, taken at once by the link.
  const int probe = create_file_beside(new_name, owner_only_mode, hidden);
  if (probe < 0) return false;
  close(probe);
  // The name must be free again for link; if another process takes it meanwhile, link fails and
  // new_name is untouched.
  unlink(hidden.c_str());
  if (link(std::string(name).c_str(), hidden.c_str()) != 0) return false;
  if (std::rename(hidden.c_str(), std::string(new_name).c_str()) != 0) {
    const int error = errno;
    unlink(hidden.c_str());
    errno = error;
    return false;
  }
  return true;
}

void save_step_done(const char* step) {
  if (void (*hook)(const char*) = files().after_save_step) hook(step);
}

bool same_file(std::string_view a, std::string_view b) {
  struct stat first {}, second {};
  if (a.empty() || b.empty()) return false;
  if (::stat(std::string(a).c_str(), &first) != 0) return false;
  if (::stat(std::string(b).c_str(), &second) != 0) return false;
  // Inode numbers repeat between file systems, so the device must match too.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
