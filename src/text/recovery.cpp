#include "text/recovery.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string_view>
#include <vector>

#include "files/file_access.h"
#include "text/buffer.h"
#include "text/text_state.h"
#include "text/folded_file.h"
#include "text/node.h"

namespace {

constexpr const char* recovery_suffix = ".zu-recovery";
// Changes held in memory past this many bytes go to the file at once.
constexpr std::size_t pending_byte_limit = std::size_t(4) << 20;
// A journal this large (and larger than twice its base) is written anew whole.
constexpr uint64_t rewrite_byte_floor = uint64_t(1) << 20;

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t now_seconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// Which buffer a change belongs to, and where in its written lines it is.

const fold& top_of(const fold& f) {
  const fold* top = &f;
  while (top->parent) top = top->parent;
  return *top;
}

// A buffer whose changes are kept in a recovery file: one with a file of the user's.
bool keeps_recovery(const buffer& b) {
  return !b.file_name.empty() && !b.scratch;
}

// The buffer whose tree holds f, when its changes are journaled.
buffer* journaled_buffer(const fold& f) {
  const fold* top = &top_of(f);
  for (auto& slot : text().buffers) {
    buffer* b = slot.get();
    if (!b || b->top_fold.get() != top) continue;
    if (!keeps_recovery(*b) || b->changes.paused || b->recovery.needs_whole) return nullptr;
    return b;
  }
  return nullptr;
}

// The journaled buffer for a change that is not a line's replace; a run of
// replaces on one place, which later replaces may join, ends with it.
buffer* journal_for_change(const fold& f) {
  buffer* b = journaled_buffer(f);
  if (b) b->recovery.last_replace_offset = std::string::npos;
  return b;
}

// A walk along a fold's list from a node whose line is known, one way.
struct line_walk {
  const node* at = nullptr;
  uint64_t line = 0;
  bool ahead = true;

