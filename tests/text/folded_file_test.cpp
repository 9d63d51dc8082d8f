// Reading and writing folded files: the marker lines, the escaping of names,
// indents, long lines, line ends, and every way a file can be corrupt.
#include "text/folded_file.h"

#include <gtest/gtest.h>

#include <functional>

#include <pthread.h>

#include <cctype>
#include <csignal>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "entry/editor_state.h"
#include "base/editor_error.h"
#include "text/folded_file_fixture.h"
#include "text/tree_checks.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string repeat(char c, std::size_t count) {
  return std::string(count, c);
}

std::string repeat(std::string_view text, std::size_t count) {
  std::string repeated;
  for (std::size_t k = 0; k < count; ++k) repeated += text;
  return repeated;
}

// Fixed files and the tree each reads as.
struct read_case {
  const char* title;
  std::string file;
  std::string tree;
};

// clang-format off
const read_case good_files[] = {
    {"empty file", "", ""},
    {"plain lines", "a\nb\n\nc\n", "t a\nt b\nt \nt c\n"},
    {"last line without line end", "a\nb", "t a\nt b\n"},
    {"open and closed folds", "/*...Smain:4:*/\nx\n/*...sloop body:6:*/\ny\n/*...e*/\n/*...e*/\n",
     "S4[main]{\nt x\ns2[loop body]{\nt y\n}\n}\n"},
    {"upper-case end letter", "/*...sf:0:*/\nx\n/*...E*/\n", "s0[f]{\nt x\n}\n"},
    {"empty fold", "/*...sx:0:*/\n/*...e*/\n", "s0[x]{\n}\n"},
    {"virtual folds", "/*...Vinc\\47\\a\\46\\h:2:*/\n/*...vb\\46\\c:0:*/\n",
     "V2<inc/a.h>\nv0<b.c>\n"},
    {"indent field missing", "/*...sf\n/*...e*/\n", "s0[f]{\n}\n"},
    {"no digits in the indent", "/*...sf::*/\n/*...e*/\n", "s0[f]{\n}\n"},
    {"an indent past 65535 kept whole", "/*...sf:65539:*/\n/*...e*/\n", "s65539[f]{\n}\n"},
    {"an indent past the largest value stays there", "/*...sf:99999999999999999999:*/\n/*...e*/\n",
     "s18446744073709551615[f]{\n}\n"},
    {"hand-written punctuation", "/*...sa-b(c)!:0:*/\n/*...e*/\n", "s0[a-b(c)!]{\n}\n"},
    {"escape without closing character", "/*...sa\\58\n/*...e*/\n", "s0[a:]{\n}\n"},
    {"escape without digits is a NUL, which ends the tag", "/*...sa\\xb:1:*/\n/*...e*/\n",
     "s1[a]{\n}\n"},
    {"an escaped NUL ends the name, the indent still counts", "/*...Vb\\0\\\\58\\c:7:*/\n",
     "V7<b>\n"},
    {"a raw NUL in the name ends it too", std::string("/*...sx\0y:2:*/\n/*...e*/\n", 24),
     "s2[x]{\n}\n"},
    {"escape value modulo 256", "/*...s\\321\\:0:*/\n/*...e*/\n", "s0[A]{\n}\n"},
    {"anything after the indent ignored", "/*...sf:3junk:more*/\n/*...e trailing\n", "s3[f]{\n}\n"},
    {"a smaller absolute indent than the parent's is taken as 0", "/*...Souter:8:*/\n/*...sinner:4:*/\n/*...e*/\n/*...e*/\n", "S8[outer]{\ns0[inner]{\n}\n}\n"},
    {"comment start inside a line is text", "x /*...e*/\n", "t x /*...e*/\n"},
    {"a line exactly 240 long", repeat('a', 240) + "\n", "t " + repeat('a', 240) + "\n"},
    {"a 500-character line is one line", repeat('a', 240) + repeat('b', 240) + repeat('c', 20) + "\n",
     "t " + repeat('a', 240) + repeat('b', 240) + repeat('c', 20) + "\n"},
    {"a long line ending in the comment start stays text",
     repeat('a', 240) + "/*...e*/\n", "t " + repeat('a', 240) + "/*...e*/\n"},
    {"a long marker line is read whole, its tag too", "/*...s" + repeat('x', 300) + ":5:*/\n/*...e*/\n",
     "s5[" + repeat('x', 300) + "]{\n}\n"},
    {"every line ends in CR LF", "a\r\n/*...sf:0:*/\r\nb\r\n/*...e*/\r\n", "t a\ns0[f]{\nt b\n}\n"},
    // Lines past the packing size are read into texts of their own.
    {"lines at and just past the packing size", repeat('p', 65536) + "\n" + repeat('q', 65537) + "\n",
     "t " + repeat('p', 65536) + "\nt " + repeat('q', 65537) + "\n"},
    {"a long line in a CR LF file loses its CR", "a\r\n" + repeat('L', 200000) + "\r\nb\r\n",
     "t a\nt " + repeat('L', 200000) + "\nt b\n"},
    {"a long last line without line end", "a\n" + repeat('u', 200000), "t a\nt " + repeat('u', 200000) + "\n"},
    {"a long marker line is a fold", "/*...s" + repeat('m', 200000) + ":5:*/\nx\n/*...e*/\n",
     "s5[" + repeat('m', 200000) + "]{\nt x\n}\n"},
    // The file is read 64 KiB at a time: here a CR ends one read and its LF
    // begins the next, and short lines run on across the reads after it.
    {"a CR LF split between two reads", "abc\r\n" + repeat("ab\r\n", 20000),
     "t abc\n" + repeat("t ab\n", 20000)},
    {"a short line split between two reads", "abcde\n" + repeat("ab\n", 30000),
     "t abcde\n" + repeat("t ab\n", 30000)},
    {"mixed line ends keep their CRs", "a\r\nb\n", "t a\\x0D\nt b\n"},
    {"Ctrl-Z and NUL are ordinary bytes", std::string("a\x1a" "b\n\0c\n", 7), "t a\\x1Ab\nt \\x00c\n"},
};
// clang-format on

