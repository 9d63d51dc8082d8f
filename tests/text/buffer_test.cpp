/*
 * Exercises the buffer and language tables and the command handlers that work on them, against
 * real files in a scratch directory. A test fills argument slots, queues the keys a prompt will
 * read, calls a handler through run() and then checks the error code, the tables in ed() and the
 * bytes on disk. The order matters: slots and keys must be in place before the handler runs, and
 * both the slots and the buffers carry over from one call to the next within a test. Languages
 * come first, because a buffer takes its language from the table.
 */
#include "text/buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/editor_error.h"
#include "entry/editor_state.h"
#include "files/file_names.h"
#include "interpreter/arguments.h"
#include "interpreter/handlers.h"
#include "support/keys.h"
#include "support/memory_screen.h"
#include "support/message_screen.h"
#include "support/scratch_directory.h"
#include "text/folded_file.h"
#include "text/tree_checks.h"

namespace {

namespace fs = std::filesystem;

// A fresh editor on the in-memory screen, working in an empty directory, with
// argument slots the test fills before calling a handler.
class buffers : public message_screen_fixture {
protected:
  // The argument holds a bare pointer into strings[j], so the text lives until the slot is set
  // again or the fixture goes. The length travels beside it, which lets a name with a NUL byte
  // inside reach the handler whole; it is narrowed to 16 bits, so longer texts don't fit.
  void set_string(int j, std::string text) {
    strings[j] = std::move(text);
    argument(j).string = strings[j].c_str();
    argument(j).string_length = uint16_t(strings[j].size());
  }
  void set_number(int j, uint16_t n) { argument(j).number = n; }

  // Runs a handler as the action interpreter would; the error code, 0 for none.
  template <class Handler>
  int run(Handler handler) {
    // Only editor_exception becomes a number; another exception type passes through and fails the
    // test. An editor_exception whose own code is 0 comes back as -1, so that it can't be mistaken
    // for success.
    try {
      handler();
      return 0;
    } catch (const editor_exception& e) {
      return e.code() ? e.code() : -1;
    }
  }