  void step() {
    if (ahead) {
      line += node_lines(*at);
      at = at->next.raw();
    } else {
      at = at->prev.raw();
      if (at) line -= node_lines(*at);
    }
  }
};

void forget_journal_hint() {
  text().journal_hint_fold = nullptr;
  text().journal_hint_node = nullptr;
}

// The line of the node within its fold: counted from the fold's cursor, whose
// line is known, and from the node last placed in the same fold, all ways at
// once, so that a change near either costs little. The outer folds of a
// nested change are found from their cursors alone and leave the hint as it is.
uint64_t line_in_fold(const fold& f, const node& target, bool hinted = true) {
  text_state& t = text();
  line_walk walks[4] = {{f.current, f.cursor_line, true}, {f.current, f.cursor_line, false}};
  std::size_t count = 2;
  if (hinted && t.journal_hint_fold == &f && t.journal_hint_node) {
    walks[count++] = {t.journal_hint_node, t.journal_hint_line, true};
    walks[count++] = {t.journal_hint_node, t.journal_hint_line, false};
  }
  for (bool any = true; any;) {
    any = false;
    for (std::size_t k = 0; k < count; ++k) {
      line_walk& w = walks[k];
      if (!w.at) continue;
      if (w.at == &target) {
        if (!hinted) return w.line;
        t.journal_hint_fold = &f;
        t.journal_hint_node = &target;
        t.journal_hint_line = w.line;
        return w.line;
      }
      w.step();
      any = true;
    }
  }
  return 0; // not in the list: cannot happen for a fold of a tree
}

const node* node_of_fold(const fold& parent, const fold& f) {
  const node* ahead = parent.current;
  const node* behind = parent.current ? parent.current->prev.raw() : nullptr;
  while (ahead || behind) {
    if (ahead && ahead->fold_record() == &f) return ahead;
    if (behind && behind->fold_record() == &f) return behind;
    if (ahead) ahead = ahead->next.raw();
    if (behind) behind = behind->prev.raw();
  }
  return nullptr;
}

// The line of the written file that the line `line` of fold f is.
uint64_t absolute_line(const fold& f, uint64_t line) {
  const fold* at = &f;
  while (at->parent) {
    const node* holder = node_of_fold(*at->parent, *at);
    if (!holder) return line;
    line += line_in_fold(*at->parent, *holder, false) + 1;
    at = at->parent;
  }
  return line;
}

// The marker indent the lines of f's list are written with.
uint64_t marker_indent_inside(const fold& f) {
  uint64_t indent = 0;
  for (const fold* at = &f; at->parent; at = at->parent) indent += at->indent;
  return indent;
}

std::string_view comment_start_of(const buffer& b) {
  return b.lang ? std::string_view(b.lang->comment_start) : std::string_view();
}
std::string_view comment_end_of(const buffer& b) {
  return b.lang ? std::string_view(b.lang->comment_end) : std::string_view();
}

std::vector<std::string> lines_of(const buffer& b, const node& n, uint64_t marker_indent) {
  std::vector<std::string> lines;
  for_each_written_line(n, marker_indent, comment_start_of(b), comment_end_of(b),
                        [&lines](std::string_view line) {
                          lines.emplace_back(line);
                          return true;
                        });
  return lines;
}

void clear_pending(recovery_state& r) {
  std::string().swap(r.pending);
  r.pending_since_ms = -1;
  r.last_replace_offset = std::string::npos;
}

// A line written anew right after it was last written anew (typing) takes
// the place of that record: the journal grows by the line once per update.
void replace_line(recovery_state& r, uint64_t line, std::string_view text) {
  if (r.last_replace_offset != std::string::npos && r.last_replace_line == line)
    r.pending.resize(r.last_replace_offset);
  r.last_replace_offset = r.pending.size();
  r.last_replace_line = line;
  journal_add_replace(r.pending, line, text);
}

void note_pending(buffer& b) {
  if (b.recovery.pending_since_ms < 0) b.recovery.pending_since_ms = now_ms();
}

// A record that cannot be made (no memory) leaves the journal behind the
// tree: the next update writes the whole text instead.
template <class Make> void record(buffer& b, Make&& make) {
  try {
    make(b.recovery.pending);
    note_pending(b);
  } catch (const std::bad_alloc&) {
    b.recovery.needs_whole = true;
    clear_pending(b.recovery);
    note_pending(b);
  }
}

// ---------------------------------------------------------------------------
// The process and the user a recovery file names.

// When the process began (clock ticks since boot, from /proc), or 0 when
// there is no such process or it has ended (a zombie waiting to be reaped).
uint64_t process_start_of(int64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold blanks and parentheses: fields count from its end.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return 0;
  const char state = stat[close + 2];
  if (state == 'Z' || state == 'X') return 0;
  std::size_t at = close + 2;
  for (int field = 3; field < 22 && at < stat.size(); ++field) {
    at = stat.find(' ', at);
    if (at == std::string::npos) return 0;
    ++at;
  }
  return std::strtoull(stat.c_str() + at, nullptr, 10);
}

std::string host_name() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string user_name() {
  if (const passwd* entry = getpwuid(getuid())) return entry->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

journal_header our_header(const buffer& b) {
  journal_header header;
  header.file_name = b.file_name;
  header.base = b.recovery.base;
  header.pid = text().recovery_pid ? text().recovery_pid : getpid();
  header.process_start = process_start_of(header.pid);
  header.uid = uint32_t(getuid());
  header.user = user_name();
  header.host = host_name();
  header.comment_start = std::string(comment_start_of(b));
  header.comment_end = std::string(comment_end_of(b));
  return header;
}

bool is_this_process(const journal_header& header) {
  return header.pid == getpid() && header.process_start == process_start_of(header.pid);
}

bool process_is_running(const journal_header& header) {
  if (header.host != host_name()) return true; // another machine's: cannot tell, so it may
  const uint64_t start = process_start_of(header.pid);
  return start != 0 && start == header.process_start;
}

// ---------------------------------------------------------------------------
// Where recovery files go.

std::string state_directory() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
    return std::string(state) + "/zu";
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  return std::string(home) + "/.local/state/zu";
}

// The whole path of the file with "%" and "/" escaped: one name in the state directory.
std::string escaped_absolute(const std::string& name) {
  std::string absolute = name;
  if (name.empty() || name[0] != '/') {
    char* here = getcwd(nullptr, 0);
    if (here) {
      absolute = std::string(here) + "/" + name;
      std::free(here);
    }
  }
  std::string escaped;
  for (char c : absolute) {
    if (c == '%')
      escaped += "%25";
    else if (c == '/')
      escaped += "%2F";
    else
      escaped += c;
  }
  return escaped;
}

std::string path_in_state_directory(const std::string& file_name) {
  const std::string directory = state_directory();
  if (directory.empty()) return {};
  return directory + "/" + escaped_absolute(file_name) + recovery_suffix;
}

void make_state_directory() {
  const std::string directory = state_directory();
  if (directory.empty()) return;
  // Every missing level, owner-only: the files in it name what the user edits.
  for (std::size_t at = 1; at <= directory.size(); ++at)
    if (at == directory.size() || directory[at] == '/')
      ::mkdir(directory.substr(0, at).c_str(), 0700);
}

// The places a recovery file of the file may be, first choice first.
std::vector<std::string> candidate_paths(const std::string& file_name) {
  std::vector<std::string> paths{recovery_path_beside(file_name)};
  if (std::string other = path_in_state_directory(file_name); !other.empty())
    paths.push_back(std::move(other));
  return paths;
}

bool path_taken_by_another_buffer(const buffer& self, const std::string& path) {
  for (const auto& slot : text().buffers)
    if (slot && slot.get() != &self && slot->recovery.path == path) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Writing

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(std::size_t(written));
  }
  return true;
}