class read_good_file : public folded_file_test, public ::testing::WithParamInterface<read_case> {};

TEST_P(read_good_file, reads_as_the_expected_tree) {
  ASSERT_TRUE(read_bytes(GetParam().file));
  EXPECT_EQ(dump(*b.top_fold), GetParam().tree);
  EXPECT_TRUE(fold_is_sound(*b.top_fold));
  EXPECT_EQ(b.top_fold->cursor_index, 0);
  EXPECT_EQ(b.current_fold, b.top_fold.get());
}

INSTANTIATE_TEST_SUITE_P(files, read_good_file, ::testing::ValuesIn(good_files),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

// Corrupt files fail with error 23 and keep the complete top-level nodes read
// before the fault; the fold being read when it came is dropped.
struct corrupt_case {
  const char* title;
  std::string file;
  std::string kept;
};

// clang-format off
const corrupt_case corrupt_files[] = {
    {"end line at the top level", "a\n/*...e*/\nb\n", "t a\n"},
    {"file ends inside a fold", "a\n/*...sf:0:*/\nx\n", "t a\n"},
    {"file ends inside a nested fold", "a\n/*...sg:0:*/\n/*...e*/\n/*...sf:0:*/\n/*...sh:0:*/\n/*...e*/\n", "t a\ns0[g]{\n}\n"},
    {"bad marker letter", "a\n/*...x\nb\n", "t a\n"},
    {"bad marker letter inside a fold", "a\n/*...sf:0:*/\nb\n/*...X*/\n/*...e*/\n", "t a\n"},
    {"comment start alone", "a\n/*...\n", "t a\n"},
};
// clang-format on

class read_corrupt_file : public folded_file_test,
                          public ::testing::WithParamInterface<corrupt_case> {};

TEST_P(read_corrupt_file, fails_with_fold_structure_corrupt_keeping_what_was_read) {
  const read_result read = read_bytes(GetParam().file);
  EXPECT_FALSE(read);
  EXPECT_EQ(read.error, 23);
  EXPECT_EQ(dump(*b.top_fold), GetParam().kept);
  EXPECT_TRUE(fold_is_sound(*b.top_fold));
  EXPECT_EQ(ed().folded_file.marker_indent, 0);
}

INSTANTIATE_TEST_SUITE_P(files, read_corrupt_file, ::testing::ValuesIn(corrupt_files),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST_F(folded_file_test, each_corruption_has_its_own_status) {
  const std::pair<std::string, read_status> cases[] = {
      {"/*...e*/\n", read_status::end_line},
      {"/*...sf:0:*/\n", read_status::unfinished_fold},
      {"/*...q\n", read_status::bad_marker},
  };
  for (const auto& [file, status] : cases) {
    EXPECT_FALSE(read_bytes(file)) << file;
    EXPECT_EQ(ed().folded_file.status, status) << file;
  }
}

TEST_F(folded_file_test, a_corrupt_structure_is_reported_with_its_line) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\nb\n/*...e*/\n", "at line 3"},                          // an end line with no fold
      {"a\n/*...sf:0:*/\n/*...sg:0:*/\nb\n/*...e*/\n", "at line 2"}, // the fold never ended
      {"import os\n/*...continued\n", "at line 2"},                  // not a marker letter
  };
  for (const auto& [file, where] : cases) {
    const read_result read = read_bytes(file);
    EXPECT_FALSE(read) << file;
    std::string message;
    try {
      raise_read_error(read);
    } catch (const editor_exception& error) {
      message = error.message();
    }
    EXPECT_EQ(message, "fold structure of file corrupt " + where) << file;
  }
}

