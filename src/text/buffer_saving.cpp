// Saving a buffer over its file with a backup of the old version, offering
// to save a modified buffer, and the message naming the file being worked on.
//
// A save never leaves the user without the old text, and the name always
// holds a whole file, the old or the new. The new text goes to a temporary
// file beside the old one, made with the old mode, owner, group and extended
// attributes (ACLs included), and synced to disk; only then does the old file
// get its backup name as a second link (a copy where links are refused), the
// temporary is renamed over the name, and the directory synced. A file with
// more than one link, or whose owner, group or attributes this process cannot
// give a new file, is copied to its backup (synced) and then written in place,
// so that they stay; a failure there puts the old text back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "files/file_access.h"
#include "files/file_names.h"
#include "base/editor_error.h"
#include "text/buffer.h"
#include "text/folded_file.h"
#include "text/recovery.h"

namespace {

constexpr std::string_view incomplete_read_message =
    "file was not read whole, write it under another name";

// A file reached through a symbolic link is saved where the link leads: the
// link stays a link and its target gets the new text and the backup beside it.
// A link whose target does not exist yet leads to where the target is made.
std::string saving_path(const std::string& file_name) {
  std::string path = file_name;
  for (int links = 0; links < 40; ++links) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    if (char* target = ::realpath(path.c_str(), nullptr)) {
      std::string resolved(target);
      std::free(target);
      return resolved;
    }
    std::string target(std::size_t(status.st_size) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || std::size_t(length) >= target.size()) return path;
    target.resize(std::size_t(length));
    const std::size_t slash = path.rfind('/');
    path = target.starts_with('/') || slash == std::string::npos
               ? target
               : path.substr(0, slash + 1) + target;
  }
  return path;
}

// The reason of a failed step, as the message line shows it: "(writing: no
// space left on device)".
std::string description_of(int error) {
  std::string description = std::strerror(error);
  if (!description.empty() && description[0] >= 'A' && description[0] <= 'Z')
    description[0] = char(description[0] - 'A' + 'a');
  return description;
}

std::string reason(std::string_view step, int error) {
  std::string text(step);
  if (error != 0) text += text.empty() ? description_of(error) : ": " + description_of(error);
  return text.empty() ? text : " (" + text + ")";
}

[[noreturn]] void fail(uint16_t code, std::string_view step, int error) {
  throw editor_exception(code, std::string(error_table[code]) + reason(step, error));
}

// Removes the temporary file on every way out but the one that renamed it.
class unfinished_file {
public:
  unfinished_file() = default;
  unfinished_file(const unfinished_file&) = delete;
  unfinished_file& operator=(const unfinished_file&) = delete;
  ~unfinished_file() { discard(); }
  void discard() {
    if (fd >= 0) ::close(std::exchange(fd, -1));
    if (!name.empty()) ::unlink(name.c_str());
    name.clear();
  }
  void renamed() { name.clear(); }
  int take_descriptor() { return std::exchange(fd, -1); }

  std::string name;
  int fd = -1;
};