journal_commit commit_of(buffer& b) {
  journal_commit commit;
  commit.sequence = ++b.recovery.sequence;
  commit.time = now_seconds();
  commit.cursor_line = b.line;
  commit.crlf_line_ends = b.crlf_line_ends;
  commit.final_line_end_missing = b.final_line_end_missing;
  return commit;
}

// The first batch of a new journal: the header and either the records made
// since the buffer was its file's, or the whole text.
// The most a commit line takes: its letter, four numbers and the sum.
constexpr std::size_t journal_commit_room = 1 + 4 * 21 + 12;

std::string first_batch(buffer& b, bool whole) {
  recovery_state& r = b.recovery;
  journal_header header = our_header(b);
  if (whole) header.base = identity_of(b.file_name);
  std::string batch;
  journal_add_header(batch, header);
  if (whole) {
    std::vector<std::string> lines;
    for (const node* n = b.top_fold->first.raw(); !n->is(node_kind::end_marker); n = n->next.raw())
      for_each_written_line(*n, 0, header.comment_start, header.comment_end,
                            [&lines](std::string_view line) {
                              lines.emplace_back(line);
                              return true;
                            });
    journal_add_whole(batch, lines);
  } else {
    // The pending changes become the batch, the header put in front of them
    // in place, so that they are not copied (the update clears them anyway).
    std::string header_bytes = std::move(batch);
    batch = std::move(r.pending);
    r.pending.clear();
    batch.reserve(batch.size() + header_bytes.size() + journal_commit_room);
    batch.insert(0, header_bytes);
  }
  journal_add_commit(batch, 0, commit_of(b));
  return batch;
}

// The batch of the header is on disk: the journal is that of the buffer as it is.
void journal_started(buffer& b, uint64_t bytes) {
  recovery_state& r = b.recovery;
  r.comment_start = std::string(comment_start_of(b));
  r.comment_end = std::string(comment_end_of(b));
  r.journaled_name = b.file_name;
  r.bytes = bytes;
}

void close_journal(recovery_state& r) {
  if (r.fd >= 0) ::close(r.fd);
  r.fd = -1;
}

