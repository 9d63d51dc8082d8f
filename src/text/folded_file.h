#pragma once
// The folded file format: marker lines inside the language's reserved comment
// for folds, fold ends and virtual folds; every other line is a text line.
//
// The reader and the writer share the state in folded_file(): the open
// file, the reserved comment in force and the running marker indent. Whole
// buffers and blocks are read and written the same way, each with a language
// of its own choice:
//
//   folded_file_scope file = open_folded_file_for_reading(name);
//   if (!file) ...;
//   set_marker_language(lang);
//   read_result read = read_into_fold(f);
//   file.close();
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/line_file.h"
#include "text/node.h"

struct buffer;
struct fold;
struct language;

// Owns the opening of the shared file: closes it on every path out.
class folded_file_scope {
public:
  explicit folded_file_scope(bool opened) : opened_(opened) {}
  folded_file_scope(const folded_file_scope&) = delete;
  folded_file_scope& operator=(const folded_file_scope&) = delete;
  ~folded_file_scope() { close(); }
  explicit operator bool() const { return opened_; }
  bool close(); // false when a read or a write failed

private:
  bool opened_;
};

// Regular files only: a missing file, a directory, a device or a pipe fails.
[[nodiscard]] folded_file_scope open_folded_file_for_reading(std::string_view file_name);
[[nodiscard]] folded_file_scope open_folded_file_for_writing(std::string_view file_name,
                                                             bool append, line_end_style ends);

// The same on a regular file the caller holds open (a temporary file), from
// its start; writing empties it first and ends lines with LF.
[[nodiscard]] folded_file_scope open_folded_descriptor_for_reading(int fd);
[[nodiscard]] folded_file_scope open_folded_descriptor_for_writing(int fd);

// The reserved comment of the language (none for a null language) comes into
// force and the marker indent starts again at 0.
void set_marker_language(const language* lang);

// How a read ended: true when the whole file was read; else the editor error
// that stopped it (error_out_of_memory, error_cant_open_file or
// error_fold_structure_corrupt) and, for a corrupt fold structure, the line
// of the file it was found at (0: not known).
struct read_result {
  uint16_t error = 0;
  uint64_t fault_line = 0;
  explicit operator bool() const { return error == 0; }
};
// Appends every node read to the fold, before its current node; true when the
// file ended cleanly.
read_result read_into_fold(fold& f);
// Reads the file into the buffer, replacing its contents (what was read
// before a fault stays).
read_result read_buffer_file(buffer& b, std::string_view file_name);
// The same from a regular file the caller holds open, with the marker lines
// of that language.
read_result read_buffer_descriptor(buffer& b, int fd, const language* markers);
// Reads the buffer's file again in place of its text, as one step of its
// history (undo brings the text back). Only a whole read changes anything:
// on a failure the buffer stays as it was.
read_result reread_buffer_file(buffer& b);
// The buffer's file is no longer as the buffer last read or wrote it (another
// file has the name, or its size or modification time differs, or it is gone
// or has come): one stat.
bool file_changed_on_disk(const buffer& b);
// Raises the error of a failed read; a corrupt fold structure says at which
// line of the file.
[[noreturn]] void raise_read_error(const read_result& read);

// Writes the node (a fold with all it holds) to the open file.
bool write_node(const node& n);
// Lines from .. from + count - 1 of a run, as text lines.
bool write_run_lines(const node& run, uint64_t from, uint64_t count);
// Hands every line the node writes (a fold with all it holds) to put, in
// order and without line ends, its marker lines made with that reserved
// comment from that marker indent; stops, false, when put gives false.
bool for_each_written_line(const node& n, uint64_t marker_indent, std::string_view comment_start,
                           std::string_view comment_end,
                           const std::function<bool(std::string_view)>& put);
bool write_buffer_file(buffer& b, std::string_view file_name, bool append);
// Writes the whole buffer to a descriptor opened for writing, which it takes
// over and closes, and waits until the disk holds it. False on failure, with
// error set to the errno of the step that failed.
bool write_buffer_to_descriptor(buffer& b, int fd, int& error);

// Writes the buffer over its file, keeping the old version as the backup (the
// whole name with ".bak" appended; a ".bak" file gets none). Nothing is lost
// at any failure: the old text stays under its name or as the backup. Raises
// 19 or 34 with the step that failed, and refuses a buffer whose file was not
// read whole (refuse_incomplete_save).
void save_buffer(buffer& b);
void refuse_incomplete_save(const buffer& b);