bool has_owner_of(int fd, const struct stat& old) {
  struct stat made {};
  return ::fstat(fd, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid;
}

// Gives the new file the old owner and group; false when this process may not.
bool keep_owner(int fd, const struct stat& old) {
  return has_owner_of(fd, old) || ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

void write_or_fail(buffer& b, int fd) {
  int error = 0;
  if (!write_buffer_to_descriptor(b, fd, error)) fail(error_cant_write_file, "writing", error);
}

void sync_directory_or_fail(const std::string& path) {
  if (!sync_directory_of(path)) fail(error_cant_write_file, "syncing the directory", errno);
}

// A whole copy of the old file in a new file beside the name given, synced,
// with the old file's attributes where they can be given (else readable by
// the owner only: an ACL may have kept others out).
void copy_old_text(const std::string& path, const std::string& beside, const struct stat& old,
                   unfinished_file& copy) {
  copy.fd = create_file_beside(beside, int(old.st_mode & 0777), copy.name);
  if (copy.fd < 0) fail(error_backup_rename_failed, "making the backup", errno);
  if (!keep_owner(copy.fd, old) || !copy_extended_attributes(path, copy.fd)) {
    if (::fchmod(copy.fd, old.st_mode & 0700) != 0)
      fail(error_backup_rename_failed, "making the backup", errno);
  }
  if (!copy_file_into(path, copy.fd) || ::close(copy.take_descriptor()) != 0)
    fail(error_backup_rename_failed, "copying to the backup", errno);
}

// The old file (a link with its other names, or one whose owner must stay)
// is copied to a new backup, which replaces an older one only once it is whole.
void copy_to_backup(const std::string& path, const std::string& backup, const struct stat& old) {
  unfinished_file copy;
  copy_old_text(path, backup, old, copy);
  if (::rename(copy.name.c_str(), backup.c_str()) != 0) fail(error_backup_rename_failed, "", errno);
  copy.renamed();
  sync_directory_or_fail(backup);
}

// The backup is a second name of the old file, so that the name keeps the
// whole old file until the new one replaces it; a copy where links are refused.
void make_backup(const std::string& path, const std::string& backup, const struct stat& old) {
  if (link_as(path, backup)) {
    sync_directory_or_fail(backup);
    return;
  }
  copy_to_backup(path, backup, old);
}

bool reservation_unsupported(int error) {
  return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// The old text back under the name after a failed write in place.
bool put_back(int fd, const std::string& old_copy, off_t old_size) {
  return ::lseek(fd, 0, SEEK_SET) == 0 && copy_file_into(old_copy, fd) &&
         ::ftruncate(fd, old_size) == 0 && ::fsync(fd) == 0;
}

class descriptor_closer {
public:
  explicit descriptor_closer(int fd) : fd_(fd) {}
  ~descriptor_closer() { ::close(fd_); }
  descriptor_closer(const descriptor_closer&) = delete;
  descriptor_closer& operator=(const descriptor_closer&) = delete;

private:
  int fd_;
};

// Written in place, the file keeps its links, owner and attributes. The new
// text is first written whole to a hidden file, so a full disk shows before
// the file is touched; the room it needs is reserved in the file; then it is
// copied over the old text. If that still fails, the old text is put back
// from the backup (or, for a file that gets no backup, from a copy kept
// beside it until the new text is whole); the message says which.
void save_in_place(buffer& b, const std::string& path, const struct stat& old) {
  const std::optional<std::string> backup = backup_name(path);
  unfinished_file kept;
  std::string old_copy;
  if (!backup) {
    copy_old_text(path, path, old, kept);
    old_copy = kept.name;
  } else {
    if (!b.backup_is_last_good) copy_to_backup(path, *backup, old);
    old_copy = *backup;
  }
  save_step_done("backup made");

  unfinished_file made;
  made.fd = create_file_beside(path, owner_only_mode, made.name);
  if (made.fd < 0) fail(error_cant_write_file, "making the new file", errno);
  write_or_fail(b, made.take_descriptor());
  save_step_done("new text written");
  struct stat written {};
  if (::stat(made.name.c_str(), &written) != 0) fail(error_cant_write_file, "writing", errno);

  const int fd = open_regular_descriptor(path, open_mode::update);
  if (fd < 0) fail(error_cant_write_file, "opening", errno);
  descriptor_closer closer(fd);
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, written.st_size) != 0 &&
      !reservation_unsupported(errno))
    fail(error_cant_write_file, "reserving space", errno);
  save_step_done("space reserved");

  if (!copy_file_into(made.name, fd) || ::ftruncate(fd, written.st_size) != 0 || ::fsync(fd) != 0) {
    const std::string what = "writing: " + description_of(errno);
    if (put_back(fd, old_copy, old.st_size))
      fail(error_cant_write_file, what + "; the old text was put back", 0);
    b.backup_is_last_good = backup.has_value();
    kept.renamed(); // the only whole copy of the old text now
    fail(error_cant_write_file, what + "; the old text is in " + old_copy, 0);
  }
  save_step_done("file overwritten");
  b.backup_is_last_good = false;
}

// The usual save: a new file beside the old one, with its mode, owner, group
// and extended attributes, then renamed over it. Where any of these cannot be
// given to a new file, the file is written in place.
void save_by_rename(buffer& b, const std::string& path, const struct stat* old) {
  unfinished_file made;
  // Created with no more than the old permission bits, so a private file is
  // never readable by others, not even while it is written.
  made.fd = create_file_beside(path, old ? int(old->st_mode & 0777) : 0666, made.name);
  if (made.fd < 0) {
    if (old) fail(error_backup_rename_failed, "making the new file", errno);
    fail(error_cant_write_file, "making the new file", errno);
  }
  if (old) {
    if (!keep_owner(made.fd, *old)) {
      made.discard();
      save_in_place(b, path, *old);
      return;
    }
    // Again after the owner is set (which clears set-user-ID), and in full:
    // the umask may have taken bits the old file had.
    if (::fchmod(made.fd, old->st_mode & 07777) != 0)
      fail(error_cant_write_file, "setting the mode", errno);
    if (!copy_extended_attributes(path, made.fd)) {
      made.discard();
      save_in_place(b, path, *old);
      return;
    }
  }
  save_step_done("new file made");
  write_or_fail(b, made.take_descriptor());
  save_step_done("new text written");
  const std::optional<std::string> backup = old ? backup_name(path) : std::nullopt;
  if (backup && !b.backup_is_last_good) {
    make_backup(path, *backup, *old);
    save_step_done("backup made");
  }
  if (::rename(made.name.c_str(), path.c_str()) != 0)
    fail(error_cant_write_file, "replacing the file", errno);
  made.renamed();
  b.backup_is_last_good = false;
  save_step_done("renamed");
  sync_directory_or_fail(path);
}

} // namespace

void refuse_incomplete_save(const buffer& b) {
  if (b.read_incomplete) editor_error_message(incomplete_read_message);
}

void save_buffer(buffer& b) {
  refuse_incomplete_save(b);
  const std::string path = saving_path(b.file_name);
  struct stat old {};
  if (::stat(path.c_str(), &old) != 0) {
    if (errno != ENOENT) fail(error_cant_write_file, "looking at the file", errno);
    save_by_rename(b, path, nullptr);
  } else if (S_ISDIR(old.st_mode)) {
    fail(error_cant_write_file, "it is a directory", 0);
  } else if (!S_ISREG(old.st_mode)) {
    // A device, a pipe or a socket is neither renamed away nor written.
    fail(error_cant_write_file, "not a regular file", 0);
  } else if (old.st_nlink > 1) {
    save_in_place(b, path, old);
  } else {
    save_by_rename(b, path, &old);
  }
  b.disk_file = identity_of(b.file_name);
  recovery_note_saved(b);
}