void remove_journal_file(recovery_state& r) {
  if (!r.path.empty()) ::unlink(r.path.c_str());
  close_journal(r);
  r.path.clear();
  r.journaled_name.clear();
}

// Writes the batch to a new file at the first candidate path that takes it,
// never over another's: a directory whose disk is full passes it on.
int create_journal_file(buffer& b, const std::string& batch, std::string& path) {
  make_state_directory();
  std::vector<std::string> paths = candidate_paths(b.file_name);
  if (paths.size() > 1) paths.push_back(paths[1] + "." + std::to_string(getpid()));
  for (const std::string& candidate : paths) {
    if (path_taken_by_another_buffer(b, candidate)) continue;
    const int fd =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_APPEND,
               owner_only_mode);
    if (fd < 0) continue;
    if (write_all(fd, batch) && ::fdatasync(fd) == 0) {
      path = candidate;
      return fd;
    }
    ::close(fd);
    ::unlink(candidate.c_str());
  }
  return -1;
}

// Writes a new journal for the buffer: in place of its old one (a new file
// renamed over it, so the old stays whole until the new is), or as a new file.
bool start_journal(buffer& b, bool whole) {
  recovery_state& r = b.recovery;
  const std::string batch = first_batch(b, whole);
  if (!r.path.empty() && r.journaled_name == b.file_name) {
    std::string created;
    const int fd = create_file_beside(r.path, owner_only_mode, created);
    if (fd >= 0) {
      if (write_all(fd, batch) && ::fdatasync(fd) == 0 && ::rename(created.c_str(), r.path.c_str()) == 0) {
        close_journal(r);
        r.fd = fd;
        ::fcntl(fd, F_SETFL, O_APPEND);
        sync_directory_of(r.path);
        journal_started(b, batch.size());
        return true;
      }
      ::close(fd);
      ::unlink(created.c_str());
    }
  }
  remove_journal_file(r);
  std::string path;
  const int fd = create_journal_file(b, batch, path);
  if (fd < 0) return false;
  sync_directory_of(path);
  r.fd = fd;
  r.path = path;
  journal_started(b, batch.size());
  return true;
}

bool append_pending(buffer& b) {
  recovery_state& r = b.recovery;
  std::string batch = std::move(r.pending);
  clear_pending(r);
  batch.reserve(batch.size() + journal_commit_room);
  journal_add_commit(batch, 0, commit_of(b));
  if (!write_all(r.fd, batch) || ::fdatasync(r.fd) != 0) return false;
  r.bytes += batch.size();
  return true;
}

bool journal_is_current(const buffer& b) {
  const recovery_state& r = b.recovery;
  return r.fd >= 0 && r.journaled_name == b.file_name && r.comment_start == comment_start_of(b) &&
         r.comment_end == comment_end_of(b);
}

bool rewrite_due(const buffer& b) {
  const recovery_state& r = b.recovery;
  const uint64_t base_size = r.base.exists ? uint64_t(r.base.size) : 0;
  return r.bytes > rewrite_byte_floor && r.bytes > 2 * base_size;
}

// True when written; false when the file could not be kept.
bool write_recovery(buffer& b) {
  recovery_state& r = b.recovery;
  bool written = false;
  try {
    if (journal_is_current(b) && !r.needs_whole && !rewrite_due(b))
      written = append_pending(b);
    else
      written = start_journal(b, r.needs_whole || !r.base_known || !r.path.empty() || r.fd >= 0);
  } catch (const std::bad_alloc&) {
  }
  clear_pending(r);
  if (!written) r.pending_since_ms = now_ms();
  r.needs_whole = !written;
  return written;
}

bool has_work(const buffer& b) {
  const recovery_state& r = b.recovery;
  if (!b.modified || !keeps_recovery(b)) return r.fd >= 0 || !r.pending.empty();
  return !r.pending.empty() || r.needs_whole || !journal_is_current(b);
}

