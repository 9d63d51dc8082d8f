#pragma once
// The recovery journal: how a buffer's lines, as the editor would write them,
// differ from its file as it was read, kept in an append-only file so that a
// kill, a crash or a power cut loses at most the last second of typing.
//
// A journal is a run of batches, each a few records and a closing commit
// record that carries a checksum of the batch. The first batch holds the
// header (the file, the base it was read from, the process and user that
// write it, the reserved comment of its marker lines). A batch is written
// with one write and made durable before the next; reading stops at the first
// batch that is cut short or does not check, so a torn tail is dropped whole.
//
// Every line is encoded as its length in decimal, a blank, its bytes and a
// line feed, so a line may hold any byte.
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_access.h"

struct journal_header {
  std::string file_name;
  file_identity base; // the file it replays onto; one that does not exist: an empty text
  int64_t pid = 0;
  uint64_t process_start = 0; // tells a pid used again apart
  uint32_t uid = 0;
  std::string user;
  std::string host;
  std::string comment_start; // the marker lines' reserved comment
  std::string comment_end;
};

enum class edit_kind : uint8_t {
  replace, // the line at line becomes lines[0]
  insert,  // lines go in before the line at line
  remove,  // count lines from line go
  whole,   // the text is lines, whatever came before
  splice,  // count bytes at position of the line at line become lines[0]
};

struct journal_edit {
  edit_kind kind = edit_kind::replace;
  uint64_t line = 0;
  uint64_t count = 0; // remove: lines; splice: bytes
  std::vector<std::string> lines;
  uint64_t position = 0; // splice only
};

// Records appended to a batch being built.
void journal_add_header(std::string& batch, const journal_header& header);
void journal_add_replace(std::string& batch, uint64_t line, std::string_view text);
void journal_add_insert(std::string& batch, uint64_t line, const std::vector<std::string>& lines);
void journal_add_remove(std::string& batch, uint64_t line, uint64_t count);
void journal_add_whole(std::string& batch, const std::vector<std::string>& lines);
void journal_add_splice(std::string& batch, uint64_t line, uint64_t position, uint64_t removed,
                        std::string_view inserted);

// What a commit says of the buffer when the batch was written.
struct journal_commit {
  uint64_t sequence = 0;
  int64_t time = 0; // seconds since the epoch
  uint64_t cursor_line = 0;
  bool crlf_line_ends = false;
  bool final_line_end_missing = false;
};
// Closes the batch that begins at start: the commit's checksum covers every
// byte from there.
void journal_add_commit(std::string& batch, std::size_t start, const journal_commit& commit);

struct journal_contents {
  journal_header header;
  std::vector<journal_edit> edits; // of every whole batch, in order
  journal_commit last_commit;
  bool tail_dropped = false; // bytes after the last whole batch were not used
};
// Nothing when not even the header's batch is whole.
std::optional<journal_contents> parse_journal(std::string_view bytes);

// Applies the edits to the lines, whose views must outlive the result (they
// point into the edits, into the caller's storage or into `made`, which
// keeps the lines the splices built). False when an edit does not fit the
// lines (a base that is not the journal's): the lines are then unspecified.
bool replay_journal(std::span<const journal_edit> edits, std::vector<std::string_view>& lines,
                    std::deque<std::string>& made);
