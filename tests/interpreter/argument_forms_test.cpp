// The written forms of every argument type and their errors, one table.
#include <gtest/gtest.h>

#include <string>

#include "interpreter/arguments.h"
#include "command_fixture.h"

namespace {

// Adds a second language and a buffer that uses it to the editor of command_test, so that a lookup
// has something to tell apart. The current buffer stays main_buffer until a test changes it.
class argument_forms : public command_test {
protected:
  void SetUp() override {
    // Has to come first: it sets up the editor that the next two lines add to.
    command_test::SetUp();
    other_language = make_language("c", "/*", "*/", "", "", 0, 0);
    // The quotes in the name make a written form of it need backslashes.
    named_buffer = make_buffer("/tmp/a \"q\".c", -1, other_language);
  }

  // Reads argument 0 of the given type from text; the error code or 0.
  uint16_t read(argument_type type, const std::string& text) {
    ed().command.action_text = text;
    // Every read starts again from 0, so the position afterwards is the number of characters
    // taken.
    ed().command.scan_position = 0;
    argument_descriptor descriptor{type, "prompt: "};
    try {
      read_argument(0, descriptor);
    } catch (const editor_exception& error) {
      // Errors arrive as exceptions; turning them into codes lets a row compare them like any
      // other value.
      return error.code();
    }
    return 0;
  }

  language* other_language = nullptr;
  buffer* named_buffer = nullptr;
};

// One row of the table below. When error is not 0, value and after are not looked at.
struct form {
  argument_type type;
  std::string text;
  uint16_t error;    // 0: accepted
  uint64_t value;    // number, yes_no, fold_entry_mode, character
  std::size_t after; // scan position after an accepted argument
};

using T = argument_type;

// Digits are taken up to the first other character, so "12x" gives 12 and stops at 2, but a word
// must match whole, so "yesno" is refused. For a character, 321 is 256 + 65, which leaves 65, 'A'.
const form forms[] = {
    {T::number, "0012", 0, 12, 4},
    {T::number, "70000", 0, 70000, 5},
    {T::number, "99999999999999999999", 0, UINT64_MAX, 20}, // stays at the largest value
    {T::number, "12x", 0, 12, 2}, // x is left for the next command name
    {T::number, "-1", 8, 0, 0},
    {T::number, "x", 8, 0, 0},
    {T::number, "\"1\"", 8, 0, 0},
    {T::character, "65", 0, 'A', 2},
    {T::character, "'A'", 0, 'A', 3},
    {T::character, "321", 0, 'A', 3}, // the low 8 bits
    {T::character, "'''", 0, '\'', 3},
    {T::character, "' '", 0, ' ', 3},
    {T::character, "A", 10, 0, 0},
    {T::character, "'", 10, 0, 0},  // a quote and the end
    {T::character, "'A", 10, 0, 0}, // no closing quote
    {T::character, "'AB'", 10, 0, 0},
    {T::yes_no, "yes", 0, 1, 3},
    {T::yes_no, "no next", 0, 0, 2},
    {T::yes_no, "Yes", 11, 0, 0},
    {T::yes_no, "yesno", 11, 0, 0},
    {T::yes_no, "y", 11, 0, 0},
    {T::fold_entry_mode, "never", 0, 0, 5},
    {T::fold_entry_mode, "if_open", 0, 1, 7},
    {T::fold_entry_mode, "always", 0, 2, 6},
    {T::fold_entry_mode, "ifopen", 12, 0, 0},
    {T::fold_entry_mode, "1", 12, 0, 0},
    {T::string, "abc", 9, 0, 0},
    {T::string, "\"abc", 9, 0, 0},
    {T::string, "\"abc\\", 9, 0, 0},
    {T::buffer, "\"nothing\"", 13, 0, 0},
    {T::buffer, "nothing", 9, 0, 0},
    {T::buffer, "\"unended", 9, 0, 0},
    {T::language, "\"pascal\"", 14, 0, 0},
    {T::language, "top", 9, 0, 0},
    {T::language, "\"Top\"", 14, 0, 0}, // names compare exactly
};

TEST_F(argument_forms, every_written_form_converts_or_raises_its_error) {
  for (const form& f : forms) {
    SCOPED_TRACE(f.text);
    // Emptied so that a value left by an earlier row cannot make this one pass.
    argument(0) = argument_value{};
    ASSERT_EQ(read(f.type, f.text), f.error);
    if (f.error) continue;
    EXPECT_EQ(ed().command.scan_position, f.after);
    const argument_value& slot = argument(0);
    // A character has a field of its own; the other accepted types in the table share number.
    if (f.type == T::character)
      EXPECT_EQ(slot.character, f.value);
    else
      EXPECT_EQ(slot.number, f.value);
  }
}

TEST_F(argument_forms, a_string_is_unescaped_into_the_area_of_its_position) {
  ed().command.action_text = R"("a\"b\\c" rest)";
  ed().command.scan_position = 0;
  read_argument(3, {T::string, "p: "});
  EXPECT_EQ(argument(3).text(), "a\"b\\c");
  // The slot points into the area and holds no copy, so the text lasts only as long as the area is
  // left alone.
  EXPECT_EQ(argument(3).string, ed().command.string_areas[3].data());
  // The written form has nine characters, with both quotes and both backslashes; the text has
  // five.
  EXPECT_EQ(ed().command.scan_position, 9u);
}

TEST_F(argument_forms, a_string_of_any_length_is_taken_whole) {
  for (std::size_t length : {240u, 241u, 5000u}) {
    EXPECT_EQ(read(T::string, "\"" + std::string(length, 'x') + "\""), 0);
    // The text comes back whole at each length, without the two quotes.
    EXPECT_EQ(argument(0).text(), std::string(length, 'x'));
  }
}

TEST_F(argument_forms, a_dot_stands_for_the_current_buffer_and_its_language) {
  struct row {
    buffer* current;
    language* expected_language;
  };
  for (row r : {row{main_buffer, top}, row{named_buffer, other_language}}) {
    // The dot is resolved when it is read, so the same text gives another buffer and language
    // after this line.
    ed().text.current_buffer = r.current;
    ASSERT_EQ(read(T::buffer, "."), 0);
    EXPECT_EQ(argument(0).buffer, r.current);
    ASSERT_EQ(read(T::language, ".x"), 0);
    EXPECT_EQ(argument(0).language, r.expected_language);
    // The dot takes one character and needs no blank after it; the x is left for whatever reads
    // next.
    EXPECT_EQ(ed().command.scan_position, 1u);
  }
}

TEST_F(argument_forms, quoted_names_find_buffers_and_languages) {
  // The backslashes are removed before the names are compared.
  ASSERT_EQ(read(T::buffer, R"("/tmp/a \"q\".c")"), 0);
  EXPECT_EQ(argument(0).buffer, named_buffer);
  // main_buffer was made with an empty name, so an empty string finds it.
  ASSERT_EQ(read(T::buffer, R"("")"), 0);
  EXPECT_EQ(argument(0).buffer, main_buffer);
  ASSERT_EQ(read(T::language, R"("c")"), 0);
  EXPECT_EQ(argument(0).language, other_language);
}

} // namespace
