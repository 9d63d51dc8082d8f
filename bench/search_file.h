/*
 * Constructing a search_file writes its files to a temporary directory and destroying it deletes
 * them, so the object must outlive all use of its path. Generating the text also fills the counts
 * that callers read.
 */
#pragma once
// The file the search benchmarks walk: 65,000 lines of a folded C file (about
// 3 MB) with a few thousand nested folds and some virtual folds naming small
// files beside it. Exactly 10,000 text lines hold the word "needle".
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "text/marker_line.h"

constexpr int search_file_lines = 65000;
constexpr int search_file_needles = 10000;
constexpr int search_file_parts = 20; // virtual folds, each naming a file of a few lines

struct search_file {
  std::filesystem::path directory;
  std::string path;
  std::size_t size = 0;
  // Counts the ordinary folds opened; virtual folds are left out.
  int folds = 0;
  int needles = 0;

  search_file() {
    // The process id keeps concurrent runs apart, since each deletes its directory at the end.
    directory =
        std::filesystem::temp_directory_path() / ("zu_bench_search_" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    path = (directory / "big.c").string();
    for (int part = 0; part < search_file_parts; ++part)
      std::ofstream(directory / part_name(part)) << "int part" << part << ";\nint b;\nint c;\n";
    const std::string text = make_text();
    // The temporary stream closes at the end of this statement, which flushes the text before
    // anyone opens the path.
    std::ofstream(path, std::ios::binary) << text;
    size = text.size();
  }
  ~search_file() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(directory, ignored);
  }
  // A copy's destructor would delete the directory the original still uses.
  search_file(const search_file&) = delete;
  search_file& operator=(const search_file&) = delete;

  static std::string part_name(int part) { return "part" + std::to_string(part) + ".c"; }

private:
  std::string make_text() {
    // The fixed seed gives the same text on each run.
    std::mt19937 random(2026);
    std::string text;
    text.reserve(3200000);
    int depth = 0, text_lines = 0, parts = 0;
    // The bound drops by one per open fold, leaving room for the end markers written afterwards:
    // with two open it is 64,998.
    for (int line = 0; line < search_file_lines - depth; ++line) {
      const unsigned pick = random() % 16;
      if (line % 3000 == 2 && parts < search_file_parts) {
        std::string marker;
        build_start_line(marker, "/*...", 'v', part_name(parts++), 0, "*/");
        text += marker + "\n";
      } else if (pick == 0 && depth < 5) {
        text +=
            "/*...sfunction " + std::to_string(line) + ":" + std::to_string(depth * 2) + ":*/\n";
        ++depth;
        ++folds;
      } else if (pick == 1 && depth > 0) {
        text += "/*...e*/\n";
        --depth;
      } else {
        text.append(random() % 9, ' ');
        const int length = 10 + int(random() % 70);
        for (int i = 0; i < length; ++i) text += char('a' + random() % 26);
        if (text_lines++ % 5 == 0 && needles < search_file_needles) {
          text += " needle";
          ++needles;
        }
        text += ";\n";
      }
    }
    while (depth-- > 0) text += "/*...e*/\n";
    return text;
  }
};
