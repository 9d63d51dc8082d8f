// The bytes an xterm-compatible terminal sends, decoded to PC key codes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "terminal/key_decoder.h"
#include "base/key_codes.h"
#include "entry/editor_state.h"

namespace {

// Checks how a terminal's byte stream becomes key codes. Bytes pushed into a decoder come out as
// one code for each key, with 0 for a key that has no code, and key_text for a typed character
// beyond ASCII when the editor works in UTF-8. Several tests share a helper that drains a new
// decoder; those that ask for a key's text, or whether it was pasted, keep their own decoder and
// ask after each key. The last test hands a ready key structure to the conversion alone.
struct key_case {
  const char* what;
  std::string bytes;
  key_code expected; // 0: the key has no code and is dropped
};

// Drains a new decoder, so no bytes or paste state carry over from another call. An empty optional
// ends the loop, a code of 0 does not: a key without a code still takes its place in the result.
std::vector<key_code> decode(const std::string& bytes, bool utf8 = true) {
  key_decoder decoder("xterm", utf8);
  EXPECT_TRUE(decoder.ready());
  decoder.push_bytes(bytes);
  std::vector<key_code> keys;
  while (auto key = decoder.next_pushed_key()) keys.push_back(*key);
  return keys;
}

// clang-format off
const key_case xterm_keys[] = {
    {"F1", "\x1bOP", 0x3B00},
    {"F4", "\x1bOS", 0x3E00},
    {"F5", "\x1b[15~", 0x3F00},
    {"F10", "\x1b[21~", 0x4400},
    {"F11", "\x1b[23~", 0x8500},
    {"F12", "\x1b[24~", 0x8600},
    {"Shift-F1", "\x1b[1;2P", 0x5400},
    {"Shift-F5", "\x1b[15;2~", 0x5800},
    {"Shift-F10", "\x1b[21;2~", 0x5D00},
    {"Shift-F11", "\x1b[23;2~", 0x8700},
    {"Shift-F12", "\x1b[24;2~", 0x8800},
    {"Ctrl-F1", "\x1b[1;5P", 0x5E00},
    {"Ctrl-F4", "\x1b[1;5S", 0x6100},
    {"Ctrl-F10", "\x1b[21;5~", 0x6700},
    {"Ctrl-F11", "\x1b[23;5~", 0x8900},
    {"Ctrl-F12", "\x1b[24;5~", 0x8A00},
    {"Alt-F1", "\x1b[1;3P", 0x6800},
    {"Alt-F6", "\x1b[17;3~", 0x6D00},
    {"Alt-F10", "\x1b[21;3~", 0x7100},
    {"Alt-F11", "\x1b[23;3~", 0x8B00},
    {"Alt-F12", "\x1b[24;3~", 0x8C00},
    {"Alt-F1 sent as Esc prefix", "\x1b\x1bOP", 0x6800},
    {"Ctrl-Alt-F1 counts as Alt", "\x1b[1;7P", 0x6800},
    {"Up (application keypad)", "\x1bOA", 0x4800},
    {"Up (normal keypad)", "\x1b[A", 0x4800},
    {"Down", "\x1bOB", 0x5000},
    {"Right", "\x1bOC", 0x4D00},
    {"Left", "\x1bOD", 0x4B00},
    {"Shift-Up is Up", "\x1b[1;2A", 0x4800},
    {"Ctrl-Up", "\x1b[1;5A", 0x8D00},
    {"Ctrl-Down", "\x1b[1;5B", 0x9100},
    {"Ctrl-Right", "\x1b[1;5C", 0x7400},
    {"Ctrl-Left", "\x1b[1;5D", 0x7300},
    {"PgUp", "\x1b[5~", 0x4900},
    {"PgDn", "\x1b[6~", 0x5100},
    {"Ctrl-PgUp", "\x1b[5;5~", 0x8400},
    {"Ctrl-PgDn", "\x1b[6;5~", 0x7600},
    {"Home", "\x1bOH", 0x4700},
    {"Home (CSI)", "\x1b[H", 0x4700},
    {"End", "\x1bOF", 0x4F00},
    {"Home (VT220)", "\x1b[1~", 0x4700},
    {"End (VT220)", "\x1b[4~", 0x4F00},
    {"Ctrl-Home", "\x1b[1;5H", 0x7700},
    {"Ctrl-End", "\x1b[1;5F", 0x7500},
    {"Ins", "\x1b[2~", 0x5200},
    {"Del", "\x1b[3~", 0x5300},
    {"Shift-Tab", "\x1b[Z", 0x0F00},
    {"Tab", "\t", 9},
    {"Alt-Tab", "\x1b\t", 0xA500},
    {"Ctrl-Tab (modifyOtherKeys)", "\x1b[27;5;9~", 0x9400},
    {"Alt-a", "\x1b" "a", 0x1E00},
    {"Alt-A", "\x1b" "A", 0x1E00},
    {"Alt-m", "\x1bm", 0x3200},
    {"Alt-z", "\x1bz", 0x2C00},
    {"Alt-0", "\x1b" "0", 0x8100},
    {"Alt-1", "\x1b" "1", 0x7800},
    {"Alt-9", "\x1b" "9", 0x8000},
    {"Alt--", "\x1b-", 0x8200},
    {"Alt-=", "\x1b=", 0x8300},
    {"Backspace as DEL", "\x7f", 8},
    {"Backspace as ^H", "\x08", 8},
    {"Enter", "\r", 13},
    {"Esc alone", "\x1b", 27},
    {"Ctrl-A", "\x01", 1},
    {"Ctrl-C is a key", "\x03", 3},
    {"Ctrl-J", "\n", 10},
    {"Ctrl-S (no flow control)", "\x13", 19},
    {"Ctrl-Z", "\x1a", 26},
    {"Ctrl-\\", "\x1c", 0x1C},
    {"Ctrl-_", "\x1f", 0x1F},
    {"space", " ", ' '},
    {"letter", "q", 'q'},
    {"e acute", "\xc3\xa9", 0x82},
    {"alpha", "\xce\xb1", 0xE0},
    {"full block", "\xe2\x96\x88", 0xDB},
    {"no-break space", "\xc2\xa0", 0xFF},
    {"euro sign has no code", "\xe2\x82\xac", 0},
    {"smiling face is no Ctrl-A", "\xe2\x98\xba", 0},
    {"Ctrl-Alt-A has no code", "\x1b\x01", 0},
};
// clang-format on

TEST(key_decoding, xterm_sequences_give_pc_key_codes) {
  for (const key_case& c : xterm_keys) {
    std::vector<key_code> keys = decode(c.bytes);
    // One sequence must give exactly one key: an arrow sequence split into Esc and letters would
    // give several, and looking at the first alone would hide the rest.
    ASSERT_EQ(keys.size(), 1u) << c.what;
    EXPECT_EQ(keys[0], c.expected) << c.what << ": got 0x" << std::hex << keys[0];
  }
}

TEST(key_decoding, in_utf8_text_a_typed_character_is_its_bytes) {
  // The decoder's own UTF-8 flag is on in the table test as well, where the bytes C3 A9 give 0x82;
  // it is this editor setting that turns them into key_text.
  ed().base.utf8_mode = true;
  key_decoder decoder("xterm", true);
  const struct {
    std::string bytes;
    key_code expected;
  } cases[] = {
      {"q", 'q'},
      {"\xc3\xa9", key_text},
      {"\xe2\x82\xac", key_text}, // no code page 437 code, still text
      {"\xf0\x9f\x98\x80", key_text},
      {"\x1b\xc3\xa9", 0}, // Alt with a character beyond ASCII has no code
  };
  // One decoder takes all the cases in turn, with one key read for each, so a byte left over from
  // one would spoil the next.
  for (const auto& c : cases) {
    decoder.push_bytes(c.bytes);
    std::optional<key_code> key = decoder.next_pushed_key();
    ASSERT_TRUE(key.has_value()) << c.bytes;
    EXPECT_EQ(*key, c.expected) << c.bytes;
    if (c.expected == key_text) {
      EXPECT_EQ(decoder.typed_text(), c.bytes);
    }
  }
  ed().base.utf8_mode = false;
}

TEST(key_decoding, ctrl_letters_give_1_to_26) {
  for (int letter = 1; letter <= 26; ++letter) {
    std::vector<key_code> keys = decode(std::string(1, char(letter)));
    ASSERT_EQ(keys.size(), 1u);
    // ^H, ^I and ^M are Backspace, Tab and Enter, which have the same codes.
    EXPECT_EQ(keys[0], letter) << "Ctrl-" << char('@' + letter);
  }
}

TEST(key_decoding, alt_letters_follow_the_scan_codes) {
  // The scan code sits in the high byte and the low byte is 0. The codes follow the keyboard's
  // rows and not the alphabet: q, w, e and r are 0x10 to 0x13.
  const key_code expected[26] = {0x1E00, 0x3000, 0x2E00, 0x2000, 0x1200, 0x2100, 0x2200,
                                 0x2300, 0x1700, 0x2400, 0x2500, 0x2600, 0x3200, 0x3100,
                                 0x1800, 0x1900, 0x1000, 0x1300, 0x1F00, 0x1400, 0x1600,
                                 0x2F00, 0x1100, 0x2D00, 0x1500, 0x2C00};
  for (int i = 0; i < 26; ++i) {
    std::vector<key_code> keys = decode(std::string("\x1b") + char('a' + i));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], expected[i]) << "Alt-" << char('a' + i);
  }
}

