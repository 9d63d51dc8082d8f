#include "text/folded_file.h"

#include <functional>

#include <new>
#include <string>
#include <vector>

#include "base/editor_error.h"
#include "text/folded_file_state.h"
#include "text/buffer.h"
#include "text/history.h"
#include "text/line_store.h"
#include "text/recovery.h"

namespace {

// The line just read.
std::string_view line_read(const folded_file_state& s) {
  return s.long_line.empty() ? s.line_view : s.long_line.view();
}

// The first byte is compared before the rest: most lines differ there.
bool is_marker_line(const folded_file_state& s) {
  const std::string& start = s.comment_start;
  const std::string_view line = line_read(s);
  return !start.empty() && !line.empty() && line[0] == start[0] && line.starts_with(start);
}

// A line too long to pack is read into a text of its own, which becomes its
// node: a line of any size is held once.
bool next_line(folded_file_state& s) {
  if (!s.file.read_line(s.line_view, s.line, s.long_line, line_block::longest_packed_line))
    return false;
  ++s.file_line;
  return true;
}

// A fold's indent in memory is relative to the enclosing fold; a marker line
// that gives less than the enclosing indent would wrap it to a huge column,
// so it is taken as 0 (the line then stands at its parent's indent).
uint64_t relative_indent(uint64_t absolute, uint64_t marker_indent) {
  return absolute >= marker_indent ? absolute - marker_indent : 0;
}

void append_to_fold(fold& f, node_ptr n, bool recorded) {
  if (recorded)
    insert_node(f, std::move(n));
  else
    insert_unrecorded_node(f, std::move(n));
  step_forward(f);
}

fold& innermost(const std::vector<node_ptr>& open_folds) {
  return *open_folds.back()->fold_record();
}

// Packed lines that follow one another in a block and go into one fold are
// put into it together, a run at a time, rather than line by line. Only lines
// for a fold whose inserts nothing records are gathered. Anything
// else put into a fold puts the lines gathered so far there first, and so
// does the end of the file; what is still gathered when an error ends the
// read goes in as it ends, when memory allows.
class gathered_lines {
public:
  gathered_lines() = default;
  gathered_lines(const gathered_lines&) = delete;
  gathered_lines& operator=(const gathered_lines&) = delete;
  ~gathered_lines() {
    try {
      put();
    } catch (const std::bad_alloc&) {
      drop(); // out of memory already: the read says so
    }
  }

  void add(fold& f, line_block& block, uint32_t k, uint32_t lines = 1) {
    if (into_ == &f && block_ == &block && first_ + count_ == k) {
      count_ += lines;
      return;
    }
    put();
    block.acquire(); // the filler may let the block go before the lines are put
    into_ = &f;
    block_ = &block;
    first_ = k;
    count_ = lines;
  }
  // The lines gathered go into their fold.
  void put() {
    if (!into_) return;
    append_block_lines_unrecorded(*into_, *block_, first_, count_);
    drop();
  }

private:
  void drop() {
    if (block_) block_->release();
    into_ = nullptr;
    block_ = nullptr;
  }

