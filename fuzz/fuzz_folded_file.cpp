// The folded-file reader on arbitrary bytes with an arbitrary reserved
// comment. What it reads is written back and read again: the second read
// must give the same tree.
//
// Input: the comment start, a NUL, the comment end, a NUL, then the file.
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "entry/editor_state.h"
#include "fuzz_support.h"
#include "base/editor_error.h"
#include "text/buffer.h"
#include "text/folded_file.h"
#include "text/node.h"

namespace {

std::string_view take_field(std::string_view& input) {
  const std::size_t end = input.find('\0');
  const std::string_view field = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return field;
}

void put_file(const char* name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Two trees are the same when every node has the same kind, text, indent and
// open flag, in the same order, at every depth.
bool same_tree(const fold& a, const fold& b) {
  const node* x = a.first;
  const node* y = b.first;
  for (; x && y; x = x->next, y = y->next) {
    if (x->kind() != y->kind() || x->text() != y->text()) return false;
    const fold_heading* hx = x->heading();
    const fold_heading* hy = y->heading();
    if (hx &&
        (hx->indent != hy->indent || hx->open != hy->open || hx->title.view() != hy->title.view()))
      return false;
    if (x->fold_record() && !same_tree(*x->fold_record(), *y->fold_record())) return false;
  }
  return !x && !y;
}

// A text line that begins with the comment start reads back as a marker line:
// the format has no way to keep it, so such a tree is not compared.
bool holds_marker_like_text(const fold& f, std::string_view comment_start) {
  for (const node* n = f.first; n != f.end_marker; n = n->next) {
    if (n->is(node_kind::text_line) && !comment_start.empty() &&
        n->text().starts_with(comment_start))
      return true;
    if (const fold* inner = n->fold_record();
        inner && holds_marker_like_text(*inner, comment_start))
      return true;
  }
  return false;
}

// A file written with every line end a CR LF (lines that end in CR, or a
// comment end that does, written with LF) reads back as such a file, without
// the CRs: the format cannot tell it apart, so its tree is not compared (its
// bytes are the same when written again). A last line without a line end
// decides nothing, as for the reader.
bool written_as_crlf(const std::string& bytes) {
  bool any_line_end = false;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) break;
    if (end == start || bytes[end - 1] != '\r') return false;
    any_line_end = true;
    start = end + 1;
  }
  return any_line_end;
}

std::string file_bytes(const char* name) {
  std::ifstream file(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view comment_start = take_field(input);
  const std::string_view comment_end = take_field(input);
  // A reserved comment is part of one line: a line end in it is no language
  // anyone can make, and marker lines holding one cannot read back.
  if (comment_start.find('\n') != std::string_view::npos ||
      comment_end.find('\n') != std::string_view::npos)
    return 0;
  fuzz_run run;
  language* lang = make_language("fuzz", comment_start, comment_end, "", "", 0, 0);
  buffer* first = make_buffer("in", -1, lang);
  buffer* second = make_buffer("out", -1, lang);
  if (!lang || !first || !second) fuzz_fault("no room for the buffers");
  put_file("in", input);

  const bool whole = bool(read_buffer_file(*first, "in"));
  if (!write_buffer_file(*first, "out", false)) fuzz_fault("writing back failed");
  // The lines read are stored in runs: opening one of them anywhere (the
  // cursor going there) changes nothing that is written.
  const std::string written = file_bytes("out");
  fold& top = *first->top_fold;
  first->line = uint64_t(int64_t(first->line) + seek_index(top, size % top.node_count));
  if (!write_buffer_file(*first, "out", false) || file_bytes("out") != written)
    fuzz_fault("opening a line changed what is written");
  fuzz_require_sound_buffers();
  const read_result again = read_buffer_file(*second, "out");
  const bool whole_again = bool(again);
  fuzz_require_sound_buffers();
  // A text line beginning with the comment start (typed so) is written as it
  // is and reads back as a marker line.
  const bool marker_like = holds_marker_like_text(*first->top_fold, comment_start);
  if (!whole_again && !marker_like && again.error != error_out_of_memory)
    fuzz_fault("what was written does not read back");
  const bool became_crlf = !first->crlf_line_ends && written_as_crlf(file_bytes("out"));
  if (whole && whole_again && !marker_like && !became_crlf &&
      !same_tree(*first->top_fold, *second->top_fold))
    fuzz_fault("the second read gave another tree");
  return 0;
}
