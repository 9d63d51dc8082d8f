#pragma once
// A regular disk file read or written a line at a time through one large
// buffer: no system call per line, let alone per character.
//
// Lines end with LF. A file in which every line ends in CR LF is read without
// the CRs and, when its line ends are handed to the writer, written back with
// CR LF; in any other file a CR is an ordinary character of its line.
// Ctrl-Z and NUL are ordinary bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "text/line_text.h"

enum class line_end_style : unsigned char { lf, crlf };

class line_file {
public:
  line_file() = default;
  line_file(const line_file&) = delete;
  line_file& operator=(const line_file&) = delete;
  ~line_file() { close(); }

  // Only a regular file opens: a missing file, a directory, a device or a
  // pipe gives false, and nothing is left open.
  bool open_for_reading(std::string_view file_name);
  // Created when missing; emptied unless appending. Devices and pipes are
  // refused before anything is truncated.
  bool open_for_writing(std::string_view file_name, bool append, line_end_style ends);
  // Writes to a descriptor the caller opened, closing it at the end.
  void adopt_for_writing(int fd, line_end_style ends);

  // The same on a copy of an open descriptor of a regular file, from its start
  // (writing: emptied first); the descriptor itself stays the caller's.
  bool open_descriptor_for_reading(int fd);
  bool open_descriptor_for_writing(int fd);

  bool is_open() const { return fd_ >= 0; }
  line_end_style line_ends() const { return ends_; }

  // The next line without its line end; false at the end of the file. A last
  // line without a line end is still a line. A line of more than `long_size`
  // bytes goes on into `long_line` (`line` is then left empty): a large text
  // grows in place, so a line of any size costs its own bytes once, with no
  // copy of it growing beside it. `long_line` is empty when the line is not
  // long.
  bool read_line(std::string& line, line_text& long_line, std::size_t long_size);
  // The same, with `view` set to the line read: a line that lies whole in the
  // read buffer is not copied at all, and `view` then points into the buffer
  // until the next read; otherwise it is `line` (or `long_line`, as above).
  // Inline: it is a step of reading every line of a file.
  bool read_line(std::string_view& view, std::string& line, line_text& long_line,
                 std::size_t long_size) {
    const char* start = buffer_.get() + begin_;
    const void* found = begin_ < end_ ? std::memchr(start, '\n', end_ - begin_) : nullptr;
    if (!found) return read_line_copied(view, line, long_line, long_size);
    const std::size_t length = std::size_t(static_cast<const char*>(found) - start);
    if (length > long_size) return read_line_copied(view, line, long_line, long_size);
    line.clear();
    if (!long_line.empty()) long_line = line_text();
    begin_ += length + 1;
    view = std::string_view(start, length);
    if (ends_ == line_end_style::crlf && view.ends_with('\r')) view.remove_suffix(1);
    return true;
  }
  // Reading: the bytes read and not yet handed out, as they lie in the read
  // buffer (good until the next read), and the step past those taken from
  // them. A reader may take whole lines from them when line ends are LF.
  std::string_view buffered() const { return {buffer_.get() + begin_, end_ - begin_}; }
  void consume(std::size_t bytes) { begin_ += bytes; }

  // The last line read had no line end (the file did not end with one).
  bool last_line_unterminated() const { return unterminated_; }
  // Reading: the file's size when it was opened (0 when unknown), for sizing
  // what its lines go into; the file may change while it is read.
  uint64_t size_when_opened() const { return size_when_opened_; }

  // Buffered output; the first failure is remembered and the rest skipped.
  void write(std::string_view bytes);
  // The text and the line end in force. The line end of the last line is
  // written when the file is synced or closed, unless it is to be left off.
  void write_line(std::string_view text);
  // Writing: whether the last line written gets its line end (the default).
  void set_final_line_end(bool wanted) { final_line_end_ = wanted; }
  bool failed() const { return failed_; } // a read or a write went wrong
  int error() const { return error_; }    // errno of the first failure, 0 for none

  // Sends what is buffered and waits until the disk holds it; false on failure.
  bool sync();

  // Sends what is buffered and closes; false when any write failed.
  bool close();

private:
  bool start_reading(int fd);
  bool start_writing(int fd, line_end_style ends);
  bool fill();
  void flush();
  // A line that does not lie whole in the read buffer, or a long one.
  bool read_line_copied(std::string_view& view, std::string& line, line_text& long_line,
                        std::size_t long_size);
  line_end_style scan_line_ends();
  void fail(int error);
  void put_pending_line_end();

  static constexpr std::size_t buffer_size = 64 * 1024;
  int fd_ = -1;
  bool writing_ = false;
  bool failed_ = false;
  int error_ = 0;
  bool at_end_ = false;
  bool unterminated_ = false;     // reading: the last line had no line end
  bool line_end_pending_ = false; // writing: the last line's end is still to come
  bool final_line_end_ = true;
  line_end_style ends_ = line_end_style::lf;
  uint64_t size_when_opened_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0; // reading: next unread byte
  std::size_t end_ = 0;   // reading: end of the bytes read; writing: bytes pending
};