  fold* into_ = nullptr;
  line_block* block_ = nullptr;
  uint32_t first_ = 0, count_ = 0;
};

// A text line read goes into the fold packed in the line store, as part of a
// run, where nothing records the fold's inserts; a line too long to pack, or
// one for a fold whose inserts are recorded, becomes a node of its own.
void append_text_line(fold& f, folded_file_state& s, bool recorded, line_block_filler& blocks,
                      gathered_lines& gathered) {
  if (!s.long_line.empty()) {
    gathered.put();
    blocks.skipped(s.long_line.size() + 1);
    append_to_fold(f, make_text_node(std::move(s.long_line)), recorded);
    return;
  }
  if (recorded) {
    gathered.put();
    blocks.skipped(s.line_view.size() + 1);
    append_to_fold(f, make_text_node(s.line_view), recorded);
    return;
  }
  const auto [block, k] = blocks.add(s.line_view);
  gathered.add(f, *block, k);
}

// The whole lines waiting in the read buffer that are text lines of a fold
// whose inserts nothing records go into the block being filled at once, up to
// the first marker line, long line or line that does not fit; the rest is
// read a line at a time.
void take_buffered_lines(fold& f, folded_file_state& s, line_block_filler& blocks,
                         gathered_lines& gathered) {
  if (s.file.line_ends() != line_end_style::lf) return;
  const std::string_view start = s.comment_start;
  const auto refused = [start](std::string_view line) {
    return line.size() > line_block::longest_packed_line ||
           (!start.empty() && !line.empty() && line[0] == start[0] && line.starts_with(start));
  };
  line_block* block = nullptr;
  uint32_t first = 0, lines = 0;
  const std::size_t taken = blocks.add_ended_lines(s.file.buffered(), refused, block, first, lines);
  if (lines == 0) return;
  s.file.consume(taken);
  s.file_line += lines;
  gathered.add(f, *block, first, lines);
}

// Reads every node of the file into the fold, before its current node, until
// the end of the file or a fault, with the read status set. Folds nest to any
// depth, so those still waiting for their end line are kept on an explicit
// stack rather than the call stack; a fold is put into its place only once
// its end line is read, so a fault drops the fold being read with its
// contents and keeps everything before it.
void read_lines_into(folded_file_state& s, fold& target, line_block_filler& blocks) {
  std::vector<node_ptr> open_folds;
  std::vector<uint64_t> start_lines; // of the open folds, for the message when one never ends
  const bool recorded = inserts_recorded(target); // the same for every line of the read
  gathered_lines gathered; // put before the open folds go
  fold* into_fold = &target; // the innermost open fold, else the target
  for (;;) {
    s.status = read_status::out_of_memory;
    if (!(open_folds.empty() && recorded)) take_buffered_lines(*into_fold, s, blocks, gathered);
    s.status = read_status::clean_end;
    if (!next_line(s)) {
      s.status = read_status::out_of_memory; // while the last lines gathered go in
      gathered.put();
      s.status = read_status::clean_end;
      if (s.file.failed()) {
        s.status = read_status::cannot_open; // a read error, not the end
      } else if (!open_folds.empty()) {
        s.status = read_status::unfinished_fold;
        s.fault_line = start_lines.back();
      }
      return;
    }
    s.status = read_status::out_of_memory;
    // A fold still being read is in no tree yet: nothing records its lines.
    fold& into = *into_fold;
    const bool into_recorded = open_folds.empty() && recorded;
    if (!is_marker_line(s)) {
      append_text_line(into, s, into_recorded, blocks, gathered);
      continue;
    }
    gathered.put();
    blocks.skipped(line_read(s).size() + 1);
    const std::string_view after_start = line_read(s).substr(s.comment_start.size());
    const char letter = after_start.empty() ? '\0' : after_start[0];
    switch (letter) {
    case 'E':
    case 'e': {
      s.status = read_status::end_line;
      if (open_folds.empty()) {
        s.fault_line = s.file_line;
        return;
      }
      node_ptr ended = std::move(open_folds.back());
      open_folds.pop_back();
      start_lines.pop_back();
      s.marker_indent -= ended->fold_record()->indent;
      into_fold = open_folds.empty() ? &target : &innermost(open_folds);
      append_to_fold(*into_fold, std::move(ended), open_folds.empty() && recorded);
      break;
    }
    case 'S':
    case 's': {
      decode_marker_fields(after_start.substr(1), s.fields);
      const uint64_t indent = relative_indent(s.fields.indent, s.marker_indent);
      open_folds.push_back(make_fold_node(s.fields.name, indent, letter == 'S'));
      into_fold = &innermost(open_folds);
      start_lines.push_back(s.file_line);
      s.marker_indent += indent;
      break;
    }
    case 'V':
    case 'v': {
      decode_marker_fields(after_start.substr(1), s.fields);
      const uint64_t indent = relative_indent(s.fields.indent, s.marker_indent);
      append_to_fold(into, make_virtual_fold_node(s.fields.name, indent, letter == 'V'),
                     into_recorded);
      break;
    }
    default:
      s.status = read_status::bad_marker;
      s.fault_line = s.file_line;
      return;
    }
  }
}

} // namespace

bool folded_file_scope::close() {
  if (!opened_) return true;
  opened_ = false;
  return folded_file().file.close();
}

folded_file_scope open_folded_file_for_reading(std::string_view file_name) {
  folded_file_state& s = folded_file();
  s.file_line = 0;
  s.fault_line = 0;
  return folded_file_scope(s.file.open_for_reading(file_name));
}

folded_file_scope open_folded_file_for_writing(std::string_view file_name, bool append,
                                               line_end_style ends) {
  return folded_file_scope(folded_file().file.open_for_writing(file_name, append, ends));
}

folded_file_scope open_folded_descriptor_for_reading(int fd) {
  return folded_file_scope(folded_file().file.open_descriptor_for_reading(fd));
}

folded_file_scope open_folded_descriptor_for_writing(int fd) {
  return folded_file_scope(folded_file().file.open_descriptor_for_writing(fd));
}

