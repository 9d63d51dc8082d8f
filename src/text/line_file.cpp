/*
 * Moves bytes between a descriptor and one buffer, which serves either reading or writing at a
 * time. Opening closes the previous file, then a start step resets the state; for reading it also
 * scans the whole file for its line-end style and rewinds. Reading refills the buffer through fill
 * and joins the pieces of a line that crosses a refill. Writing gathers bytes until the buffer is
 * full and flush sends them. The outcome in failed_ and error_ outlives the close, until the next
 * successful start.
 */
#include "text/line_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_access.h"

namespace {

void drop_final_cr(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

} // namespace

bool line_file::open_for_reading(std::string_view file_name) {
  close();
  return start_reading(open_regular_descriptor(file_name, open_mode::read));
}

bool line_file::open_for_writing(std::string_view file_name, bool append, line_end_style ends) {
  close();
  return start_writing(
      open_regular_descriptor(file_name, append ? open_mode::append : open_mode::write), ends);
}

namespace {
// A copy of a regular file's descriptor, moved to the start of the file.
int copy_at_start(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  // The copy shares its file offset with the caller's descriptor, so the seek below and later
  // reads and writes move the caller's position too.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy >= 0 && ::lseek(copy, 0, SEEK_SET) != 0) {
    ::close(copy);
    return -1;
  }
  return copy;
}
} // namespace

bool line_file::open_descriptor_for_reading(int fd) {
  close();
  return start_reading(copy_at_start(fd));
}

bool line_file::open_descriptor_for_writing(int fd) {
  close();
  const int copy = copy_at_start(fd);
  // By now the file is known to be regular, so a refused descriptor has lost no bytes.
  if (copy >= 0 && ::ftruncate(copy, 0) != 0) {
    ::close(copy);
    return false;
  }
  return start_writing(copy, line_end_style::lf);
}

bool line_file::start_reading(int fd) {
  fd_ = fd;
  if (fd_ < 0) return false;
  writing_ = false;
  failed_ = false;
  error_ = 0;
  struct stat status {};
  size_when_opened_ = fstat(fd_, &status) == 0 && status.st_size > 0 ? uint64_t(status.st_size) : 0;
  buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size);
  unterminated_ = false;
  ends_ = scan_line_ends();
  // The scan has used up the file position, the buffer and at_end_, so each is put back here.
  // After a failed scan or seek at_end_ starts true: the open still succeeds, no line comes out,
  // and failed() tells this from an empty file.
  if (::lseek(fd_, 0, SEEK_SET) != 0) fail(errno);
  begin_ = end_ = 0;
  at_end_ = failed_;
  return true;
}

void line_file::adopt_for_writing(int fd, line_end_style ends) {
  close();
  start_writing(fd, ends);
}

bool line_file::start_writing(int fd, line_end_style ends) {
  fd_ = fd;
  if (fd_ < 0) {
    error_ = errno;
    return false;
  }
  writing_ = true;
  failed_ = false;
  error_ = 0;
  ends_ = ends;
  // A file closed with its final line end left off still has this flag set; uncleared, it would
  // put a line end at the start of the new file.
  line_end_pending_ = false;
  final_line_end_ = true;
  buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size);
  begin_ = end_ = 0;
  return true;
}

void line_file::fail(int error) {
  if (!failed_) error_ = error;
  failed_ = true;
}

bool line_file::sync() {
  if (fd_ < 0 || !writing_) return !failed_;
  // A final line end that is not wanted stays pending through the sync, and still goes out if more
  // is written.
  if (final_line_end_) put_pending_line_end();
  flush();
  if (!failed_ && ::fsync(fd_) != 0) fail(errno);
  return !failed_;
}

// CR LF mode needs every line end of the file to be CR LF, so the whole file
// is looked at before the first line is handed out.
line_end_style line_file::scan_line_ends() {
  bool any_lf = false;
  char previous = 0;
  while (fill()) {
    const char* bytes = buffer_.get();
    for (const char* at = bytes; at < bytes + end_;) {
      const void* found = std::memchr(at, '\n', std::size_t(bytes + end_ - at));
      if (!found) break;
      const char* lf = static_cast<const char*>(found);
      // A CR LF pair may be split by a refill: with the CR as byte 65535 of one buffer and the LF
      // as byte 0 of the next, the CR is found in previous.
      const char before = lf == bytes ? previous : lf[-1];
      if (before != '\r') return line_end_style::lf;
      any_lf = true;
      at = lf + 1;
    }
    previous = bytes[end_ - 1];
    begin_ = end_;
  }
  return any_lf ? line_end_style::crlf : line_end_style::lf;
}