// Files that cannot be read leave the buffer exactly as it was.
TEST_F(folded_file_test, files_that_cannot_be_opened_leave_the_buffer_alone) {
  ASSERT_TRUE(read_bytes("kept\n"));
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(path("dir"));
  const std::string names[] = {path("missing"), path("dir"), path("pipe"), "/dev/null", "/dev/tty"};
  for (const auto& name : names) {
    const read_result read = read_buffer_file(b, name);
    EXPECT_FALSE(read) << name;
    EXPECT_EQ(read.error, 22) << name;
    EXPECT_EQ(dump(*b.top_fold), "t kept\n") << name;
  }
}

TEST_F(folded_file_test, a_file_without_read_permission_cannot_be_opened) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  put_file("secret", "x\n");
  ASSERT_EQ(chmod(path("secret").c_str(), 0200), 0);
  const read_result read = read_buffer_file(b, path("secret"));
  EXPECT_FALSE(read);
  EXPECT_EQ(read.error, 22);
}

TEST_F(folded_file_test, a_binary_file_reads_and_writes_back_byte_for_byte) {
  std::mt19937 random(7);
  std::string bytes;
  for (int line = 0; line < 200; ++line) {
    const int length = int(random() % 240);
    for (int i = 0; i < length; ++i) {
      char c = char(random() % 256);
      if (c == '\n') c = 0;
      bytes += c;
    }
    if (bytes.ends_with("/*...")) bytes += 'x';
    bytes += '\n';
  }
  bytes = "\x7f"
          "ELF" +
          bytes; // no line may begin with the comment start
  ASSERT_TRUE(read_bytes(bytes));
  EXPECT_EQ(written_bytes(), bytes);
}