  // Buffers whose name matches no pattern fall back to the language called "top", so most tests
  // make it before anything else.
  language* top_language() { return make_language("top", "", "", ".*\\.top", "", 0, 0); }
  // Makes the buffer current by hand, since make_buffer leaves the selection alone. Nothing is
  // read from disk, even if a file of that name exists. Call top_language() first, or
  // find_language("top") has nothing to find.
  buffer* selected(std::string_view name) {
    buffer* b = make_buffer(name, -1, find_language("top"));
    ed().text.current_buffer = b;
    return b;
  }
  static void write_file(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next line of a test runs. An existing file is truncated.
    std::ofstream(name, std::ios::binary) << text;
  }
  static std::string read_file(const std::string& name) {
    // A file that can't be opened gives an empty string rather than an error, so tests that care
    // about existence ask fs::exists as well.
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Must stay declared before inside, which is built from its root. Members are destroyed in
  // reverse order, so inside ends while the directory object still exists.
  scratch_directory scratch;
  scoped_current_directory inside{scratch.root()};
  // Owns the bytes that the argument slots point at.
  std::array<std::string, argument_slots> strings;
};

// Numbers start at 0 and follow the order of creation. A parent of -1 means none, while 0 is a
// real parent: here b's parent is a.
TEST_F(buffers, new_buffer_has_an_empty_closed_top_fold_and_the_next_number) {
  language* l = top_language();
  buffer* a = make_buffer("a.c", -1, l);
  buffer* b = make_buffer("b.c", 0, l);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->number, 0);
  EXPECT_EQ(b->number, 1);
  EXPECT_EQ(b->parent_number, 0);
  EXPECT_EQ(b->file_name, "b.c");
  EXPECT_EQ(b->lang, l);
  EXPECT_EQ(b->modified, 0);
  EXPECT_EQ(b->line, 0);
  EXPECT_EQ(b->current_fold, b->top_fold.get());
  EXPECT_EQ(b->top_fold->tag(), "");
  EXPECT_EQ(b->top_fold->open, 0);
  EXPECT_EQ(b->top_fold->parent, nullptr);
  EXPECT_EQ(ed().text.buffer_count, 2);
}

// A slot and a number are different things: the slot is a place in the table and can be filled
// again, the number identifies one buffer. Here b leaves slot 1 empty and d moves into it, but d
// gets number 3, so a lookup of number 1 can't reach the wrong buffer.
TEST_F(buffers, buffer_table_has_holes_and_never_reuses_numbers) {
  language* l = top_language();
  buffer* a = make_buffer("a", -1, l);
  buffer* b = make_buffer("b", -1, l);
  make_buffer("c", -1, l);
  // delete_buffer refuses the current buffer, so another one than b is selected before b is
  // deleted.
  ed().text.current_buffer = a;
  EXPECT_TRUE(delete_buffer(b));
  EXPECT_EQ(ed().text.buffers[1], nullptr);
  EXPECT_EQ(find_buffer_by_number(1), nullptr);
  buffer* d = make_buffer("d", -1, l);
  EXPECT_EQ(ed().text.buffers[1].get(), d);
  EXPECT_EQ(d->number, 3);
  EXPECT_EQ(find_buffer_by_number(3), d);
  EXPECT_EQ(find_buffer_by_number(2)->file_name, "c");
  EXPECT_EQ(ed().text.buffer_count, 3);
}

// The table grows past the 50 slots it once had; every buffer keeps its own
// number and parent link, and a hole is still taken before the table grows.
TEST_F(buffers, buffer_table_grows_as_needed) {
  language* l = top_language();
  std::vector<buffer*> made;
  for (int k = 0; k < 60; ++k) {
    // Each buffer is the child of the one before it. The first has no predecessor, and made.back()
    // on an empty vector would be undefined, hence the -1.
    buffer* b = make_buffer("f" + std::to_string(k), k == 0 ? -1 : int64_t(made.back()->number), l);
    ASSERT_NE(b, nullptr) << k;
    made.push_back(b);
  }
  EXPECT_EQ(ed().text.buffer_count, 60u);
  for (int k = 0; k < 60; ++k) {
    EXPECT_EQ(find_buffer_by_name("f" + std::to_string(k)), made[k]);
    EXPECT_EQ(find_buffer_by_number(uint64_t(k)), made[k]);
    if (k > 0) {
      EXPECT_EQ(made[k]->parent_number, int64_t(made[k - 1]->number));
    }
  }
  ed().text.current_buffer = made[0];
  // Frees the buffer, so made[55] dangles from here on. Its one child, made[56], loses its parent
  // link.
  ASSERT_TRUE(delete_buffer(made[55]));
  EXPECT_EQ(made[56]->parent_number, -1);
  buffer* again = make_buffer("again", -1, l);
  // The hole at 55 is filled and the table stays 60 long, while the number goes on to 60.
  EXPECT_EQ(ed().text.buffers[55].get(), again);
  EXPECT_EQ(again->number, 60u);
  EXPECT_EQ(ed().text.buffers.size(), 60u);
}

// Numbers are 64 bits: past the old 16-bit border they go on counting, and a
// parent number holds any of them.
TEST_F(buffers, buffer_numbers_go_on_past_sixteen_bits) {
  language* l = top_language();
  // Holds number 0, which makes a truncated parent number visible: c's parent is 65536, and cut to
  // 16 bits that would be 0 and lead here instead of to b.
  buffer* first = make_buffer("first", -1, l);
  // Moves the counter by hand to just below the border, so a gets 65535, b 65536 and c 65537.
  ed().text.next_buffer_number = 65535;
  buffer* a = make_buffer("a", -1, l);
  buffer* b = make_buffer("b", int64_t(a->number), l);
  buffer* c = make_buffer("c", int64_t(b->number), l);
  const struct {
    buffer* made;
    uint64_t number;
    buffer* parent;
  } cases[] = {{first, 0, nullptr}, {a, 65535, nullptr}, {b, 65536, a}, {c, 65537, b}};
  for (const auto& row : cases) {
    EXPECT_EQ(row.made->number, row.number) << row.made->file_name;
    EXPECT_EQ(find_buffer_by_number(row.number), row.made) << row.made->file_name;
    if (!row.parent) continue;
    // Checked before the cast below: 65535 squeezed into a signed 16-bit field would read as -1,
    // and the cast would turn that into a huge number.
    ASSERT_GE(row.made->parent_number, 0) << row.made->file_name;
    EXPECT_EQ(find_buffer_by_number(uint64_t(row.made->parent_number)), row.parent)
        << row.made->file_name;
  }
}

// Names need not be unique. The lookup returns the buffer in the lowest slot, so the second one
// comes to light once the first is deleted. Case counts.
TEST_F(buffers, lookup_by_name_finds_the_lowest_slot) {
  language* l = top_language();
  buffer* first = make_buffer("/x/same.c", -1, l);
  buffer* second = make_buffer("/x/same.c", -1, l);
  buffer* other = make_buffer("/x/other.c", -1, l);
  EXPECT_EQ(find_buffer_by_name("/x/same.c"), first);
  EXPECT_EQ(find_buffer_by_name("/x/other.c"), other);
  EXPECT_EQ(find_buffer_by_name("/x/Same.c"), nullptr);
  ed().text.current_buffer = other;
  delete_buffer(first);
  EXPECT_EQ(find_buffer_by_name("/x/same.c"), second);
}

TEST_F(buffers, delete_buffer_refuses_the_current_one_and_clears_parent_numbers) {
  language* l = top_language();
  buffer* parent = make_buffer("p", -1, l);
  buffer* child = make_buffer("c", int16_t(parent->number), l);
  buffer* unrelated = make_buffer("u", -1, l);
  buffer* grandchild = make_buffer("g", int16_t(child->number), l);
  ed().text.current_buffer = child;
  // A refusal returns false and leaves the buffer in the table, so the pointer stays valid.
  EXPECT_FALSE(delete_buffer(child));
  EXPECT_EQ(find_buffer_by_number(child->number), child);

  append_node(*parent->top_fold, make_text_node("freed with the buffer"));
  EXPECT_TRUE(delete_buffer(parent));
  // Deleting p clears the link of its direct child and no more: g still points at c, which is now
  // a root.
  EXPECT_EQ(child->parent_number, -1);
  EXPECT_EQ(grandchild->parent_number, int16_t(child->number));
  EXPECT_EQ(unrelated->parent_number, -1);
  EXPECT_EQ(ed().text.buffer_count, 3);
}

TEST_F(buffers, language_matches_covers_the_whole_name) {
  // The pattern has to match from the first character to the last. Backslashes in the name are
  // turned into slashes first, so "src\a.top" fits a pattern written with "/". A pattern that
  // doesn't compile counts as no match and throws nothing. The long name is max_file_name_length -
  // 3 letters plus the four of ".top", one more than the limit.
  const struct {
    std::string name;
    std::string_view pattern;
    bool matches;
  } cases[] = {
      {"a.top", ".*\\.top", true},
      {"/d/a.top", ".*\\.top", true},
      {"a.top.c", ".*\\.top", false},
      {"", ".*\\.top", false},
      {"/src/a.c", "/src/", false}, // covers only the directory
      {"/src/a.c", "/src/.*", true},
      {"src\\a.top", "src/a\\.top", true},
      {"a b.top", ".*\\.top", true}, // blanks are ordinary in names
      {std::string(max_file_name_length - 3, 'a') + ".top", ".*\\.top",
       false},             // not a valid name: too long
      {"a.c", "(", false}, // does not compile
      {"a.c", "[", false},
      {"A.C", "a\\.c", false}, // names are case-sensitive
  };
  for (const auto& c : cases)
    EXPECT_EQ(language_matches(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

// The first matching slot wins. "a.c" fits both L1 and L2 and goes to L1; "a.h" fits L2 and L3 and
// goes to L2.
TEST_F(buffers, deduction_tries_slots_in_order_and_skips_holes) {
  language* l1 = make_language("L1", "", "", ".*\\.c", "", 0, 0);
  language* l2 = make_language("L2", "", "", ".*\\.[ch]", "", 0, 0);
  language* l3 = make_language("L3", "", "", ".*\\.h", "", 0, 0);
  language* never = make_language("never", "", "", "", "", 0, 0);
  EXPECT_EQ(deduce_language("a.c"), l1);
  EXPECT_EQ(deduce_language("a.h"), l2);
  // Empties slot 0 directly, without the delete handler, so the count has to be lowered by hand to
  // agree with the table.
  ed().text.languages[0].reset();
  --ed().text.language_count;
  EXPECT_EQ(deduce_language("a.c"), l2);
  language* l4 = make_language("L4", "", "", ".*\\.h", "", 0, 0);
  // The new language lands in the hole at slot 0, so although it was made last it is tried before
  // L2 and takes "a.h" from it.
  EXPECT_EQ(ed().text.languages[0].get(), l4);
  EXPECT_EQ(deduce_language("a.h"), l4);
  EXPECT_EQ(deduce_language("a.x"), nullptr);
  EXPECT_EQ(deduce_language(""), nullptr);
  (void)l3;

  EXPECT_EQ(find_language("never"), never);
  // A second language of the same name is accepted, and the lookup goes on returning the earlier
  // one.
  make_language("never", "", "", "", "", 0, 0);
  EXPECT_EQ(find_language("never"), never);
  EXPECT_EQ(find_language("Never"), nullptr);
}

// Twenty languages once filled the table: now the 25th is made and deduced
// like the first.
TEST_F(buffers, language_table_grows_as_needed) {
  for (int k = 0; k < 25; ++k)
    ASSERT_NE(
        make_language("L" + std::to_string(k), "#", "", ".*\\.x" + std::to_string(k), "", 0, 0),
        nullptr)
        << k;
  EXPECT_EQ(ed().text.language_count, 25u);
  // Depends on patterns covering the whole name: L2's pattern ends in "x2" and comes earlier in
  // the table, so a match on part of the name would give "a.x24" to L2.
  EXPECT_EQ(deduce_language("a.x24"), find_language("L24"));
  EXPECT_EQ(deduce_language("a.x0"), find_language("L0"));
  EXPECT_EQ(deduce_language("a.x25"), nullptr);
}

TEST_F(buffers, buffer_create_errors_leave_the_table_as_it_was) {
  // The second name is built with an explicit length of 5, because a plain literal would end at
  // the NUL. In the third row no language matches "a.c" and there is no "top" to fall back on,
  // which is error 20.
  const struct {
    std::string name;
    bool top_exists;
    int error;
  } cases[] = {
      {std::string(max_file_name_length + 1, 'a'), true, 15},
      {std::string("a\0b.c", 5), true, 15},
      {"a.c", false, 20},
  };
  for (const auto& c : cases) {
    // Each row starts from empty tables; otherwise the "top" made for an earlier row would still
    // be there for the one that needs it missing.
    editor_reset();
    if (c.top_exists) top_language();
    set_string(0, c.name);
    // For buffer_create, slot 0 is the name, slot 1 asks for the file to be read and slot 2 for
    // the new buffer to be selected.
    set_number(1, 0);
    set_number(2, 1);
    EXPECT_EQ(run(buffer_create), c.error) << c.name;
    EXPECT_EQ(ed().text.buffer_count, 0) << c.name;
    EXPECT_EQ(ed().text.current_buffer, nullptr);
  }
}

TEST_F(buffers, buffer_create_deduces_or_falls_back_to_top) {
  language* top = top_language();
  language* c_lang = make_language("c", "/*", "*/", ".*\\.c", "", 0, 0);
  set_string(0, "Dir\\Main.c");
  set_number(1, 0);
  set_number(2, 0);
  EXPECT_EQ(run(buffer_create), 0);
  // The name is stored with slashes, so it is looked up that way and not as it was passed in.
  buffer* b = find_buffer_by_name("Dir/Main.c");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->lang, c_lang);
  EXPECT_EQ(b->parent_number, -1);
  // Slot 2 was 0, so the buffer exists but the selection hasn't moved.
  EXPECT_EQ(ed().text.current_buffer, nullptr);

  set_string(0, "notes.txt");
  set_number(2, 1);
  EXPECT_EQ(run(buffer_create), 0);
  EXPECT_EQ(current_buffer().lang, top);
  EXPECT_EQ(current_buffer().file_name, "notes.txt");

  while (ed().text.buffer_count < 60) ASSERT_TRUE(make_buffer("x", -1, top));
  set_string(0, "sixty-first.txt");
  EXPECT_EQ(run(buffer_create), 0);
  EXPECT_EQ(current_buffer().file_name, "sixty-first.txt");
}

// Returns a reference, so there is no null result: with neither a match nor a "top" language it
// throws error 20 instead.
TEST_F(buffers, language_for_file_name) {
  EXPECT_EQ(run([] { language_for_file_name("a.c"); }), 20);
  language* top = top_language();
  language* c_lang = make_language("c", "/*", "*/", ".*\\.c", "", 0, 0);
  EXPECT_EQ(&language_for_file_name("a.c"), c_lang);
  EXPECT_EQ(&language_for_file_name("a.h"), top);
  EXPECT_EQ(&language_for_file_name(""), top);
}

TEST_F(buffers, buffer_create_with_read_too) {
  top_language();
  write_file("caf\xC3\xA9 [1].top", "one\ntwo\n"); // blanks, accents, brackets: ordinary
  set_string(0, "caf\xC3\xA9 [1].top");
  set_number(1, 1);
  set_number(2, 1);
  EXPECT_EQ(run(buffer_create), 0);
  EXPECT_EQ(list_texts(*current_buffer().top_fold), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(current_buffer().modified, 0);
  EXPECT_EQ(message(), "");

  // No file to read: the buffer stays, unselected and empty.
  buffer* before = ed().text.current_buffer;
  for (std::string name : {"", "."}) {
    set_string(0, name);
    EXPECT_EQ(run(buffer_create), 22) << name;
    buffer* made = find_buffer_by_name(name);
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(made->top_fold->node_count, 1);
    EXPECT_EQ(ed().text.current_buffer, before);
  }

  // A name nothing has yet is a new file: empty, selected, said so.
  set_string(0, "new file.top");
  EXPECT_EQ(run(buffer_create), 0);
  EXPECT_EQ(current_buffer().file_name, "new file.top");
  EXPECT_EQ(current_buffer().top_fold->node_count, 1);
  EXPECT_EQ(current_buffer().modified, 0);
  EXPECT_EQ(message(), "new file");
}

TEST_F(buffers, buffer_delete_and_select) {
  top_language();
  buffer* current = selected("a");
  buffer* other = make_buffer("b", -1, find_language("top"));
  argument(0).buffer = current;
  EXPECT_EQ(run(buffer_delete), 25);
  EXPECT_EQ(ed().text.buffer_count, 2);
  argument(0).buffer = other;
  // Selecting or leaving a modified buffer raises no question. The buffer deleted afterwards is
  // "a", which is unmodified and no longer current.
  other->modified = true;
  EXPECT_EQ(run(buffer_select), 0);
  EXPECT_EQ(&current_buffer(), other);
  argument(0).buffer = current;
  EXPECT_EQ(run(buffer_delete), 0);
  EXPECT_EQ(find_buffer_by_name("a"), nullptr);
  EXPECT_EQ(ed().text.buffer_count, 1);
}

TEST_F(buffers, buffer_rename) {
  top_language();
  buffer* b = selected("old.c");
  argument(0).buffer = b;
  // The directory must exist beforehand, since a rename checks that the new name can be written.
  fs::create_directory("New");
  // The rows run in order on one buffer, so a refused name is expected to leave the name stored by
  // the row before. A rename that succeeds marks the buffer modified, even when the name is the
  // same; a refused one leaves the flag alone.
  const struct {
    std::string name;
    int error;
    std::string stored;
    bool guards_kept; // the buffer still may not go back over its own file as it stands
  } cases[] = {
      {"New\\Name.c", 0, "New/Name.c", false},
      {std::string(max_file_name_length + 1, 'a'), 15, "New/Name.c", true},
      {"New/Name.c", 0, "New/Name.c", true}, // the same file again
      {"no/such/directory.c", 19, "New/Name.c", true}, // cannot be written: the name stays
      {"New", 19, "New/Name.c", true},                 // a directory
      {"", 0, "", false},
  };
  for (const auto& c : cases) {
    b->modified = false;
    // Set anew for each row, because a change to a different file clears it.
    b->read_incomplete = true;
    set_string(1, c.name);
    EXPECT_EQ(run(buffer_rename), c.error) << c.name;
    EXPECT_EQ(b->file_name, c.stored) << c.name;
    EXPECT_EQ(b->modified, c.error ? 0 : 1) << c.name;
    EXPECT_EQ(b->read_incomplete, c.guards_kept) << c.name;
  }
  EXPECT_TRUE(fs::is_empty("New")) << "the probe leaves nothing";
}

// Taking the name of another existing file asks first: yes takes it (and
// its first save then asks nothing more), no and Esc keep the old name.
TEST_F(buffers, buffer_rename_over_an_existing_file_asks) {
  top_language();
  buffer* b = selected("mine.c");
  append_node(*b->top_fold, make_text_node("mine"));
  argument(0).buffer = b;
  write_file("other.c", "other\n");
  set_string(1, "other.c");
  // Keys are queued before the handler runs, as the prompt reads them from the screen during the
  // call.
  type_text(*screen, "n");
  push_keys(*screen, {"Enter"});
  EXPECT_EQ(run(buffer_rename), 2);
  push_keys(*screen, {"Esc"});
  EXPECT_EQ(run(buffer_rename), 2);
  EXPECT_EQ(b->file_name, "mine.c");
  EXPECT_TRUE(screen->was_asked("other.c exists, overwrite: "));
  type_text(*screen, "y");
  push_keys(*screen, {"Enter"});
  EXPECT_EQ(run(buffer_rename), 0);
  EXPECT_EQ(b->file_name, "other.c");
  set_number(1, 0);
  EXPECT_EQ(run(buffer_write), 0);
  EXPECT_EQ(read_file("other.c"), "mine\n");
  // No keys left means that each answer was used by a question, and that the save after the rename
  // consumed none.
  EXPECT_FALSE(screen->keys_left());
}

// A modified buffer with a file is offered for writing before it goes: yes
// writes it, no drops the changes, Esc keeps the buffer.
TEST_F(buffers, buffer_delete_asks_about_a_modified_buffer) {
  top_language();
  // Keeps a different buffer current throughout, since deleting the current one would fail before
  // any question.
  selected("current.top");
  const struct {
    const char* answer;
    int error;
    bool deleted;
    std::string on_disk;
  } cases[] = {
      {"y", 0, true, "changed\n"},
      {"n", 0, true, "old\n"},
      {"", 2, false, "old\n"},
  };
  for (const auto& c : cases) {
    write_file("other.top", "old\n");
    // make_buffer doesn't read the file, so the buffer holds just "changed" and the disk just
    // "old", and the file's bytes show which way the answer went.
    buffer* other = make_buffer("other.top", -1, find_language("top"));
    append_node(*other->top_fold, make_text_node("changed"));
    other->modified = true;
    argument(0).buffer = other;
    if (*c.answer) type_text(*screen, c.answer);
    push_keys(*screen, {*c.answer ? "Enter" : "Esc"});
    EXPECT_EQ(run(buffer_delete), c.error) << c.answer;
    // Looked up by name because other dangles once the deletion has gone through.
    EXPECT_EQ(find_buffer_by_name("other.top") == nullptr, c.deleted) << c.answer;
    EXPECT_EQ(read_file("other.top"), c.on_disk) << c.answer;
    if (!c.deleted) {
      // Removes the buffer that Esc kept. delete_buffer itself asks nothing; the question belongs
      // to the handler.
      ASSERT_TRUE(delete_buffer(other));
    }
  }
  buffer* unnamed = make_buffer("", -1, find_language("top"));
  unnamed->modified = true;
  argument(0).buffer = unnamed;
  EXPECT_EQ(run(buffer_delete), 0); // nothing to write it to: no question
  EXPECT_FALSE(screen->keys_left());
}

TEST_F(buffers, buffer_read_replaces_the_contents) {
  top_language();
  buffer* b = selected("f.top");
  append_node(*b->top_fold, make_text_node("unsaved"));
  b->modified = true;
  argument(0).buffer = b;
  type_text(*screen, "y");
  push_keys(*screen, {"Enter"});
  // The answer was yes, but there is no file yet. The failed read leaves the buffer modified,
  // which is why the next read has to ask again.
  EXPECT_EQ(run(buffer_read), 22);
  EXPECT_EQ(b->modified, 1);

  write_file("f.top", "from file\n");
  type_text(*screen, "y");
  push_keys(*screen, {"Enter"});
  EXPECT_EQ(run(buffer_read), 0);
  EXPECT_TRUE(screen->was_asked("f.top not written, read again: "));
  EXPECT_EQ(list_texts(*b->top_fold), std::vector<std::string>{"from file"});
  EXPECT_EQ(b->modified, 0);
  EXPECT_EQ(b->line, 0);
  EXPECT_EQ(run(buffer_read), 0) << "not modified: no question";
  EXPECT_FALSE(screen->keys_left());
}

// No and Esc keep the changes; a read that fails part way keeps them too.
TEST_F(buffers, buffer_read_keeps_a_modified_buffer_unless_told) {
  top_language();
  buffer* b = selected("f.top");
  append_node(*b->top_fold, make_text_node("unsaved"));
  b->modified = true;
  argument(0).buffer = b;
  write_file("f.top", "from file\n");
  type_text(*screen, "n");
  push_keys(*screen, {"Enter"});
  // Answering no is a normal return with 0, whereas Esc ends the command with error 2. Both leave
  // the text alone.
  EXPECT_EQ(run(buffer_read), 0);
  push_keys(*screen, {"Esc"});
  EXPECT_EQ(run(buffer_read), 2);
  write_file("f.top", "kept\n/*...Sno end:0:*/\n");
  // With this comment start, the second line of the file opens a fold that never closes. The read
  // therefore fails after "kept" has already been read, and the check below shows that not even
  // that line reaches the buffer.
  b->lang->comment_start = "/*...";
  type_text(*screen, "y");
  push_keys(*screen, {"Enter"});
  EXPECT_EQ(run(buffer_read), -1); // "fold structure of file corrupt at line 2"
  EXPECT_EQ(list_texts(*b->top_fold), std::vector<std::string>{"unsaved"});
  EXPECT_EQ(b->modified, 1);
}

// A save over a file that another program changed, replaced or deleted since
// it was read or written asks first; the buffer's own saves ask nothing.
TEST_F(buffers, buffer_write_over_a_file_changed_on_disk_asks) {
  top_language();
  write_file("c.top", "as read\n");
  buffer* b = selected("c.top");
  // Reading through read_buffer_file, not just making the buffer, gives it a state of the file to
  // compare with at the next save.
  ASSERT_TRUE(read_buffer_file(*b, "c.top"));
  append_node(*b->top_fold, make_text_node("mine"));
  argument(0).buffer = b;
  set_number(1, 0);
  b->modified = true;
  EXPECT_EQ(run(buffer_write), 0) << "unchanged on disk";
  b->modified = true;
  EXPECT_EQ(run(buffer_write), 0) << "as the buffer wrote it";
  EXPECT_TRUE(screen->messages_at_keys.empty());

  const struct {
    const char* change;
    std::function<void()> make;
  } changes[] = {
      {"same size, new time", [] {
         // Has the same 13 bytes in length as the buffer's own "as read\nmine\n", so the size
         // gives nothing away.
         write_file("c.top", "as read\nMINE\n");
         // The first entry leaves the access time alone, the second sets the modification time to
         // a fixed value, so the difference doesn't hang on how quickly the test runs or how fine
         // the file system's clock is.
         const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
         utimensat(AT_FDCWD, "c.top", later, 0);
       }},
      {"another file", [] {
         // Writes exactly the bytes the buffer last saved and moves them over its file, so
         // comparing contents would find no change.
         write_file("other.top", "as read\nmine\n");
         fs::rename("other.top", "c.top");
       }},
      {"longer", [] { write_file("c.top", "theirs, a longer text\n"); }},
      {"deleted", [] { fs::remove("c.top"); }},
  };
  for (const auto& c : changes) {
    c.make();
    const std::string before = fs::exists("c.top") ? read_file("c.top") : "";
    b->modified = true;
    type_text(*screen, "n");
    push_keys(*screen, {"Enter"});
    EXPECT_EQ(run(buffer_write), 2) << c.change;
    EXPECT_EQ(fs::exists("c.top") ? read_file("c.top") : "", before) << c.change;
    EXPECT_EQ(b->modified, 1) << c.change;
    type_text(*screen, "y");
    push_keys(*screen, {"Enter"});
    // Saying yes also restores the starting point for the next change: the disk again holds what
    // the buffer wrote.
    EXPECT_EQ(run(buffer_write), 0) << c.change;
    EXPECT_EQ(read_file("c.top"), "as read\nmine\n") << c.change;
    EXPECT_TRUE(screen->messages_at_keys.back().starts_with("c.top changed on disk, write: "));
  }
  EXPECT_FALSE(screen->keys_left());
}

TEST_F(buffers, buffer_write_with_and_without_append) {
  top_language();
  buffer* b = selected("w.top");
  append_node(*b->top_fold, make_text_node("new line"));
  argument(0).buffer = b;

  write_file("w.top", "old\n");
  b->modified = true;
  // Slot 1 chooses between the two modes. With 1 the buffer's lines go after what the file holds
  // and no backup is made; with 0 they replace it, and the previous contents move to the ".bak"
  // file.
  set_number(1, 1);
  EXPECT_EQ(run(buffer_write), 0);
  EXPECT_EQ(read_file("w.top"), "old\nnew line\n");
  EXPECT_FALSE(fs::exists("w.top.bak"));
  EXPECT_EQ(b->modified, 0);

  b->modified = true;
  set_number(1, 0);
  EXPECT_EQ(run(buffer_write), 0);
  EXPECT_EQ(read_file("w.top"), "new line\n");
  EXPECT_EQ(read_file("w.top.bak"), "old\nnew line\n");
  EXPECT_EQ(b->modified, 0);

  fs::create_directory("dir.top");
  b->file_name = "dir.top/";
  // What was recorded here belongs to w.top, so it is dropped along with the old name.
  b->disk_file = {};
  b->modified = true;
  EXPECT_EQ(run(buffer_write), 19);
  // A failed write must leave the flag set, or the unsaved text would pass for saved.
  EXPECT_EQ(b->modified, 1);
}

TEST_F(buffers, buffer_write_asks_a_name_for_a_buffer_without_one) {
  top_language();
  buffer* b = selected("");
  append_node(*b->top_fold, make_text_node("kept"));
  argument(0).buffer = b;
  set_number(1, 0);
  b->modified = true;
  screen->push_text("named file.top");
  // Key 13 is Enter and confirms the name typed above. The name then stays with the buffer.
  screen->push_key(13);
  EXPECT_EQ(run(buffer_write), 0);
  EXPECT_EQ(b->file_name, "named file.top");
  EXPECT_EQ(read_file("named file.top"), "kept\n");
  EXPECT_EQ(b->modified, 0);

  b->file_name.clear();
  b->modified = true;
  screen->push_key(27); // Esc: nothing is written, nothing named
  EXPECT_EQ(run(buffer_write), 2);
  EXPECT_EQ(b->file_name, "");
  EXPECT_EQ(b->modified, 1);
}

TEST_F(buffers, language_commands) {
  top_language();
  buffer* current = selected("a");
  buffer* other = make_buffer("b", -1, find_language("top"));
  // Slots for language_create, in order: name, comment start, comment end, file name pattern,
  // autoindent, tab size, word separators.
  set_string(0, "pascal");
  set_string(1, "(*");
  set_string(2, "*)");
  set_string(3, ".*\\.pas");
  set_number(4, 1);
  set_number(5, 4);
  set_string(6, ";,");
  EXPECT_EQ(run(language_create), 0);
  language* p = find_language("pascal");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->comment_start, "(*");
  EXPECT_EQ(p->comment_end, "*)");
  EXPECT_EQ(p->match, ".*\\.pas");
  EXPECT_EQ(p->autoindent, 1);
  EXPECT_EQ(p->tab_size, 4);
  EXPECT_EQ(p->word_separators, ";,");

  // A tab size of 256 is refused with error 8, and the count stays at 2, "top" and "pascal".
  set_number(5, 256);
  EXPECT_EQ(run(language_create), 8);
  EXPECT_EQ(ed().text.language_count, 2);

  argument(0).language = p;
  // Selecting a language assigns it to the current buffer, which is why deleting it right
  // afterwards is refused.
  EXPECT_EQ(run(language_select), 0);
  EXPECT_EQ(&current_language(), p);
  EXPECT_EQ(run(language_delete), 24);
  current->lang = find_language("top");
  other->lang = p; // in use by a buffer that is not current
  EXPECT_TRUE(language_in_use(*p));
  EXPECT_EQ(run(language_delete), 24);
  other->lang = find_language("top");

  // Renaming takes the new name from slot 1, overwriting the comment start put there earlier. The
  // language object stays the same, so p remains valid until the deletion below.
  set_string(1, "renamed");
  EXPECT_EQ(run(language_rename), 0);
  EXPECT_EQ(find_language("renamed"), p);
  EXPECT_EQ(run(language_delete), 0);
  EXPECT_EQ(find_language("renamed"), nullptr);
  EXPECT_EQ(ed().text.language_count, 1);

  // Slot 5 still holds the 256 refused above, and would make the last language_create fail again.
  set_number(5, 0);
  while (ed().text.language_count < 25) ASSERT_TRUE(make_language("x", "", "", "", "", 0, 0));
  EXPECT_EQ(run(language_create), 0);
  EXPECT_EQ(ed().text.language_count, 26u);
}

} // namespace
