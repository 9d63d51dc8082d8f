#pragma once
// Buffers and languages: the two tables, the current buffer, language deduction.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_access.h"
#include "text/history.h"
#include "text/node.h"
#include "text/recovery_state.h"

// File-format and editing settings picked by a file name.
struct language {
  uint8_t tab_size = 0;   // 0: real tab characters
  bool autoindent = false; // line_split copies the leading blanks
  std::string word_separators;
  std::string name;
  std::string comment_start; // begins every fold marker line; empty: no markers
  std::string comment_end;   // ends every fold marker line written
  std::string match;         // pattern covering the whole file name; empty: never deduced
};

// A named tree of lines, normally the contents of one file.
struct buffer {
  fold_ptr top_fold;            // tag "", indent 0, closed, no parent
  fold* current_fold = nullptr; // the fold the window shows
  uint64_t number = 0;          // unique for the run: numbers are never taken again
  int64_t parent_number = -1;   // buffer entered from through a virtual fold, -1 none
  bool modified = false;
  std::string file_name;       // canonical, or empty
  // A list the editor filled (*output*, *matches*): its name is no file of
  // the user's, so no recovery file is kept for it.
  bool scratch = false;
  language* lang = nullptr;    // not owned
  uint64_t line = 0;           // 0-based absolute line of the cursor
  bool crlf_line_ends = false; // its file ended every line with CR LF: written back so
  // Its file's last line had no line end: the buffer is written back without one.
  bool final_line_end_missing = false;
  // The last read of the file stopped at a fault: the buffer holds only part
  // of it, and writing it over that file would cut the file short.
  bool read_incomplete = false;
  // A write in place failed after the backup was made: the file under its
  // name is cut short and the backup holds the last good text, so no later
  // save may replace the backup.
  bool backup_is_last_good = false;
  // The file as this buffer last read or wrote it (or found it missing): a
  // save over a file that no longer matches asks first.
  file_identity disk_file;
  history changes; // every change to the tree since the last read, for undo and redo
  recovery_state recovery; // its recovery file, kept while it is modified
};

// nullptr only when memory ran out.
buffer* make_buffer(std::string_view file_name, int64_t parent_number, language* lang);
buffer* find_buffer_by_number(uint64_t number);
buffer* find_buffer_by_name(std::string_view name);
bool delete_buffer(buffer* b); // false for the current buffer or one not in the table
language* make_language(std::string_view name, std::string_view comment_start,
                        std::string_view comment_end, std::string_view match,
                        std::string_view word_separators, bool autoindent, uint8_t tab_size);
language* find_language(std::string_view name);
bool language_matches(std::string_view file_name, std::string_view pattern);
language* deduce_language(std::string_view file_name);

// The language for a file being opened: the deduced one, else "top"; error_cant_deduce_language
// when neither.
language& language_for_file_name(std::string_view file_name);
bool language_in_use(const language& l); // some buffer, current or not, has it

buffer& current_buffer();     // the buffer every command works on
bool is_current_buffer(const buffer& b); // false when there is no current buffer
fold& current_fold();         // its current fold
language& current_language(); // the language in force
