#pragma once
// State shared by the folded-file reader and writer, one file at a time; a
// member of the editor state.
#include <cstdint>
#include <string>
#include <string_view>

#include "text/line_file.h"
#include "text/line_text.h"
#include "text/marker_line.h"

enum class read_status : uint8_t {
  clean_end,       // the file ended where a node may begin
  out_of_memory,   // a node cannot be made
  cannot_open,     // the file cannot be opened (or read)
  end_line,        // an end line was read (at the top level: a fault)
  unfinished_fold, // the file ended inside a fold
  bad_marker,      // a marker line whose letter is not S, s, E, e, V or v
};

struct folded_file_state {
  line_file file; // open only during one read or write
  read_status status = read_status::clean_end;
  uint64_t marker_indent = 0;
  std::string comment_start; // of the language in force; empty: no marker lines
  std::string comment_end;

  std::string line;        // the line being read, or the marker line being built
  line_text long_line;     // the line being read instead, when it is too long to pack
  std::string_view line_view; // the line read unless long: in the file's buffer or `line`
  marker_fields fields;    // the decoded name and indent of a marker line
  uint64_t file_line = 0;  // lines of the file read so far (1 for the first)
  uint64_t fault_line = 0; // where a corrupt fold structure was found
};

folded_file_state& folded_file(); // the reader's and writer's state (the editor state object holds it)