bool line_file::fill() {
  if (at_end_ || fd_ < 0) return false;
  ssize_t got;
  do got = ::read(fd_, buffer_.get(), buffer_size);
  while (got < 0 && errno == EINTR);
  if (got <= 0) {
    if (got < 0) fail(errno);
    at_end_ = true;
    begin_ = end_ = 0;
    return false;
  }
  begin_ = 0;
  end_ = std::size_t(got);
  return true;
}

bool line_file::read_line(std::string& line, line_text& long_line, std::size_t long_size) {
  line.clear();
  long_line = line_text();
  const auto append = [&](const char* bytes, std::size_t length) {
    if (!long_line.empty()) {
      long_line.splice(long_line.size(), 0, std::string_view(bytes, length));
      return;
    }
    line.append(bytes, length);
    // With a long_size of 100, pieces of 60 and 50 bytes make 110, which moves to long_line;
    // further pieces are spliced on there. Exactly 100 bytes stay in line.
    if (line.size() <= long_size) return;
    long_line = line_text(line);
    line.clear();
  };
  bool any_byte = false;
  while (begin_ < end_ || fill()) {
    const char* start = buffer_.get() + begin_;
    const std::size_t available = end_ - begin_;
    const void* found = std::memchr(start, '\n', available);
    if (found) {
      const std::size_t length = std::size_t(static_cast<const char*>(found) - start);
      append(start, length);
      begin_ += length + 1;
      // The CR is taken off the joined line, not the last piece, which is empty when the LF begins
      // a new buffer.
      if (ends_ == line_end_style::crlf) {
        drop_final_cr(line);
        if (long_line.view().ends_with('\r')) long_line.splice(long_line.size() - 1, 1, {});
      }
      return true;
    }
    append(start, available);
    begin_ = end_;
    any_byte = true;
  }
  if (!any_byte) return false;
  // A last line without a line end keeps a CR it ends in: no LF follows it, so
  // it is no CR LF, and the line is written back without a line end.
  unterminated_ = true;
  return true;
}

bool line_file::read_line_copied(std::string_view& view, std::string& line,
                                 line_text& long_line, std::size_t long_size) {
  const bool read = read_line(line, long_line, long_size);
  view = line;
  return read;
}

void line_file::write(std::string_view bytes) {
  if (failed_ || fd_ < 0) return;
  // Even an empty write sends the pending end, which keeps blank lines: "a" then "" gives "a", LF,
  // LF at close.
  put_pending_line_end();
  while (!bytes.empty()) {
    if (end_ == buffer_size) flush();
    if (failed_) return;
    const std::size_t room = buffer_size - end_;
    const std::size_t part = bytes.size() < room ? bytes.size() : room;
    std::memcpy(buffer_.get() + end_, bytes.data(), part);
    end_ += part;
    bytes.remove_prefix(part);
  }
}

void line_file::write_line(std::string_view text) {
  write(text);
  line_end_pending_ = true;
}

// A line's end goes out once something follows it, or at the end of the file.
void line_file::put_pending_line_end() {
  if (!line_end_pending_) return;
  // Cleared before the write, which calls this method again and would otherwise recurse without
  // end.
  line_end_pending_ = false;
  write(ends_ == line_end_style::crlf ? std::string_view("\r\n") : std::string_view("\n"));
}

void line_file::flush() {
  std::size_t sent = 0;
  while (sent < end_ && !failed_) {
    const ssize_t put = ::write(fd_, buffer_.get() + sent, end_ - sent);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0)
      fail(put < 0 ? errno : EIO);
    else
      sent += std::size_t(put);
  }
  // After a failure the unsent bytes are dropped as well.
  end_ = 0;
}

bool line_file::close() {
  if (fd_ < 0) return !failed_;
  if (writing_) {
    if (final_line_end_) put_pending_line_end();
    flush();
  }
  if (::close(fd_) != 0 && writing_) fail(errno);
  fd_ = -1;
  buffer_.reset();
  begin_ = end_ = 0;
  at_end_ = false;
  return !failed_;
}
