/*
 * Encodes edits of a text's lines as bytes, decodes them again, and applies the decoded edits to a
 * text. The bytes are a run of batches: the first opens with the header records, and a commit with
 * a checksum closes each. Parsing takes whole batches from the front and stops at the first that
 * is cut short or damaged. Replay then moves views of the lines, not copies, so its result leans
 * on the original text, the parsed edits and the caller's deque of built strings. Edits must be
 * applied in the order written, since each line number counts from zero in the text the earlier
 * ones left.
 */
#include "text/recovery_journal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace {

// ---------------------------------------------------------------------------
// Checksum: CRC-32 (the polynomial of zip and PNG).

std::array<uint32_t, 256> make_crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // One step per bit, lowest first, hence the right shift and the bit-reversed form of the
    // polynomial. For n = 128, seven shifts leave 1 and the eighth gives 0xEDB88320 itself.
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// Starting from all ones makes leading zero bytes count; the final inversion belongs to the same
// standard. No bytes at all give 0.
uint32_t crc32_of(std::string_view bytes) {
  static const std::array<uint32_t, 256> table = make_crc_table();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// ---------------------------------------------------------------------------
// Writing

void add_number(std::string& out, uint64_t value) {
  // The largest 64-bit value has 20 digits, so to_chars cannot run out of room and its error needs
  // no check.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.push_back(' ');
  out.append(digits, end);
}

void add_signed(std::string& out, int64_t value) {
  if (value < 0) {
    out += " -";
    // Adding 1 before negating keeps the lowest int64_t from overflowing. For -5: -(-5 + 1) is 4,
    // plus 1 is 5, written " -5".
    out += std::to_string(uint64_t(-(value + 1)) + 1);
    return;
  }
  add_number(out, uint64_t(value));
}

// The length in front lets the text hold any byte, line feeds included: "ab" becomes "2 ab" and a
// line feed, an empty text "0 ", three bytes in all. Unlike add_number it writes no leading space,
// as the length opens its line.
void add_line(std::string& out, std::string_view text) {
  out += std::to_string(text.size());
  out.push_back(' ');
  out.append(text);
  out.push_back('\n');
}

void add_text_record(std::string& out, char letter, std::string_view text) {
  out.push_back(letter);
  out.push_back('\n');
  add_line(out, text);
}

// ---------------------------------------------------------------------------
// Reading

class reader {
public:
  // The bytes are only viewed and must outlive the reader. at_ never passes their end, so the
  // subtractions from the size below cannot wrap.
  explicit reader(std::string_view bytes) : bytes_(bytes) {}

  std::size_t position() const { return at_; }
  bool at_end() const { return at_ >= bytes_.size(); }
  std::string_view since(std::size_t start) const { return bytes_.substr(start, at_ - start); }

  bool letter(char& c) {
    if (at_ >= bytes_.size()) return false;
    c = bytes_[at_++];
    return true;
  }
  // Undoes add_number, leading space included. A value too large for 64 bits fails like a missing
  // one. A failed read may leave the position past the space; no caller goes back, the whole batch
  // is given up.
  bool number(uint64_t& value) {
    if (!expect(' ')) return false;
    const char* first = bytes_.data() + at_;
    const auto [end, error] = std::from_chars(first, bytes_.data() + bytes_.size(), value);
    if (error != std::errc() || end == first) return false;
    at_ += std::size_t(end - first);
    return true;
  }
  bool signed_number(int64_t& value) {
    if (!expect(' ')) return false;
    const bool negative = expect('-');
    uint64_t magnitude = 0;
    const char* first = bytes_.data() + at_;
    const auto [end, error] = std::from_chars(first, bytes_.data() + bytes_.size(), magnitude);
    if (error != std::errc() || end == first) return false;
    at_ += std::size_t(end - first);
    // Mirrors add_signed without overflow: for " -5", 5 - 1 is 4, negated -4, less 1 is -5. The
    // magnitude 2^63 gives the lowest int64_t.
    value = negative ? -int64_t(magnitude - 1) - 1 : int64_t(magnitude);
    return true;
  }
  bool hex(uint32_t& value) {
    if (!expect(' ')) return false;
    const char* first = bytes_.data() + at_;
    const auto [end, error] = std::from_chars(first, bytes_.data() + bytes_.size(), value, 16);
    if (error != std::errc() || end == first) return false;
    at_ += std::size_t(end - first);
    return true;
  }
  bool end_of_line() { return expect('\n'); }
  bool line(std::string& text) {
    uint64_t length = 0;
    const char* first = bytes_.data() + at_;
    const auto [end, error] = std::from_chars(first, bytes_.data() + bytes_.size(), length);
    if (error != std::errc() || end == first) return false;
    at_ += std::size_t(end - first);
    // The length comes from the file, so it is compared with the bytes left before anything is
    // copied; adding it to at_ instead could wrap.
    if (!expect(' ') || length > bytes_.size() - at_) return false;
    text.assign(bytes_.substr(at_, length));
    at_ += length;
    return expect('\n');
  }
  bool lines(uint64_t count, std::vector<std::string>& out) {
    // A count larger than the bytes left cannot be right: no line is shorter than 3 bytes.
    if (count > (bytes_.size() - at_) / 3) return false;
    out.resize(count);
    for (std::string& text : out)
      if (!line(text)) return false;
    return true;
  }

private:
  bool expect(char c) {
    if (at_ >= bytes_.size() || bytes_[at_] != c) return false;
    ++at_;
    return true;
  }
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// A file that did not exist is the single field 0, and the other fields then keep their defaults.
// The base counts as known in both cases.
bool read_base(reader& in, journal_header& header) {
  file_identity& base = header.base;
  base = file_identity{};
  base.known = true;
  uint64_t exists = 0, device = 0, inode = 0, size = 0;
  int64_t seconds = 0, nanoseconds = 0;
  if (!in.number(exists)) return false;
  if (exists == 0) return in.end_of_line();
  if (!in.number(device) || !in.number(inode) || !in.number(size) ||
      !in.signed_number(seconds) || !in.signed_number(nanoseconds))
    return false;
  base.exists = true;
  base.device = device;
  base.inode = inode;
  base.size = (long long)size;
  base.modified_seconds = seconds;
  base.modified_nanoseconds = nanoseconds;
  return in.end_of_line();
}

bool read_process(reader& in, journal_header& header) {
  uint64_t start = 0, uid = 0;
  int64_t pid = 0;
  if (!in.signed_number(pid) || !in.number(start) || !in.number(uid)) return false;
  header.pid = pid;
  header.process_start = start;
  header.uid = uint32_t(uid);
  return in.end_of_line();
}

// One record after its letter, into the header or the batch's edits.
bool read_record(reader& in, char letter, journal_header& header,
                 std::vector<journal_edit>& edits) {
  // Fields are read in the order the journal_add_ functions write them. Header letters return from
  // the switch; only edits reach the push at the end. The commit's letter is not known here,
  // parse_journal takes it first.
  journal_edit edit;
  switch (letter) {
  case 'Z': {
    uint64_t version = 0;
    return in.number(version) && version == 1 && in.end_of_line();
  }
  case 'F': return in.end_of_line() && in.line(header.file_name);
  case 'U': return in.end_of_line() && in.line(header.user);
  case 'H': return in.end_of_line() && in.line(header.host);
  case 'C': return in.end_of_line() && in.line(header.comment_start);
  case 'E': return in.end_of_line() && in.line(header.comment_end);
  case 'B': return read_base(in, header);
  case 'P': return read_process(in, header);
  case 'r':
    edit.kind = edit_kind::replace;
    edit.lines.resize(1);
    if (!in.number(edit.line) || !in.end_of_line() || !in.line(edit.lines[0])) return false;
    break;
  case 'i':
    edit.kind = edit_kind::insert;
    if (!in.number(edit.line) || !in.number(edit.count) || !in.end_of_line() ||
        !in.lines(edit.count, edit.lines))
      return false;
    // From here on the number of lines is that of edit.lines; count keeps a meaning only for
    // removals and splices.
    edit.count = 0;
    break;
  case 'd':
    edit.kind = edit_kind::remove;
    if (!in.number(edit.line) || !in.number(edit.count) || !in.end_of_line()) return false;
    break;
  case 's':
    edit.kind = edit_kind::splice;
    edit.lines.resize(1);
    if (!in.number(edit.line) || !in.number(edit.position) || !in.number(edit.count) ||
        !in.end_of_line() || !in.line(edit.lines[0]))
      return false;
    break;
  case 'w':
    edit.kind = edit_kind::whole;
    if (!in.number(edit.count) || !in.end_of_line() || !in.lines(edit.count, edit.lines))
      return false;
    edit.count = 0;
    break;
  default: return false;
  }
  edits.push_back(std::move(edit));
  return true;
}

// The checksum covers the batch from its first byte to the commit's last field.
bool read_commit(reader& in, std::size_t start, journal_commit& commit) {
  uint64_t time = 0, line_ends = 0;
  uint32_t sum = 0;
  if (!in.number(commit.sequence) || !in.number(time) || !in.number(commit.cursor_line) ||
      !in.number(line_ends))
    return false;
  // Taken before the checksum is read, so that it ends where the writer's sum ended: after the
  // line end flags, before the space in front of the hex digits.
  const std::string_view checked = in.since(start);
  if (!in.hex(sum) || !in.end_of_line()) return false;
  commit.time = int64_t(time);
  // Bit 0 is CRLF, bit 1 the missing final line end, so 3 means both.
  commit.crlf_line_ends = (line_ends & 1) != 0;
  commit.final_line_end_missing = (line_ends & 2) != 0;
  return crc32_of(checked) == sum;
}

// ---------------------------------------------------------------------------
// Replaying: the lines in chunks, so that an insertion or a removal in a
// text of millions of lines moves a few thousand views, not all of them.

constexpr std::size_t chunk_lines = 4096;

// Holds views only, the characters belong to others. An edit finds its chunk by walking the chunk
// sizes, then shifts views inside that chunk. Chunks may shrink to any size and are not merged; an
// insertion that takes one past 8192 lines splits it.
class chunked_lines {
public:
  explicit chunked_lines(const std::vector<std::string_view>& lines) { assign(lines); }

  uint64_t size() const { return total_; }

  void assign(const std::vector<std::string_view>& lines) {
    chunks_.clear();
    total_ = lines.size();
    for (std::size_t k = 0; k < lines.size(); k += chunk_lines) {
      const std::size_t end = std::min(lines.size(), k + chunk_lines);
      chunks_.emplace_back(lines.begin() + std::ptrdiff_t(k), lines.begin() + std::ptrdiff_t(end));
    }
  }

  void replace(uint64_t line, std::string_view text) {
    auto [chunk, offset] = locate(line);
    chunks_[chunk][offset] = text;
  }

  // A line spliced again is changed where the last splice built it, so that
  // typing replayed into a long line moves its tail once a character.
  bool splice(uint64_t line, uint64_t position, uint64_t removed, std::string_view inserted,
              std::deque<std::string>& made) {
    auto [chunk, offset] = locate(line);
    std::string_view& text = chunks_[chunk][offset];
    if (position > text.size() || removed > text.size() - position) return false;
    if (made.empty() || made.back().data() != text.data() || made.back().size() != text.size())
      made.emplace_back(text);
    std::string& own = made.back();
    own.replace(std::size_t(position), std::size_t(removed), inserted);
    // The replacement may have moved or resized the string, so the line's view must be taken anew.
    text = own;
    return true;
  }

  void insert(uint64_t line, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    // An empty text has no chunk, and end_position needs one to point into.
    if (chunks_.empty()) chunks_.emplace_back();
    auto [chunk, offset] = line == total_ ? end_position() : locate(line);
    std::vector<std::string_view>& target = chunks_[chunk];
    target.insert(target.begin() + std::ptrdiff_t(offset), lines.begin(), lines.end());
    total_ += lines.size();
    // Must come last: splitting rebuilds the chunk list, after which target no longer refers to
    // anything.
    if (target.size() > 2 * chunk_lines) split(chunk);
  }

  void remove(uint64_t line, uint64_t count) {
    while (count > 0) {
      auto [chunk, offset] = locate(line);
      std::vector<std::string_view>& target = chunks_[chunk];
      const std::size_t taken = std::size_t(std::min<uint64_t>(count, target.size() - offset));
      target.erase(target.begin() + std::ptrdiff_t(offset),
                   target.begin() + std::ptrdiff_t(offset + taken));
      if (target.empty()) chunks_.erase(chunks_.begin() + std::ptrdiff_t(chunk));
      total_ -= taken;
      count -= taken;
    }
  }

  void flatten(std::vector<std::string_view>& out) const {
    out.clear();
    out.reserve(std::size_t(total_));
    for (const auto& chunk : chunks_) out.insert(out.end(), chunk.begin(), chunk.end());
  }

private:
  // A line equal to the total falls through to the end position. At least one chunk must exist by
  // then, which the callers' range checks and insert see to.
  std::pair<std::size_t, std::size_t> locate(uint64_t line) const {
    for (std::size_t k = 0; k < chunks_.size(); ++k) {
      if (line < chunks_[k].size()) return {k, std::size_t(line)};
      line -= chunks_[k].size();
    }
    return end_position();
  }
  std::pair<std::size_t, std::size_t> end_position() const {
    return {chunks_.size() - 1, chunks_.back().size()};
  }
  // Cuts into pieces of 4096 with the rest last: 8193 lines become 4096, 4096 and 1.
  void split(std::size_t chunk) {
    std::vector<std::string_view> whole = std::move(chunks_[chunk]);
    std::vector<std::vector<std::string_view>> pieces;
    for (std::size_t k = 0; k < whole.size(); k += chunk_lines) {
      const std::size_t end = std::min(whole.size(), k + chunk_lines);
      pieces.emplace_back(whole.begin() + std::ptrdiff_t(k), whole.begin() + std::ptrdiff_t(end));
    }
    chunks_.erase(chunks_.begin() + std::ptrdiff_t(chunk));
    chunks_.insert(chunks_.begin() + std::ptrdiff_t(chunk), pieces.begin(), pieces.end());
  }

  std::vector<std::vector<std::string_view>> chunks_;
  uint64_t total_ = 0;
};

// The range checks live here because chunked_lines checks only a splice's bytes, not line numbers.
// An insertion may name the line just past the end, a replacement or splice may not.
bool apply_edit(const journal_edit& edit, chunked_lines& lines, std::deque<std::string>& made) {
  switch (edit.kind) {
  case edit_kind::splice:
    if (edit.line >= lines.size() || edit.lines.size() != 1) return false;
    return lines.splice(edit.line, edit.position, edit.count, edit.lines[0], made);
  case edit_kind::replace:
    if (edit.line >= lines.size() || edit.lines.size() != 1) return false;
    lines.replace(edit.line, edit.lines[0]);
    return true;
  case edit_kind::insert:
    if (edit.line > lines.size()) return false;
    lines.insert(edit.line, edit.lines);
    return true;
  case edit_kind::remove:
    // Compared by subtraction, since line + count read from a file could wrap.
    if (edit.line > lines.size() || edit.count > lines.size() - edit.line) return false;
    lines.remove(edit.line, edit.count);
    return true;
  case edit_kind::whole: {
    std::vector<std::string_view> views(edit.lines.begin(), edit.lines.end());
    lines.assign(views);
    return true;
  }
  }
  return false;
}

} // namespace

// Must be the first thing in the first batch: parse_journal looks for these opening bytes at the
// batch's start, and it refuses a header whose file name is empty.
void journal_add_header(std::string& batch, const journal_header& header) {
  batch += "Z 1\n";
  add_text_record(batch, 'F', header.file_name);
  batch += 'B';
  const file_identity& base = header.base;
  add_number(batch, base.exists ? 1 : 0);
  if (base.exists) {
    add_number(batch, base.device);
    add_number(batch, base.inode);
    add_number(batch, uint64_t(base.size));
    add_signed(batch, base.modified_seconds);
    add_signed(batch, base.modified_nanoseconds);
  }
  batch += "\nP";
  add_signed(batch, header.pid);
  add_number(batch, header.process_start);
  add_number(batch, header.uid);
  batch += '\n';
  add_text_record(batch, 'U', header.user);
  add_text_record(batch, 'H', header.host);
  add_text_record(batch, 'C', header.comment_start);
  add_text_record(batch, 'E', header.comment_end);
}

void journal_add_replace(std::string& batch, uint64_t line, std::string_view text) {
  batch += 'r';
  add_number(batch, line);
  batch += '\n';
  add_line(batch, text);
}

void journal_add_insert(std::string& batch, uint64_t line, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  batch += 'i';
  add_number(batch, line);
  add_number(batch, lines.size());
  batch += '\n';
  for (const std::string& text : lines) add_line(batch, text);
}

void journal_add_remove(std::string& batch, uint64_t line, uint64_t count) {
  if (count == 0) return;
  batch += 'd';
  add_number(batch, line);
  add_number(batch, count);
  batch += '\n';
}

// Unlike an insertion of nothing, zero lines are written here, because they say that the text is
// now empty.
void journal_add_whole(std::string& batch, const std::vector<std::string>& lines) {
  batch += 'w';
  add_number(batch, lines.size());
  batch += '\n';
  for (const std::string& text : lines) add_line(batch, text);
}

void journal_add_splice(std::string& batch, uint64_t line, uint64_t position, uint64_t removed,
                        std::string_view inserted) {
  batch += 's';
  add_number(batch, line);
  add_number(batch, position);
  add_number(batch, removed);
  batch += '\n';
  add_line(batch, inserted);
}

// start is the offset in batch where this batch begins, right after the previous commit if there
// is one. The reader sums from that same point, so any other offset makes the batch fail its
// check.
void journal_add_commit(std::string& batch, std::size_t start, const journal_commit& commit) {
  batch += 'k';
  add_number(batch, commit.sequence);
  // The reader takes the time as an unsigned number, so a time before the epoch is written as 0.
  add_number(batch, uint64_t(std::max<int64_t>(commit.time, 0)));
  add_number(batch, commit.cursor_line);
  add_number(batch, (commit.crlf_line_ends ? 1u : 0u) | (commit.final_line_end_missing ? 2u : 0u));
  const uint32_t sum = crc32_of(std::string_view(batch).substr(start));
  // A space, up to 8 hex digits, the line feed and the closing zero take 11 bytes.
  char digits[12];
  std::snprintf(digits, sizeof digits, " %x\n", unsigned(sum));
  batch += digits;
}

std::optional<journal_contents> parse_journal(std::string_view bytes) {
  journal_contents contents;
  reader in(bytes);
  bool header_seen = false;
  while (!in.at_end()) {
    const std::size_t start = in.position();
    // Header and edits are read into copies, so a batch that fails halfway leaves the contents as
    // the last good commit had them.
    journal_header header = contents.header;
    std::vector<journal_edit> edits;
    journal_commit commit;
    bool whole = false;
    char letter = 0;
    while (in.letter(letter)) {
      if (letter == 'k') {
        whole = read_commit(in, start, commit);
        break;
      }
      if (!read_record(in, letter, header, edits)) break;
    }
    // The first batch must be the header's, every later one carries none.
    const bool has_header = !header.file_name.empty() && bytes.substr(start, 4) == "Z 1\n";
    // Nothing after a refused batch is read, even if intact: its line numbers would count on the
    // lost edits. Running out of bytes before a commit ends here too, with whole still false.
    if (!whole || has_header == header_seen) {
      contents.tail_dropped = true;
      break;
    }
    header_seen = true;
    contents.header = std::move(header);
    contents.last_commit = commit;
    for (journal_edit& edit : edits) contents.edits.push_back(std::move(edit));
  }
  // Without one good header batch there is nothing to return, and empty input ends here as well.
  if (!header_seen) return std::nullopt;
  return contents;
}

// On success lines holds views into the edits and made, so both must stay unchanged while it is
// used. A deque suits made because appending leaves its earlier strings in place; a growing vector
// could move them from under their views.
bool replay_journal(std::span<const journal_edit> edits, std::vector<std::string_view>& lines,
                    std::deque<std::string>& made) {
  chunked_lines text(lines);
  for (const journal_edit& edit : edits)
    if (!apply_edit(edit, text, made)) return false;
  // Written back only after every edit went in, so a failed replay leaves lines as they were,
  // though made may have grown.
  text.flatten(lines);
  return true;
}