// Past the old 65,535-line border: a file of 70,000 lines, a fold of 65,533
// lines and a long line among them, reads whole and goes back byte for byte.
TEST_F(folded_file_test, a_file_of_70000_lines_round_trips_byte_for_byte) {
  std::string bytes = "a\n/*...sf:0:*/\n";
  for (int i = 0; i < 65533; ++i) bytes += "x" + std::to_string(i) + "\n";
  bytes += "/*...e*/\n" + repeat('l', 300) + "\n";
  for (int i = 0; i < 4463; ++i) bytes += "tail\n";
  ASSERT_TRUE(read_bytes(bytes));
  EXPECT_EQ(b.top_fold->line_count, 70001u);
  EXPECT_EQ(b.top_fold->first->next->fold_record()->node_count, 65534u);
  EXPECT_TRUE(fold_is_sound(*b.top_fold));
  EXPECT_EQ(written_bytes(), bytes);
}

TEST_F(folded_file_test, a_line_of_16_megabytes_reads_as_one_line) {
  ASSERT_TRUE(read_bytes(repeat('z', 240 * 70000) + "\nend\n"));
  ASSERT_EQ(b.top_fold->line_count, 3);
  EXPECT_EQ(b.top_fold->first->text(), repeat('z', 240 * 70000));
  EXPECT_EQ(b.top_fold->first->next->text(), "end");
}

// Reading into a fold that already holds lines, as a block read does.
TEST_F(folded_file_test, read_into_fold_inserts_before_the_cursor_and_counts_the_buffer) {
  fold& top = *b.top_fold;
  append_node(top, make_text_node("first"));
  node_ptr holder = make_fold_node("holder", 2, 1);
  fold& inner = *holder->fold_record();
  append_node(inner, make_text_node("inner end"));
  rewind_fold(inner);
  append_node(top, std::move(holder));
  for (int i = 0; i < 65000; ++i) append_node(top, make_text_node("filler"));
  seek_index(top, 1); // the way down to the fold being read into, past 65,535 lines after

  std::string file;
  for (int i = 0; i < 600; ++i) file += "new\n";
  put_file("block", file);
  folded_file_scope opened = open_folded_file_for_reading(path("block"));
  ASSERT_TRUE(opened);
  set_marker_language(&lang);
  EXPECT_TRUE(read_into_fold(inner));
  opened.close();
  EXPECT_EQ(top.line_count, 65005u + 600u);
  EXPECT_TRUE(fold_is_sound(top));
  EXPECT_EQ(std::string(inner.end_marker->prev->text()), "inner end");
  EXPECT_EQ(std::string(inner.first->text()), "new");
}

TEST_F(folded_file_test, a_different_language_reads_markers_as_text) {
  language other = c_like_language();
  other.comment_start = "#...";
  b.lang = &other;
  ASSERT_TRUE(read_bytes("/*...sf:0:*/\nx\n/*...e*/\n"));
  EXPECT_EQ(dump(*b.top_fold), "t /*...sf:0:*/\nt x\nt /*...e*/\n");
}

// Writing.
struct write_case {
  const char* title;
  std::string tree_file; // read with the C-like language, then written
  std::string written;
};

