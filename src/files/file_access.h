#pragma once
// The few file-system operations the editor needs: temporary files for
// filters, delete, rename, permission modes, and opening a file that must be
// an ordinary disk file (never a directory, a device or a pipe).
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// A new empty file "zu" + six characters in the current directory, created
// exclusively with owner-only permissions; nothing when none can be made.
std::optional<std::string> temporary_name();

// The same, kept open for reading and writing (close-on-exec) and removed with
// its name when it goes; use it through the descriptor, never by the name.
// remove_temporary_files removes those still there, for an exit that leaves
// them no time to go.
class temporary_file {
public:
  static std::optional<temporary_file> make();
  temporary_file(temporary_file&& other) noexcept;
  temporary_file& operator=(temporary_file&&) = delete;
  ~temporary_file();

  const std::string& name() const { return name_; }
  int descriptor() const { return fd_; }

private:
  temporary_file(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}
  std::string name_;
  int fd_ = -1;
};
void remove_temporary_files();

// The directory a name is in: what stands before its last "/" ("/" for a name
// right under the root), or "." when it has none.
std::string_view directory_part(std::string_view name);
// What follows the name's last "/", or the whole name when it has none.
std::string_view last_component(std::string_view name);

bool delete_file(std::string_view name); // true when removed (never a directory)
bool rename_file(std::string_view old_name, std::string_view new_name); // true when done
int file_mode(std::string_view name); // permission bits; -1 for a missing file or a directory
int set_file_mode(std::string_view name, int mode); // the system's result: 0 or -1

constexpr int owner_only_mode = 0600; // read and write for the owner alone

// A new file beside the named one (same directory), made exclusively with the
// given permission bits (less the umask) under a hidden name of its own; its
// descriptor, open for writing, and its name in created. -1 with errno set
// when none can be made.
int create_file_beside(std::string_view name, int mode, std::string& created);

// A new file of exactly this name, made exclusively (never over an existing
// file or through a link) with the given bits less the umask; -1 when not.
int create_new_file(std::string_view name, int mode);

// Gives the descriptor's file every extended attribute of the named file that
// this process can read (POSIX ACLs included), and takes away an access ACL
// the named file does not have; false with errno set when one cannot be set.
bool copy_extended_attributes(std::string_view from_name, int to_fd);

// A second name for the file, made with link(2) under a hidden name beside the
// new one and renamed over it, so the new name always holds a whole file;
// false with errno set when links are refused here (copy instead).
bool link_as(std::string_view name, std::string_view new_name);

// Tells the test hook, when one is set, that a step of a save is done.
void save_step_done(const char* step);

// Waits until the directory holding the named file has its entries on disk.
bool sync_directory_of(std::string_view name);

// Copies every byte of the file into the descriptor (which stays open) and
// waits until the disk holds them; false with errno set on failure.
bool copy_file_into(std::string_view name, int fd);

// True when the name leads to a regular file.
bool regular_file_exists(std::string_view name);

// True when nothing at all has the name (not even a dangling link): the name
// of a new file.
bool file_is_missing(std::string_view name);
// Both names lead to one file (the same device and inode), however written.
bool same_file(std::string_view a, std::string_view b);

// What tells one state of a file from another: which file has the name, its
// size and its modification time. Compared, not looked into.
struct file_identity {
  bool known = false;  // recorded at all (a name never read nor written: not)
  bool exists = false; // something had the name
  unsigned long long device = 0, inode = 0;
  long long size = 0, modified_seconds = 0, modified_nanoseconds = 0;
  bool operator==(const file_identity&) const = default;
};
// The state of the file the name leads to now (links followed): one stat.
file_identity identity_of(std::string_view name);

// Whether the name can take a file written by a save: an existing regular
// file, or a missing one, in a directory that takes new files. Nothing is
// left behind; false with errno set when not.
bool can_write_file(std::string_view name);

// update: written from the start without being emptied first.
enum class open_mode : unsigned char { read, write, append, update };

// A descriptor on a regular file, or -1. Writing creates a missing file and
// empties an existing one only once it is known to be a regular file; nothing
// blocks on a pipe or waits on a device while it is checked.
int open_regular_descriptor(std::string_view name, open_mode mode);

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// A standard stream on a regular file, or nothing.
file_ptr open_regular_file(std::string_view name, open_mode mode);