// The buffer's lines as the journal replays them, made from the tree.
std::vector<std::string> written_lines(const buffer& b, std::string_view start,
                                       std::string_view end) {
  std::vector<std::string> lines;
  for (const node* n = b.top_fold->first.raw(); !n->is(node_kind::end_marker); n = n->next.raw())
    for_each_written_line(*n, 0, start, end, [&lines](std::string_view line) {
      lines.emplace_back(line);
      return true;
    });
  return lines;
}

// The bytes of a recovery file, which must be a regular file of this user:
// one that someone else put there is not taken for this user's changes.
std::string read_recovery_file(const std::string& path, bool& read) {
  read = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    ::close(fd);
    return {};
  }
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      read = got == 0;
      break;
    }
    bytes.append(chunk, std::size_t(got));
  }
  ::close(fd);
  return bytes;
}

// The lines as the file would hold them.
std::string joined(const std::vector<std::string_view>& lines, const journal_commit& ends) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += ends.crlf_line_ends ? "\r\n" : "\n";
  }
  if (ends.final_line_end_missing && !lines.empty())
    text.resize(text.size() - (ends.crlf_line_ends ? 2 : 1));
  return text;
}

// The replayed lines of a journal, onto the buffer as read from its file;
// or, when the base is not to be trusted, from the journal's last whole text.
bool replayed_lines(const buffer& b, const journal_contents& journal, bool trust_base,
                    std::vector<std::string>& storage, std::deque<std::string>& made,
                    std::vector<std::string_view>& lines) {
  std::size_t first = 0;
  if (trust_base) {
    storage = written_lines(b, journal.header.comment_start, journal.header.comment_end);
    lines.assign(storage.begin(), storage.end());
  } else {
    std::size_t k = journal.edits.size();
    while (k > 0 && journal.edits[k - 1].kind != edit_kind::whole) --k;
    if (k == 0) return false;
    first = k - 1;
    lines.clear();
  }
  return replay_journal(std::span(journal.edits).subspan(first), lines, made);
}