TEST(key_decoding, keys_in_a_row_stay_apart) {
  EXPECT_EQ(decode("ab\x1bOP\x1b[1;5Ac"), (std::vector<key_code>{'a', 'b', 0x3B00, 0x8D00, 'c'}));
}

// Bracketed paste: the brackets are no keys, and the keys between them are
// told apart from typed ones.
TEST(key_decoding, pasted_text_arrives_as_keys_marked_as_pasted) {
  key_decoder decoder("xterm", true);
  decoder.push_bytes("a\x1b[200~b\r\x1b[201~c");
  // Each key is stored with the answer of pasting() at that moment, since the answer changes as
  // the brackets are passed: of the four keys, only b and Enter lie between them.
  std::vector<std::pair<key_code, bool>> keys;
  while (auto key = decoder.next_pushed_key()) keys.emplace_back(*key, decoder.pasting());
  EXPECT_EQ(keys, (std::vector<std::pair<key_code, bool>>{
                      {'a', false}, {'b', true}, {13, true}, {'c', false}}));
}

TEST(key_decoding, a_terminal_that_is_not_utf8_sends_bytes) {
  // The literal is split because a hex escape takes in all the hex digits that follow: the a would
  // become part of the escape.
  EXPECT_EQ(decode("x\x1b"
                   "a",
                   false),
            (std::vector<key_code>{'x', 0x1E00}));
}

TEST(key_decoding, function_keys_numbered_past_twelve_are_folded_back) {
  struct numbered {
    int number;
    key_code expected;
  };
  // Groups of twelve follow the plain keys: 13 to 24 stand for F1 to F12 with Shift, 25 to 36 with
  // Ctrl, 49 to 60 with Alt. 37 gives Ctrl-F1 and 61 gives Alt-F1 once more, and 73 is past the
  // last group, so it has no code.
  const numbered cases[] = {
      {13, 0x5400}, {24, 0x8800}, {25, 0x5E00}, {36, 0x8A00}, {37, 0x5E00},
      {49, 0x6800}, {60, 0x8C00}, {61, 0x6800}, {73, 0},
  };
  for (const numbered& c : cases) {
    // Zeroed, the key carries no modifiers, so the number alone decides the code.
    TermKeyKey key = {};
    key.type = TERMKEY_TYPE_FUNCTION;
    key.code.number = c.number;
    EXPECT_EQ(pc_key_code(key), c.expected) << "F" << c.number;
  }
}

} // namespace
