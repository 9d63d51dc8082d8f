#pragma once
// A buffer with a C-like language, files in a temporary directory of its own,
// and a readable dump of a tree for comparing what was read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "support/fresh_editor.h"
#include "support/scratch_directory.h"
#include "text/buffer.h"
#include "text/folded_file.h"
#include "text/node.h"

inline language c_like_language() {
  language lang;
  lang.name = "c";
  lang.comment_start = "/*...";
  lang.comment_end = "*/";
  return lang;
}

inline void make_empty(buffer& b) {
  clear_history(b); // its changes name nodes of the tree replaced here
  b.top_fold = make_fold("", 0, 0);
  b.current_fold = b.top_fold.get();
  b.line = 0;
}

// Bytes outside the printable ASCII range appear as \xNN.
inline std::string visible(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      shown += code;
    }
  }
  return shown;
}

// One line per node, nested folds inside braces: "t text", "S4[tag]{", "}",
// "v0<name>".
inline void dump_fold(const fold& f, std::string& out) {
  for (const node* n = f.first; n != f.end_marker; n = n->next) {
    if (const fold* child = n->fold_record()) {
      out += (child->open ? "S" : "s") + std::to_string(child->indent) + "[" +
             visible(child->tag()) + "]{\n";
      dump_fold(*child, out);
      out += "}\n";
    } else if (const virtual_fold* v = n->virtual_record()) {
      out +=
          (v->open ? "V" : "v") + std::to_string(v->indent) + "<" + visible(v->file_name()) + ">\n";
    } else {
      out += "t " + visible(n->text()) + "\n";
    }
  }
}

inline std::string dump(const fold& f) {
  std::string out;
  dump_fold(f, out);
  return out;
}

class folded_file_test : public fresh_editor {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    scratch.emplace();
    directory = scratch->root().string();
    lang = c_like_language();
    make_empty(b);
    b.lang = &lang;
  }

  void TearDown() override {
    b.top_fold.reset();
    scratch.reset();
    fresh_editor::TearDown();
  }

  std::string path(const std::string& name) const { return scratch->path(name); }
  void put_file(const std::string& name, const std::string& bytes) const {
    scratch->put_file(name, bytes);
  }
  std::string file_bytes(const std::string& name) const { return scratch->file_bytes(name); }

  // Reads bytes as the file "in" into the buffer.
  read_result read_bytes(const std::string& bytes) {
    put_file("in", bytes);
    return read_buffer_file(b, path("in"));
  }

  // Writes the buffer as the file "out" and returns its bytes.
  std::string written_bytes() {
    EXPECT_TRUE(write_buffer_file(b, path("out"), false));
    return file_bytes("out");
  }

  std::optional<scratch_directory> scratch;
  std::string directory;
  language lang;
  buffer b;
};