int create_numbered_save(const std::string& base, std::string& created) {
  for (int k = 0; k <= 1000; ++k) {
    created = k == 0 ? base : base + "." + std::to_string(k);
    const int fd = create_new_file(created, owner_only_mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

} // namespace

recovery_state::~recovery_state() {
  if (fd >= 0) ::close(fd);
}

// ---------------------------------------------------------------------------
// Reports from the node operations

void recovery_note_insert(const fold& f) {
  forget_journal_hint(); // the lines after it moved
  buffer* b = journal_for_change(f);
  if (!b) return;
  record(*b, [&](std::string& pending) {
    journal_add_insert(pending, absolute_line(f, f.cursor_line),
                       lines_of(*b, *f.current, marker_indent_inside(f)));
  });
}

void recovery_note_remove(const fold& f) {
  forget_journal_hint();
  buffer* b = journal_for_change(f);
  if (!b) return;
  record(*b, [&](std::string& pending) {
    journal_add_remove(pending, absolute_line(f, f.cursor_line), node_lines(*f.current));
  });
}

void recovery_note_line(const node& n) {
  const fold* f = fold_holding(n);
  if (!f || n.is(node_kind::end_marker)) return;
  buffer* b = journaled_buffer(*f);
  if (!b) return;
  record(*b, [&](std::string&) {
    const uint64_t line = absolute_line(*f, line_in_fold(*f, n));
    if (n.is(node_kind::text_line)) {
      replace_line(b->recovery, line, n.text());
      return;
    }
    // A fold's or a virtual fold's own marker line: the first of its lines.
    std::string marker;
    for_each_written_line(n, marker_indent_inside(*f), comment_start_of(*b), comment_end_of(*b),
                          [&marker](std::string_view first) {
                            marker = first;
                            return false;
                          });
    replace_line(b->recovery, line, marker);
  });
}

void recovery_note_splice(const node& n, std::size_t position, std::size_t removed,
                          std::string_view inserted) {
  if (!n.is(node_kind::text_line)) {
    recovery_note_line(n); // a marker line is written whole
    return;
  }
  const fold* f = fold_holding(n);
  if (!f) return;
  buffer* b = journal_for_change(*f);
  if (!b) return;
  record(*b, [&](std::string& pending) {
    journal_add_splice(pending, absolute_line(*f, line_in_fold(*f, n)), position, removed, inserted);
  });
}

void recovery_note_rewrite(const node& n) {
  const fold* f = fold_holding(n);
  if (!f) return;
  buffer* b = journal_for_change(*f);
  if (!b) return;
  record(*b, [&](std::string& pending) {
    const uint64_t line = absolute_line(*f, line_in_fold(*f, n));
    journal_add_remove(pending, line, node_lines(n));
    journal_add_insert(pending, line, lines_of(*b, n, marker_indent_inside(*f)));
  });
}

bool recovery_records(const fold& f) {
  return journaled_buffer(f) != nullptr;
}

void recovery_note_read(buffer& b) {
  forget_journal_hint();
  recovery_state& r = b.recovery;
  clear_pending(r);
  r.base = identity_of(b.file_name);
  // A file that could not be read left the tree as it was: only an empty one
  // is the missing file's.
  r.base_known = r.base.exists || b.top_fold->line_count == 1;
  r.needs_whole = !r.base_known;
  if (r.needs_whole) note_pending(b);
}

void recovery_note_saved(buffer& b) {
  recovery_discard(b);
  recovery_note_read(b);
}

// ---------------------------------------------------------------------------
// Updating and removing

std::string recovery_update(bool idle) {
  forget_journal_hint(); // a hint lives within one key's changes
  std::string failed;
  const int64_t now = now_ms();
  for (auto& slot : text().buffers) {
    buffer* b = slot.get();
    if (!b || !has_work(*b)) continue;
    recovery_state& r = b->recovery;
    if (!b->modified || !keeps_recovery(*b)) { // its lines are its file's again
      recovery_discard(*b);
      continue;
    }
    const bool waited = r.pending_since_ms < 0 || now - r.pending_since_ms >= recovery_steady_ms;
    // A file that could not be kept is tried again only when the user pauses.
    const bool due = idle || (!r.told_failure && (waited || r.pending.size() > pending_byte_limit));
    if (!due) continue;
    if (write_recovery(*b)) {
      r.told_failure = false;
    } else if (!r.told_failure) {
      r.told_failure = true;
      failed = b->file_name;
    }
  }
  return failed.empty() ? failed : "no recovery file for " + failed;
}

bool recovery_has_work() {
  for (const auto& slot : text().buffers)
    if (slot && has_work(*slot)) return true;
  return false;
}

void recovery_discard(buffer& b) {
  recovery_state& r = b.recovery;
  remove_journal_file(r);
  r.bytes = 0;
  r.sequence = 0;
  clear_pending(r);
}

void recovery_discard_all() {
  for (auto& slot : text().buffers)
    if (slot) recovery_discard(*slot);
}

// ---------------------------------------------------------------------------
// Opening a file that has a recovery file

std::string recovery_path_beside(const std::string& file_name) {
  const std::string directory(directory_part(file_name));
  const std::string prefix = file_name.find('/') == std::string::npos ? std::string() : directory + "/";
  return prefix + "." + std::string(last_component(file_name)) + recovery_suffix;
}

recovery_finding recovery_look(const buffer& b) {
  recovery_finding found;
  if (!keeps_recovery(b)) return found;
  const file_identity now = identity_of(b.file_name);
  for (const std::string& path : candidate_paths(b.file_name)) {
    if (path_taken_by_another_buffer(b, path) || path == b.recovery.path) continue;
    bool read = false;
    const std::string bytes = read_recovery_file(path, read);
    if (!read) continue; // none, or another user's
    const std::optional<journal_contents> journal = parse_journal(bytes);
    if (!journal || journal->header.uid != getuid() || is_this_process(journal->header)) continue;
    found.path = path;
    found.pid = journal->header.pid;
    found.time = journal->last_commit.time;
    if (process_is_running(journal->header))
      found.kind = recovery_found::live_editor;
    else if (journal->header.base != now)
      found.kind = recovery_found::stale;
    else
      found.kind = recovery_found::unsaved;
    break;
  }
  struct stat file {}, save {};
  const bool have_file = ::stat(b.file_name.c_str(), &file) == 0;
  if (::stat((b.file_name + ".save").c_str(), &save) == 0)
    found.newer_save = !have_file || save.st_mtim.tv_sec > file.st_mtim.tv_sec ||
                       (save.st_mtim.tv_sec == file.st_mtim.tv_sec &&
                        save.st_mtim.tv_nsec > file.st_mtim.tv_nsec);
  return found;
}

bool recovery_restore(buffer& b, const recovery_finding& found, uint64_t& cursor_line) {
  bool read = false;
  const std::string bytes = read_recovery_file(found.path, read);
  const std::optional<journal_contents> journal = read ? parse_journal(bytes) : std::nullopt;
  if (!journal) return false;
  std::vector<std::string> storage;
  std::deque<std::string> made;
  std::vector<std::string_view> lines;
  if (!replayed_lines(b, *journal, true, storage, made, lines)) return false;
  // The replayed lines become the buffer through the reader, as a file would.
  const int fd = memfd_create("zu-recovered", MFD_CLOEXEC);
  if (fd < 0) return false;
  language markers;
  markers.comment_start = journal->header.comment_start;
  markers.comment_end = journal->header.comment_end;
  const bool rebuilt =
      write_all(fd, joined(lines, journal_commit{})) && read_buffer_descriptor(b, fd, &markers);
  ::close(fd);
  if (!rebuilt) return false;
  b.crlf_line_ends = journal->last_commit.crlf_line_ends;
  b.final_line_end_missing = journal->last_commit.final_line_end_missing;
  b.modified = true;
  cursor_line = journal->last_commit.cursor_line;
  // The buffer keeps the journal as its own: the same edits under this
  // process's header, in place of the old file.
  recovery_state& r = b.recovery;
  r.base = journal->header.base;
  r.base_known = true;
  r.needs_whole = journal->header.comment_start != comment_start_of(b) ||
                  journal->header.comment_end != comment_end_of(b);
  clear_pending(r);
  for (const journal_edit& edit : journal->edits) {
    switch (edit.kind) {
    case edit_kind::replace: journal_add_replace(r.pending, edit.line, edit.lines[0]); break;
    case edit_kind::insert: journal_add_insert(r.pending, edit.line, edit.lines); break;
    case edit_kind::remove: journal_add_remove(r.pending, edit.line, edit.count); break;
    case edit_kind::whole: journal_add_whole(r.pending, edit.lines); break;
    case edit_kind::splice:
      journal_add_splice(r.pending, edit.line, edit.position, edit.count, edit.lines[0]);
      break;
    }
  }
  r.path = found.path;
  r.journaled_name = b.file_name;
  r.comment_start = journal->header.comment_start;
  r.comment_end = journal->header.comment_end;
  r.pending_since_ms = now_ms();
  if (!r.needs_whole) start_journal(b, false);
  return true;
}

std::string recovery_set_aside(const buffer& b, const recovery_finding& found) {
  bool read = false;
  const std::string bytes = read_recovery_file(found.path, read);
  if (!read) return {};
  std::string text = bytes;
  if (const std::optional<journal_contents> journal = parse_journal(bytes)) {
    std::vector<std::string> storage;
    std::deque<std::string> made;
    std::vector<std::string_view> lines;
    const bool trust_base = found.kind == recovery_found::unsaved;
    if (replayed_lines(b, *journal, trust_base, storage, made, lines))
      text = joined(lines, journal->last_commit);
  }
  std::string created;
  const int fd = create_numbered_save(b.file_name + ".save", created);
  if (fd < 0) return {};
  const bool written = write_all(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) {
    ::unlink(created.c_str());
    return {};
  }
  ::unlink(found.path.c_str());
  return created;
}