// clang-format off
const write_case writes[] = {
    {"closed empty fold", "/*...sx:0:*/\n/*...E*/\n", "/*...sx:0:*/\n/*...e*/\n"},
    {"tag of plain characters unchanged", "/*...sAz09_ q:0:*/\n/*...e*/\n",
     "/*...sAz09_ q:0:*/\n/*...e*/\n"},
    {"colon and backslash escaped", "/*...sa\\58\\b\\92\\c:0:*/\n/*...e*/\n",
     "/*...sa\\58\\b\\92\\c:0:*/\n/*...e*/\n"},
    {"hand-written punctuation escaped on writing", "/*...sa-b:0:*/\n/*...e*/\n",
     "/*...sa\\45\\b:0:*/\n/*...e*/\n"},
    {"indent field added when missing", "/*...Vname\n", "/*...Vname:0:*/\n"},
    {"indents below the parent's come back at the parent's", "/*...Souter:8:*/\n/*...sinner:4:*/\n/*...Vv:1:*/\n/*...e*/\n/*...e*/\n", "/*...Souter:8:*/\n/*...sinner:8:*/\n/*...Vv:8:*/\n/*...e*/\n/*...e*/\n"},
    {"last line without a line end written without one", "a\nb", "a\nb"},
    {"CR LF file without a final line end", "a\r\nb", "a\r\nb"},
    {"fold end as the unended last line", "/*...sx:0:*/\n/*...e*/", "/*...sx:0:*/\n/*...e*/"},
    {"lone CR as the last byte", "a\r", "a\r"},
    {"CR LF file whose unended last line ends in CR", "a\r\nb\r", "a\r\nb\r"},
    {"CR LF file written back with CR LF", "a\r\n/*...sf:0:*/\r\n/*...e*/\r\n",
     "a\r\n/*...sf:0:*/\r\n/*...e*/\r\n"},
    {"lone CRs stay where they were", "a\rb\nc\r\n\rd\n", "a\rb\nc\r\n\rd\n"},
    {"NUL and Ctrl-Z come back", std::string("\0\x1a\0\n\x1a\n", 6),
     std::string("\0\x1a\0\n\x1a\n", 6)},
};
// clang-format on

class write_file : public folded_file_test, public ::testing::WithParamInterface<write_case> {};

TEST_P(write_file, writes_the_expected_bytes) {
  ASSERT_TRUE(read_bytes(GetParam().tree_file));
  EXPECT_EQ(visible(written_bytes()), visible(GetParam().written));
}