void set_marker_language(const language* lang) {
  folded_file_state& s = folded_file();
  s.comment_start = lang ? lang->comment_start : std::string();
  s.comment_end = lang ? lang->comment_end : std::string();
  s.marker_indent = 0;
}

namespace {
// The result of the read that set the status.
read_result result_of_read(const folded_file_state& s) {
  switch (s.status) {
  case read_status::clean_end: return {};
  case read_status::out_of_memory: return {error_out_of_memory, 0};
  case read_status::cannot_open: return {error_cant_open_file, 0};
  default: return {error_fold_structure_corrupt, s.fault_line};
  }
}
} // namespace

read_result read_into_fold(fold& f) {
  folded_file_state& s = folded_file();
  const uint64_t indent_before = s.marker_indent;
  try {
    line_block_filler blocks(s.file.size_when_opened());
    read_lines_into(s, f, blocks);
  } catch (const std::bad_alloc&) {
    s.status = read_status::out_of_memory;
  }
  s.marker_indent = indent_before;
  return result_of_read(s);
}

namespace {
// The open file into the buffer, in place of everything it held.
read_result read_open_file_into(buffer& b, folded_file_scope& file, const language* markers) {
  folded_file_state& s = folded_file();
  fold_ptr contents;
  try {
    contents = make_fold("", 0, false);
  } catch (const std::bad_alloc&) {
    s.status = read_status::out_of_memory;
    return result_of_read(s);
  }
  b.crlf_line_ends = s.file.line_ends() == line_end_style::crlf;
  clear_history(b); // its changes name nodes of the tree that goes now
  history_pause not_recorded(b);
  b.top_fold = std::move(contents);
  b.current_fold = b.top_fold.get();
  b.line = 0;
  set_marker_language(markers);
  const read_result read = read_into_fold(*b.top_fold);
  b.read_incomplete = !read;
  b.final_line_end_missing = s.file.last_line_unterminated();
  rewind_fold(*b.top_fold);
  file.close();
  return read;
}
} // namespace

read_result read_buffer_file(buffer& b, std::string_view file_name) {
  b.disk_file = identity_of(file_name);
  folded_file_scope file = open_folded_file_for_reading(file_name);
  if (!file) {
    folded_file().status = read_status::cannot_open;
    recovery_note_read(b);
    return result_of_read(folded_file());
  }
  const read_result read = read_open_file_into(b, file, b.lang);
  recovery_note_read(b);
  return read;
}

read_result read_buffer_descriptor(buffer& b, int fd, const language* markers) {
  folded_file_state& s = folded_file();
  s.file_line = 0;
  s.fault_line = 0;
  folded_file_scope file = open_folded_descriptor_for_reading(fd);
  if (!file) {
    s.status = read_status::cannot_open;
    return result_of_read(s);
  }
  return read_open_file_into(b, file, markers);
}

void raise_read_error(const read_result& read) {
  if (read.error == error_fold_structure_corrupt && read.fault_line > 0)
    editor_error_message(std::string(error_table[read.error]) + " at line " +
                         std::to_string(read.fault_line));
  editor_error(read.error);
}

read_result reread_buffer_file(buffer& b) {
  folded_file_state& s = folded_file();
  const file_identity seen = identity_of(b.file_name);
  folded_file_scope file = open_folded_file_for_reading(b.file_name);
  if (!file) {
    s.status = read_status::cannot_open;
    return result_of_read(s);
  }
  node_ptr holding;
  try {
    holding = make_fold_node("", 0, false);
  } catch (const std::bad_alloc&) {
    s.status = read_status::out_of_memory;
    return result_of_read(s);
  }
  set_marker_language(b.lang);
  if (const read_result read = read_into_fold(*holding->fold_record()); !read) return read;
  // Only a whole read replaces the text, as one step of its history.
  fold& top = *b.top_fold;
  b.current_fold = &top;
  rewind_fold(top);
  b.line = 0;
  while (!top.current->is(node_kind::end_marker)) delete_node(top);
  move_children(*holding, top);
  rewind_fold(top);
  top.cursor_column = top.wanted_column = 0;
  b.crlf_line_ends = s.file.line_ends() == line_end_style::crlf;
  b.final_line_end_missing = s.file.last_line_unterminated();
  b.read_incomplete = false;
  b.disk_file = seen;
  file.close();
  recovery_note_read(b); // the lines are the file's again
  return {};
}

bool file_changed_on_disk(const buffer& b) {
  return b.disk_file.known && !b.file_name.empty() && identity_of(b.file_name) != b.disk_file;
}

