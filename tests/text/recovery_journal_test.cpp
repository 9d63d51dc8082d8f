// The recovery journal's records: written, read back, replayed onto the lines
// of the file as it was read; a tail cut short or damaged is left out whole.
#include "text/recovery_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

file_identity base_identity() {
  file_identity base;
  base.known = base.exists = true;
  base.device = 8;
  base.inode = 1234;
  base.size = 56;
  base.modified_seconds = -7;
  base.modified_nanoseconds = 999999999;
  return base;
}

journal_header sample_header() {
  journal_header header;
  header.file_name = "/home/u/notes.txt";
  header.base = base_identity();
  header.pid = 4321;
  header.process_start = 987654;
  header.uid = 1000;
  header.user = "u";
  header.host = "box";
  header.comment_start = "/*...";
  header.comment_end = "*/";
  return header;
}

// A journal of two batches: the header with a first change, then more.
std::string two_batches() {
  std::string bytes;
  journal_add_header(bytes, sample_header());
  journal_add_replace(bytes, 1, "B edited");
  journal_add_commit(bytes, 0, {1, 1700000000, 1, false});
  const std::size_t second = bytes.size();
  journal_add_insert(bytes, 3, {"new 1", "", "new\n3 with a line feed"});
  journal_add_remove(bytes, 0, 1);
  journal_add_commit(bytes, second, {2, 1700000005, 4, true});
  return bytes;
}

std::vector<std::string> replayed(const std::vector<journal_edit>& edits,
                                  std::vector<std::string_view> lines) {
  std::deque<std::string> made;
  if (!replay_journal(edits, lines, made)) return {"<no fit>"};
  return {lines.begin(), lines.end()};
}

const std::vector<std::string_view> base_lines{"A", "B", "C"};

TEST(recovery_journal, reads_back_what_was_written_and_replays_it_onto_the_base) {
  const std::optional<journal_contents> contents = parse_journal(two_batches());
  ASSERT_TRUE(contents);
  const journal_header& header = contents->header;
  EXPECT_EQ(header.file_name, "/home/u/notes.txt");
  EXPECT_EQ(header.base, base_identity());
  EXPECT_EQ(header.pid, 4321);
  EXPECT_EQ(header.process_start, 987654u);
  EXPECT_EQ(header.uid, 1000u);
  EXPECT_EQ(header.user, "u");
  EXPECT_EQ(header.host, "box");
  EXPECT_EQ(header.comment_start, "/*...");
  EXPECT_EQ(header.comment_end, "*/");
  EXPECT_EQ(contents->last_commit.sequence, 2u);
  EXPECT_EQ(contents->last_commit.time, 1700000005);
  EXPECT_EQ(contents->last_commit.cursor_line, 4u);
  EXPECT_TRUE(contents->last_commit.crlf_line_ends);
  EXPECT_FALSE(contents->tail_dropped);
  EXPECT_EQ(replayed(contents->edits, base_lines),
            (std::vector<std::string>{"B edited", "C", "new 1", "", "new\n3 with a line feed"}));
}

TEST(recovery_journal, a_file_that_was_not_there_has_no_base) {
  journal_header header = sample_header();
  header.base.exists = false;
  std::string bytes;
  journal_add_header(bytes, header);
  journal_add_insert(bytes, 0, {"first"});
  journal_add_commit(bytes, 0, {1, 5, 0, false});
  const auto contents = parse_journal(bytes);
  ASSERT_TRUE(contents);
  EXPECT_TRUE(contents->header.base.known);
  EXPECT_FALSE(contents->header.base.exists);
  EXPECT_EQ(replayed(contents->edits, {}), std::vector<std::string>{"first"});
}

// A rewrite starts from the whole text: what came before it no longer matters.
TEST(recovery_journal, a_whole_text_replaces_everything_before_it) {
  std::string bytes;
  journal_add_header(bytes, sample_header());
  journal_add_whole(bytes, {"x", "y"});
  journal_add_commit(bytes, 0, {1, 5, 0, false});
  const std::size_t second = bytes.size();
  journal_add_replace(bytes, 1, "z");
  journal_add_commit(bytes, second, {2, 6, 0, false});
  const auto contents = parse_journal(bytes);
  ASSERT_TRUE(contents);
  EXPECT_EQ(replayed(contents->edits, {"a", "b", "c", "d"}), (std::vector<std::string>{"x", "z"}));
}