INSTANTIATE_TEST_SUITE_P(files, write_file, ::testing::ValuesIn(writes),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST_F(folded_file_test, every_byte_value_is_escaped_and_read_back) {
  for (int value = 0; value < 256; ++value) {
    const char byte = char(value);
    const bool plain = std::isalnum(value) || value == '_' || value == ' ';
    make_empty(b);
    append_node(*b.top_fold, make_fold_node(std::string("<") + byte + ">", 0, 0));
    const std::string expected_name =
        plain ? std::string(1, byte) : "\\" + std::to_string(value) + "\\";
    EXPECT_EQ(visible(written_bytes()),
              visible("/*...s\\60\\" + expected_name + "\\62\\:0:*/\n/*...e*/\n"))
        << value;
    ASSERT_TRUE(read_buffer_file(b, path("out")));
    const std::string read_back = value == 0 ? "<" : std::string("<") + byte + ">"; // NUL ends it
    EXPECT_EQ(b.top_fold->first->fold_record()->tag(), read_back) << value;
  }
}

TEST_F(folded_file_test, an_escaped_tag_longer_than_a_line_reads_back_intact) {
  const std::string tag = repeat('.', 300);
  append_node(*b.top_fold, make_fold_node(tag, 0, 1));
  const std::string bytes = written_bytes();
  EXPECT_GT(bytes.find('\n'), 240u);
  ASSERT_TRUE(read_buffer_file(b, path("out")));
  EXPECT_EQ(b.top_fold->first->fold_record()->tag(), tag);
}

// Without a reserved comment no marker line could be read back as a fold, so
// none is written: a fold's lines stand in its place and a virtual fold is its
// file name, and the file reads back as the same lines.
TEST_F(folded_file_test, an_empty_comment_start_stores_no_folds) {
  language bare;
  b.lang = &bare;
  node_ptr f = make_fold_node("x", 0, 0);
  append_node(*f->fold_record(), make_text_node("a"));
  node_ptr inner = make_fold_node("y", 2, 1);
  append_node(*inner->fold_record(), make_text_node("b"));
  append_node(*f->fold_record(), std::move(inner));
  append_node(*b.top_fold, std::move(f));
  append_node(*b.top_fold, make_virtual_fold_node("v.c", 3, 1));
  EXPECT_EQ(written_bytes(), "a\nb\nv.c\n");
  ASSERT_TRUE(read_buffer_file(b, path("out")));
  EXPECT_EQ(dump(*b.top_fold), "t a\nt b\nt v.c\n");
}

TEST_F(folded_file_test, the_whole_buffer_is_written_whichever_fold_is_current) {
  ASSERT_TRUE(read_bytes("a\n/*...Sf:0:*/\nb\n/*...e*/\nc\n"));
  step_forward(*b.top_fold);
  b.current_fold = b.top_fold->current->fold_record();
  EXPECT_EQ(written_bytes(), "a\n/*...Sf:0:*/\nb\n/*...e*/\nc\n");
}

TEST_F(folded_file_test, append_adds_after_the_old_contents_or_creates_the_file) {
  ASSERT_TRUE(read_bytes("new\n"));
  put_file("log", "old\n");
  ASSERT_TRUE(write_buffer_file(b, path("log"), true));
  EXPECT_EQ(file_bytes("log"), "old\nnew\n");
  ASSERT_TRUE(write_buffer_file(b, path("fresh"), true));
  EXPECT_EQ(file_bytes("fresh"), "new\n");
}

TEST_F(folded_file_test, writing_to_a_device_a_pipe_or_a_directory_fails) {
  ASSERT_TRUE(read_bytes("x\n"));
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(path("dir"));
  const std::string names[] = {"/dev/null", path("pipe"), path("dir"), path("no/such/dir/f")};
  for (const auto& name : names)
    for (const bool append : {false, true})
      EXPECT_FALSE(write_buffer_file(b, name, append)) << name;
}

// Deep nesting must not exhaust the stack when read, written or freed.
TEST_F(folded_file_test, deeply_nested_folds_read_write_and_free) {
  const int depth = 30000;
  std::string file;
  for (int i = 0; i < depth; ++i) file += "/*...Sf:" + std::to_string(i % 70000) + ":*/\n";
  for (int i = 0; i < depth; ++i) file += "/*...e*/\n";
  ASSERT_TRUE(read_bytes(file));
  EXPECT_EQ(b.top_fold->line_count, 2 * depth + 1);
  EXPECT_EQ(written_bytes(), file);
  rewind_fold(*b.top_fold);
  free_node(remove_node(*b.top_fold).release());
  EXPECT_EQ(b.top_fold->line_count, 1);
  ASSERT_TRUE(read_bytes(file)); // and the editor's own teardown frees this one
}

// Fold records come from a pool of their own, and a freed one is used again:
// folds and virtual folds of different sizes, more than one block of them,
// half freed and then all read again, keep their own fields.
TEST_F(folded_file_test, folds_freed_and_read_again_keep_their_fields) {
  std::string file;
  for (int i = 0; i < 1500; ++i) {
    file += std::string("/*...") + (i % 2 ? 'S' : 's') + "fold " + std::to_string(i) + ":" +
            std::to_string(i % 7) + ":*/\n";
    if (i % 3 == 0) // its indent is absolute: at least its fold's
      file += "/*...vfile " + std::to_string(i) + ":" + std::to_string(i % 7 + i % 5) + ":*/\n";
    file += "line " + std::to_string(i) + "\n/*...e*/\n";
  }
  ASSERT_TRUE(read_bytes(file));
  const std::string tree = dump(*b.top_fold);
  fold& top = *b.top_fold;
  rewind_fold(top);
  while (!top.current->is(node_kind::end_marker)) {
    free_node(remove_node(top).release());
    if (!top.current->is(node_kind::end_marker)) step_forward(top);
  }
  EXPECT_EQ(top.node_count, 751u);
  ASSERT_TRUE(read_bytes(file)); // into the pieces freed, and those of the tree it replaces
  EXPECT_TRUE(fold_is_sound(*b.top_fold));
  EXPECT_EQ(dump(*b.top_fold), tree);
  EXPECT_EQ(written_bytes(), file);
}

// Runs the work on a thread whose stack holds no deep recursion.
void on_small_stack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// A deep fold yanked is a deep copy: it is made without recursion, whole.
TEST_F(folded_file_test, a_deeply_nested_fold_is_copied_whole) {
  const int depth = 20000; // three lines a level, within the 65535 of a buffer
  std::string file;
  for (int i = 0; i < depth; ++i) file += "/*...sf" + std::to_string(i) + ":0:*/\nx\n";
  for (int i = 0; i < depth; ++i) file += "/*...e*/\n";
  ASSERT_TRUE(read_bytes(file));
  node_ptr copy;
  on_small_stack([&] { copy = copy_node(*b.top_fold->first); });
  ASSERT_TRUE(copy);
  make_empty(b);
  append_node(*b.top_fold, std::move(copy));
  EXPECT_EQ(b.top_fold->line_count, 3 * depth + 1);
  EXPECT_EQ(written_bytes(), file);
}

// Random trees written and read back come out identical, and write again to
// the same bytes.
struct tree_maker {
  std::mt19937 random;
  explicit tree_maker(unsigned seed) : random(seed) {}

  std::string bytes(std::size_t most) {
    std::string text(random() % (most + 1), ' ');
    for (char& c : text) c = char(random() % 256);
    return text;
  }

  // A tag or a file name: any byte but NUL, which ends a name when read.
  std::string name() {
    std::string text = bytes(240);
    for (char& c : text)
      if (c == '\0') c = '0';
    return text;
  }

  std::string text_line() {
    std::string text = bytes(240);
    for (char& c : text)
      if (c == '\n') c = 'n';
    if (text.starts_with("/*...")) text[0] = 'x';
    if (text.ends_with('\r')) text.back() = 'r'; // else a file of one line would read as CR LF
    return text;
  }

  // Absolute indents stay within 16 bits, as any file gives them: room is
  // what the enclosing folds leave.
  uint16_t indent(uint16_t room) {
    const uint32_t most = uint32_t(room) + 1;
    return uint16_t(random() % 3 == 0 ? random() % most : std::min<uint32_t>(random() % 12, room));
  }

  void fill(fold& f, int depth, uint16_t room = 0xFFFF) {
    const int count = int(random() % 8);
    for (int i = 0; i < count; ++i) {
      switch (random() % 5) {
      case 0:
        if (depth < 6) {
          const uint16_t child_indent = indent(room);
          node_ptr child = make_fold_node(name(), child_indent, random() % 2);
          fill(*child->fold_record(), depth + 1, uint16_t(room - child_indent));
          append_node(f, std::move(child));
          break;
        }
        [[fallthrough]];
      case 1: append_node(f, make_virtual_fold_node(name(), indent(room), random() % 2)); break;
      default: append_node(f, make_text_node(text_line()));
      }
    }
  }
};

TEST_F(folded_file_test, random_trees_round_trip) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    for (const bool crlf : {false, true}) {
      make_empty(b);
      b.crlf_line_ends = crlf;
      tree_maker(seed).fill(*b.top_fold, 0);
      const std::string tree = dump(*b.top_fold);
      const std::string first = written_bytes();
      b.crlf_line_ends = !crlf;
      ASSERT_TRUE(read_buffer_file(b, path("out"))) << seed;
      EXPECT_EQ(dump(*b.top_fold), tree) << seed;
      EXPECT_TRUE(fold_is_sound(*b.top_fold)) << seed;
      if (!tree.empty()) {
        EXPECT_EQ(b.crlf_line_ends, crlf) << seed;
      }
      EXPECT_EQ(written_bytes(), first) << seed;
    }
  }
}

TEST_F(folded_file_test, a_failing_write_is_reported) {
  ASSERT_TRUE(read_bytes(""));
  for (int i = 0; i < 2000; ++i) append_node(*b.top_fold, make_text_node(repeat('w', 200)));
  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = write_buffer_file(b, path("big"), false);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
}

} // namespace
