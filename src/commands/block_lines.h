#pragma once
// What the block commands share: the block test, and moving, copying,
// writing and reading the lines of a fold whose node index i satisfies
// first <= i < end. The fold is always the current buffer's current fold, so
// its cursor moves are added to the buffer's line number.
#include <cstdint>
#include <string_view>

#include "files/file_access.h"
#include "shell/shell.h"
#include "text/folded_file.h"
#include "text/node.h"

struct language;

// Both marks set and mark 1 not above mark 2; the block may be empty.
bool block_exists(const fold& f);
void require_block(const fold& f); // error_no_block

// A closed fold without a tag, to carry lines onto the undelete stack.
node_ptr make_holding_fold();

// Moves the lines, in order, to the end of the holding fold; the fold's cursor
// stays on the line it was on, or on the line after the range when it was
// inside it (column 0 then).
void move_lines_to_fold(fold& f, uint64_t first, uint64_t end, node& holding);
// Appends copies of the lines to the holding fold; false when memory ran out.
bool copy_lines_to_fold(const fold& f, uint64_t first, uint64_t end, node& holding);

// The lines in the folded file format, as if they stood at the top level of a
// file; 0 on success, else error_cant_write_file.
uint16_t write_lines_to_file(std::string_view file_name, bool append, const fold& f, uint64_t first,
                             uint64_t end, const language& lang);
uint16_t write_lines_to_descriptor(int fd, const fold& f, uint64_t first, uint64_t end,
                                   const language& lang);

// Reads a folded file in before the fold's cursor line; the lines read become
// the block and the cursor stands on the first of them. On a failure
// everything read is taken out again and the marks are unset (a file that
// cannot be opened leaves the marks alone).
read_result read_file_into_fold(std::string_view file_name, fold& f, const language& lang);
// Reads a folded file the caller holds open into a detached holding fold.
read_result read_descriptor_into_fold(int fd, fold& holding, const language& lang);

// A temporary file for a command's input or output; error_cant_write_file when none can be made.
temporary_file new_temporary_file();
// Runs the command line as a filter (run_filter_command) with the terminal
// given to it for the run; the screen is drawn again afterwards.
command_result run_with_terminal_given_back(std::string_view line, int input_fd, int output_fd,
                                            int error_fd);
