#include "commands/search_list.h"

#include <string>

#include "base/editor_error.h"
#include "commands/cursor_line.h"
#include "commands/error_walk.h"
#include "commands/search_state.h"
#include "commands/search_walk.h"
#include "display/window.h"
#include "files/file_access.h"
#include "terminal/terminal.h"
#include "text/buffer.h"
#include "text/text_state.h"
#include "text/fold_entry.h"
#include "text/folded_file.h"
#include "text/history.h"
#include "text/node.h"

namespace {

// A file the walk is in: the buffer searched, or one a virtual fold names.
struct walked_file {
  std::string name; // as the list names it and tag_error finds it
  fold_ptr read;    // its tree, when no buffer holds the file
};

// One fold list being walked. Forwards `at` is the next node and `line` its
// line; backwards `at` is the node looked at last and `line` its line, and
// the fold's own line (`owner`) is listed once its first node is passed.
struct walk_frame {
  const fold* f;
  const node* at;
  uint64_t line;
  std::size_t file;
  bool opens_file = false; // the top fold of a virtual fold's file
  const node* owner = nullptr;
  uint64_t owner_line = 0;
  std::size_t owner_file = 0;
};

class match_lister {
public:
  match_lister(const buffer& searched, std::vector<std::string>& out)
      : searched_(searched), out_(out) {
    files_.push_back({searched.file_name, nullptr});
  }

  void walk() {
    terminal_break_pending(); // a Ctrl-Break from before the list does not count
    if (last_search().forwards)
      walk_forwards();
    else
      walk_backwards();
  }

private:
  void walk_forwards() {
    const fold& top = *searched_.top_fold;
    std::vector<walk_frame> frames{{&top, top.first, 0, 0}};
    while (!frames.empty()) {
      walk_frame& frame = frames.back();
      const node& n = *frame.at;
      if (n.is(node_kind::end_marker)) {
        if (frame.opens_file) files_.pop_back();
        frames.pop_back();
        continue;
      }
      const uint64_t line = frame.line;
      const std::size_t file = frame.file;
      frame.at = n.next;
      frame.line += node_lines(n);
      list_node(n, line, file);
      if (const fold* inner = entered_fold(n)) {
        frames.push_back({inner, inner->first, line + 1, file});
      } else if (const fold* contents = entered_file(n, file)) {
        frames.push_back({contents, contents->first, 0, files_.size() - 1, true});
      }
    }
  }

  void walk_backwards() {
    const fold& top = *searched_.top_fold;
    std::vector<walk_frame> frames{{&top, top.end_marker, uint64_t(top.line_count) - 1, 0}};
    while (!frames.empty()) {
      walk_frame& frame = frames.back();
      if (frame.at == frame.f->first) {
        const walk_frame done = frame;
        frames.pop_back();
        if (done.opens_file) files_.pop_back();
        if (done.owner) list_node(*done.owner, done.owner_line, done.owner_file);
        continue;
      }
      const node& n = *frame.at->prev;
      frame.at = &n;
      frame.line -= node_lines(n);
      const uint64_t line = frame.line;
      const std::size_t file = frame.file;
      if (const fold* inner = entered_fold(n)) {
        frames.push_back(
            {inner, inner->end_marker, line + inner->line_count, file, false, &n, line, file});
      } else if (const fold* contents = entered_file(n, file)) {
        frames.push_back({contents, contents->end_marker, uint64_t(contents->line_count) - 1,
                          files_.size() - 1, true, &n, line, file});
      } else {
        list_node(n, line, file);
      }
    }
  }

  const fold* entered_fold(const node& n) const {
    const fold* f = n.fold_record();
    return f && fold_entry_allowed(last_search().fold_mode, n) ? f : nullptr;
  }

  // The tree of a virtual fold's file, pushed as the file the walk is in, or
  // nothing when the mode passes it by or the file is not made yet.
  const fold* entered_file(const node& n, std::size_t holder) {
    if (!n.is(node_kind::virtual_fold) || !fold_entry_allowed(last_search().virtual_fold_mode, n))
      return nullptr;
    std::string name = virtual_fold_file(n, files_[holder].name);
    if (file_in_ancestry(searched_, name)) editor_error(error_infinite_recursion);
    for (const walked_file& open : files_)
      if (open.name == name) editor_error(error_infinite_recursion);
    if (const buffer* holding = find_buffer_by_name(name)) {
      files_.push_back({std::move(name), nullptr});
      return holding->top_fold.get();
    }
    fold_ptr tree = read_for_walk(name);
    if (!tree) return nullptr;
    const fold* contents = tree.get();
    files_.push_back({std::move(name), std::move(tree)});
    return contents;
  }

  static fold_ptr read_for_walk(const std::string& name) {
    const language& lang = language_for_file_name(name);
    folded_file_scope file = open_folded_file_for_reading(name);
    if (!file) {
      if (file_is_missing(name)) return nullptr;
      editor_error(error_cant_open_file);
    }
    fold_ptr tree = make_fold("", 0, false);
    set_marker_language(&lang);
    if (const read_result read = read_into_fold(*tree); !read) raise_read_error(read);
    return tree;
  }

  void list_node(const node& n, uint64_t line, std::size_t file) {
    if (terminal_break_pending()) editor_error(error_aborted);
    const std::string_view text = node_text(n);
    matches_.clear();
    find_matches_in_text(text, matches_);
    const uint64_t start = text_start_column(n);
    for (const text_match& m : matches_) {
      const uint64_t column = column_of_position(text, start, start + m.start) + 1;
      std::string entry = files_[file].name;
      entry += ':';
      entry += std::to_string(line + 1);
      entry += ':';
      entry += std::to_string(column);
      entry += ": ";
      entry += text;
      out_.push_back(std::move(entry));
    }
  }

  const buffer& searched_;
  std::vector<std::string>& out_;
  std::vector<walked_file> files_;
  std::vector<text_match> matches_;
};

// Takes every line out of the buffer's tree, so that its history keeps them.
void empty_tree(buffer& b) {
  fold& top = *b.top_fold;
  b.current_fold = &top;
  rewind_fold(top);
  while (!top.current->is(node_kind::end_marker)) remove_node(top);
  set_fold_marks(top, mark_unset, mark_unset);
}

void fill_tree(buffer& b, const std::vector<std::string>& lines) {
  fold& top = *b.top_fold;
  for (const std::string& text : lines) {
    insert_node(top, make_text_node(text));
    step_forward(top);
  }
  rewind_fold(top);
  top.cursor_column = 0;
  top.wanted_column = 0;
  top.window_row = 4;
  b.line = 0;
}

} // namespace

std::vector<std::string> list_matches(const buffer& searched) {
  std::vector<std::string> lines;
  match_lister(searched, lines).walk();
  return lines;
}

void show_match_list(const std::vector<std::string>& lines, const buffer& searched) {
  buffer* list = find_buffer_by_name(match_list_name);
  if (!list) {
    language& lang = language_for_file_name(match_list_name);
    list = make_buffer(match_list_name, int64_t(searched.number), &lang);
    if (!list) editor_error(error_out_of_memory);
    list->scratch = true;
    history_pause not_recorded(*list);
    fill_tree(*list, lines);
  } else {
    if (list != &searched) list->parent_number = int64_t(searched.number);
    empty_tree(*list);
    fill_tree(*list, lines);
  }
  list->modified = false;
  text().current_buffer = list;
  remember_message_buffer(*list); // F12 walks the matches
}