namespace {

// Builds the lines of one node in turn; a fold's with all it holds. A
// language without a reserved comment stores no folds: a fold's lines are
// written as they stand without its start and end lines, a virtual fold as a
// line of its file name. Marker lines there could never be read back as folds.
class written_lines {
public:
  written_lines(uint64_t marker_indent, std::string_view comment_start,
                std::string_view comment_end, const std::function<bool(std::string_view)>& put)
      : indent_(marker_indent), start_(comment_start), end_(comment_end), put_(put) {}

  bool heading(const fold_heading& heading, char letter) {
    build_start_line(line_, start_, letter, heading.title.view(),
                     heading.indent + indent_, end_);
    return put_(line_);
  }
  bool fold_start(const fold& f) {
    if (start_.empty()) return true;
    const bool put = heading(f, f.open ? 'S' : 's');
    indent_ += f.indent;
    return put;
  }
  bool fold_end(const fold& f) {
    if (start_.empty()) return true;
    indent_ -= f.indent;
    build_end_line(line_, start_, end_);
    return put_(line_);
  }
  bool single(const node& n) {
    if (n.is_run()) {
      for (uint64_t k = 0; k < n.run_lines(); ++k)
        if (!put_(n.run_line(k))) return false;
      return true;
    }
    if (n.is(node_kind::text_line)) return put_(n.text());
    const virtual_fold* v = n.virtual_record();
    if (v && start_.empty()) return put_(v->file_name());
    if (v) return heading(*v, v->open ? 'V' : 'v');
    return true;
  }

private:
  uint64_t indent_;
  std::string_view start_, end_;
  const std::function<bool(std::string_view)>& put_;
  std::string line_;
};

} // namespace

bool for_each_written_line(const node& n, uint64_t marker_indent, std::string_view comment_start,
                           std::string_view comment_end,
                           const std::function<bool(std::string_view)>& put) {
  written_lines lines(marker_indent, comment_start, comment_end, put);
  // Fold nodes whose end line is still to come, innermost last: a walk rather
  // than recursion, since folds nest to any depth.
  std::vector<const node*> open_folds;
  const node* at = &n;
  for (;;) {
    if (const fold* f = at->fold_record()) {
      if (!lines.fold_start(*f)) return false;
      open_folds.push_back(at);
      at = f->first.raw();
      continue;
    }
    if (at->is(node_kind::end_marker)) {
      if (open_folds.empty()) return true; // an end marker alone writes nothing
      const node* ended = open_folds.back();
      open_folds.pop_back();
      if (!lines.fold_end(*ended->fold_record())) return false;
      if (open_folds.empty()) return true;
      at = ended->next.raw();
      continue;
    }
    if (!lines.single(*at)) return false;
    if (open_folds.empty()) return true;
    at = at->next.raw();
  }
}

bool write_node(const node& n) {
  folded_file_state& s = folded_file();
  return for_each_written_line(n, s.marker_indent, s.comment_start, s.comment_end,
                               [&s](std::string_view line) {
                                 s.file.write_line(line);
                                 return !s.file.failed();
                               }) &&
         !s.file.failed();
}

bool write_run_lines(const node& run, uint64_t from, uint64_t count) {
  folded_file_state& s = folded_file();
  for (uint64_t k = from; k < from + count && !s.file.failed(); ++k)
    s.file.write_line(run.run_line(k));
  return !s.file.failed();
}

namespace {

line_end_style line_ends_of(const buffer& b) {
  return b.crlf_line_ends ? line_end_style::crlf : line_end_style::lf;
}

bool write_top_fold(buffer& b, folded_file_scope& file) {
  set_marker_language(b.lang);
  for (const node* n = b.top_fold->first.raw(); !n->is(node_kind::end_marker); n = n->next.raw())
    if (!write_node(*n)) return false;
  return file.close();
}

} // namespace

bool write_buffer_file(buffer& b, std::string_view file_name, bool append) {
  folded_file_scope file = open_folded_file_for_writing(file_name, append, line_ends_of(b));
  if (!append) folded_file().file.set_final_line_end(!b.final_line_end_missing);
  return file && write_top_fold(b, file);
}

bool write_buffer_to_descriptor(buffer& b, int fd, int& error) {
  folded_file_state& s = folded_file();
  s.file.adopt_for_writing(fd, line_ends_of(b));
  s.file.set_final_line_end(!b.final_line_end_missing);
  folded_file_scope file(true);
  set_marker_language(b.lang);
  for (const node* n = b.top_fold->first.raw(); !n->is(node_kind::end_marker); n = n->next.raw())
    if (!write_node(*n)) break;
  const bool written = s.file.sync() && file.close();
  error = s.file.error();
  return written;
}