// Splices of bytes within a line, written and read back, replay onto the line
// as string edits would, a line spliced again in the place it was built.
TEST(recovery_journal, splices_within_a_line_replay_byte_for_byte) {
  std::string bytes;
  journal_add_header(bytes, sample_header());
  journal_add_splice(bytes, 1, 1, 0, std::string_view("ey \n\0x", 6)); // any bytes
  journal_add_splice(bytes, 1, 0, 1, "");              // a deletion at the start
  journal_add_splice(bytes, 1, 5, 1, "end");           // a replacement at the end
  journal_add_splice(bytes, 2, 1, 0, "\xC3\xA9");      // another line
  journal_add_commit(bytes, 0, {1, 5, 0, false});
  const auto contents = parse_journal(bytes);
  ASSERT_TRUE(contents);
  ASSERT_EQ(contents->edits.size(), 4u);
  EXPECT_EQ(replayed(contents->edits, base_lines),
            (std::vector<std::string>{"A", std::string("ey \n\0end", 8), "C\xC3\xA9"}));
  EXPECT_EQ(replayed({{edit_kind::splice, 0, 2, {"x"}, 0}}, base_lines),
            std::vector<std::string>{"<no fit>"})
      << "more bytes removed than the line has";
  EXPECT_EQ(replayed({{edit_kind::splice, 3, 0, {"x"}, 0}}, base_lines),
            std::vector<std::string>{"<no fit>"})
      << "a line past the end";
}

// Edits that do not fit the lines they are replayed onto: the file was not the base.
TEST(recovery_journal, edits_that_do_not_fit_the_base_are_refused) {
  const std::vector<std::pair<const char*, journal_edit>> cases{
      {"replace past the end", {edit_kind::replace, 3, 0, {"x"}}},
      {"insert past the end", {edit_kind::insert, 4, 0, {"x"}}},
      {"remove past the end", {edit_kind::remove, 2, 2, {}}},
  };
  for (const auto& [what, edit] : cases)
    EXPECT_EQ(replayed({edit}, base_lines), std::vector<std::string>{"<no fit>"}) << what;
  EXPECT_EQ(replayed({{edit_kind::insert, 3, 0, {"x"}}}, base_lines),
            (std::vector<std::string>{"A", "B", "C", "x"}));
}

// A kill or a power cut in the middle of a write leaves a torn last batch;
// every cut and every damaged byte in it drops that batch, never an earlier one.
TEST(recovery_journal, a_torn_or_damaged_last_batch_is_left_out) {
  const std::string bytes = two_batches();
  const std::size_t first_end = bytes.find("\nk ") + 1;
  const std::size_t second_start = bytes.find('\n', first_end) + 1;
  for (std::size_t cut = second_start + 1; cut < bytes.size(); ++cut) {
    const auto contents = parse_journal(std::string_view(bytes).substr(0, cut));
    ASSERT_TRUE(contents) << cut;
    EXPECT_TRUE(contents->tail_dropped) << cut;
    EXPECT_EQ(contents->last_commit.sequence, 1u) << cut;
    EXPECT_EQ(replayed(contents->edits, base_lines),
              (std::vector<std::string>{"A", "B edited", "C"}))
        << cut;
  }
  for (std::size_t at = second_start; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    damaged[at] = char(damaged[at] ^ 0x01);
    const auto contents = parse_journal(damaged);
    ASSERT_TRUE(contents) << at;
    EXPECT_EQ(contents->last_commit.sequence, 1u) << at;
  }
}

TEST(recovery_journal, without_a_whole_first_batch_there_is_nothing) {
  const std::string bytes = two_batches();
  const std::size_t first_end = bytes.find("\nk ");
  EXPECT_FALSE(parse_journal(std::string_view(bytes).substr(0, first_end)));
  EXPECT_FALSE(parse_journal(""));
  EXPECT_FALSE(parse_journal("not a journal at all\n"));
  // A later batch may not start a second header.
  std::string twice = bytes;
  journal_add_header(twice, sample_header());
  journal_add_commit(twice, bytes.size(), {3, 9, 0, false});
  const auto contents = parse_journal(twice);
  ASSERT_TRUE(contents);
  EXPECT_TRUE(contents->tail_dropped);
  EXPECT_EQ(contents->last_commit.sequence, 2u);
}

// Insertions and removals across many chunks of a long text land where they should.
TEST(recovery_journal, replays_onto_a_long_text) {
  std::vector<std::string> storage;
  for (int k = 0; k < 20000; ++k) storage.push_back(std::to_string(k));
  std::vector<std::string_view> lines(storage.begin(), storage.end());
  std::vector<std::string> block(9000, "ins");
  const std::vector<journal_edit> edits{
      {edit_kind::insert, 5000, 0, block},  // grows one chunk past twice its size
      {edit_kind::remove, 4000, 12000, {}}, // across several chunks
      {edit_kind::replace, 4000, 0, {"at 4000"}},
      {edit_kind::insert, 17000, 0, {"last"}},
  };
  std::deque<std::string> made;
  ASSERT_TRUE(replay_journal(edits, lines, made));
  ASSERT_EQ(lines.size(), 17001u);
  EXPECT_EQ(lines[3999], "3999");
  EXPECT_EQ(lines[4000], "at 4000"); // was the 2001st line after the block: original 7000
  EXPECT_EQ(lines[4001], "7001");
  EXPECT_EQ(lines[16999], "19999");
  EXPECT_EQ(lines[17000], "last");
}

} // namespace
