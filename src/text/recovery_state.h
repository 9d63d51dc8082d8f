#pragma once
// What a buffer keeps of its recovery file (text/recovery.h).
#include <cstdint>
#include <string>

#include "text/recovery_journal.h"

struct recovery_state {
  // The file as the buffer last read or wrote it: while the buffer is not
  // modified its lines are that file's, and the journal replays onto it.
  file_identity base;
  bool base_known = false; // false: the next journal starts from the whole text
  std::string pending;     // records made since the last update of the file
  int64_t pending_since_ms = -1;
  std::size_t last_replace_offset = std::string::npos; // the last record: a replace of that line
  uint64_t last_replace_line = 0;
  bool needs_whole = false; // the records do not describe the change: write the whole text
  std::string path;         // the recovery file, "" while there is none
  std::string journaled_name; // the file name its header gives
  std::string comment_start;  // the reserved comment of its marker lines
  std::string comment_end;
  int fd = -1;
  uint64_t bytes = 0; // in the recovery file
  uint64_t sequence = 0;
  bool told_failure = false;

  recovery_state() = default;
  recovery_state(const recovery_state&) = delete;
  recovery_state& operator=(const recovery_state&) = delete;
  ~recovery_state(); // closes the file, leaving it where it is
};
