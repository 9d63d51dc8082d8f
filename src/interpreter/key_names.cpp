/*
 * Maps key codes and key names to places in one fixed table. Both lookups return the table index,
 * which also picks the key's prefix flag, or -1. Codes are found by a scan of the table, names by
 * a binary search over row numbers sorted while compiling. Names that begin with the UTF-8 alpha
 * are first respelled with the single byte 0xE0. In the table that byte stands in a literal of its
 * own, because a hex escape would also swallow a following digit or letter A to F.
 */
#include "interpreter/key_names.h"

#include <algorithm>
#include <string>

// "\xE0" is the code page 437 alpha that names the Alt keys.
// clang-format off
constexpr std::array<key_name, key_name_count> key_name_table = {{
    {"^A", 0x0001}, // 0
    {"^B", 0x0002}, // 1
    {"^C", 0x0003}, // 2
    {"^D", 0x0004}, // 3
    {"^E", 0x0005}, // 4
    {"^F", 0x0006}, // 5
    {"^G", 0x0007}, // 6
    {"^H", 0x0008}, // 7
    {"^I", 0x0009}, // 8
    {"^J", 0x000A}, // 9
    {"^K", 0x000B}, // 10
    {"^L", 0x000C}, // 11
    {"^M", 0x000D}, // 12
    {"^N", 0x000E}, // 13
    {"^O", 0x000F}, // 14
    {"^P", 0x0010}, // 15
    {"^Q", 0x0011}, // 16
    {"^R", 0x0012}, // 17
    {"^S", 0x0013}, // 18
    {"^T", 0x0014}, // 19
    {"^U", 0x0015}, // 20
    {"^V", 0x0016}, // 21
    {"^W", 0x0017}, // 22
    {"^X", 0x0018}, // 23
    {"^Y", 0x0019}, // 24
    {"^Z", 0x001A}, // 25
    {"^\\", 0x001C}, // 26
    {"^]", 0x001D}, // 27
    {"^^", 0x001E}, // 28
    {"^_", 0x001F}, // 29
    {"F1", 0x3B00}, // 30
    {"F2", 0x3C00}, // 31
    {"F3", 0x3D00}, // 32
    {"F4", 0x3E00}, // 33
    {"F5", 0x3F00}, // 34
    {"F6", 0x4000}, // 35
    {"F7", 0x4100}, // 36
    {"F8", 0x4200}, // 37
    {"F9", 0x4300}, // 38
    {"F10", 0x4400}, // 39
    {"~F1", 0x5400}, // 40
    {"~F2", 0x5500}, // 41
    {"~F3", 0x5600}, // 42
    {"~F4", 0x5700}, // 43
    {"~F5", 0x5800}, // 44
    {"~F6", 0x5900}, // 45
    {"~F7", 0x5A00}, // 46
    {"~F8", 0x5B00}, // 47
    {"~F9", 0x5C00}, // 48
    {"~F10", 0x5D00}, // 49
    {"^F1", 0x5E00}, // 50
    {"^F2", 0x5F00}, // 51
    {"^F3", 0x6000}, // 52
    {"^F4", 0x6100}, // 53
    {"^F5", 0x6200}, // 54
    {"^F6", 0x6300}, // 55
    {"^F7", 0x6400}, // 56
    {"^F8", 0x6500}, // 57
    {"^F9", 0x6600}, // 58
    {"^F10", 0x6700}, // 59
    {"\xE0" "F1", 0x6800}, // 60
    {"\xE0" "F2", 0x6900}, // 61
    {"\xE0" "F3", 0x6A00}, // 62
    {"\xE0" "F4", 0x6B00}, // 63
    {"\xE0" "F5", 0x6C00}, // 64
    {"\xE0" "F6", 0x6D00}, // 65
    {"\xE0" "F7", 0x6E00}, // 66
    {"\xE0" "F8", 0x6F00}, // 67
    {"\xE0" "F9", 0x7000}, // 68
    {"\xE0" "F10", 0x7100}, // 69
    {"Left", 0x4B00}, // 70
    {"Right", 0x4D00}, // 71
    {"Up", 0x4800}, // 72
    {"Down", 0x5000}, // 73
    {"PgUp", 0x4900}, // 74
    {"PgDn", 0x5100}, // 75
    {"Home", 0x4700}, // 76
    {"End", 0x4F00}, // 77
    {"^Left", 0x7300}, // 78
    {"^Right", 0x7400}, // 79
    {"^PgUp", 0x8400}, // 80
    {"^PgDn", 0x7600}, // 81
    {"^Home", 0x7700}, // 82
    {"^End", 0x7500}, // 83
    {"Ins", 0x5200}, // 84
    {"Del", 0x5300}, // 85
    {"~Tab", 0x0F00}, // 86
    {"\xE0" "A", 0x1E00}, // 87
    {"\xE0" "B", 0x3000}, // 88
    {"\xE0" "C", 0x2E00}, // 89
    {"\xE0" "D", 0x2000}, // 90
    {"\xE0" "E", 0x1200}, // 91
    {"\xE0" "F", 0x2100}, // 92
    {"\xE0" "G", 0x2200}, // 93
    {"\xE0" "H", 0x2300}, // 94
    {"\xE0" "I", 0x1700}, // 95
    {"\xE0" "J", 0x2400}, // 96
    {"\xE0" "K", 0x2500}, // 97
    {"\xE0" "L", 0x2600}, // 98
    {"\xE0" "M", 0x3200}, // 99
    {"\xE0" "N", 0x3100}, // 100
    {"\xE0" "O", 0x1800}, // 101
    {"\xE0" "P", 0x1900}, // 102
    {"\xE0" "Q", 0x1000}, // 103
    {"\xE0" "R", 0x1300}, // 104
    {"\xE0" "S", 0x1F00}, // 105
    {"\xE0" "T", 0x1400}, // 106
    {"\xE0" "U", 0x1600}, // 107
    {"\xE0" "V", 0x2F00}, // 108
    {"\xE0" "W", 0x1100}, // 109
    {"\xE0" "X", 0x2D00}, // 110
    {"\xE0" "Y", 0x1500}, // 111
    {"\xE0" "Z", 0x2C00}, // 112
    {"\xE0" "0", 0x8100}, // 113
    {"\xE0" "1", 0x7800}, // 114
    {"\xE0" "2", 0x7900}, // 115
    {"\xE0" "3", 0x7A00}, // 116
    {"\xE0" "4", 0x7B00}, // 117
    {"\xE0" "5", 0x7C00}, // 118
    {"\xE0" "6", 0x7D00}, // 119
    {"\xE0" "7", 0x7E00}, // 120
    {"\xE0" "8", 0x7F00}, // 121
    {"\xE0" "9", 0x8000}, // 122
    {"\xE0" "-", 0x8200}, // 123
    {"\xE0" "=", 0x8300}, // 124
    {"F11", 0x8500}, // 125
    {"F12", 0x8600}, // 126
    {"~F11", 0x8700}, // 127
    {"~F12", 0x8800}, // 128
    {"^F11", 0x8900}, // 129
    {"^F12", 0x8A00}, // 130
    {"\xE0" "F11", 0x8B00}, // 131
    {"\xE0" "F12", 0x8C00}, // 132
    {"^Up", 0x8D00}, // 133
    {"^Down", 0x9100}, // 134
    {"^Tab", 0x9400}, // 135
    {"\xE0" "Tab", 0xA500}, // 136
}};
// clang-format on

namespace {
constexpr std::string_view alt_byte = "\xE0";
// No table name begins with these two bytes, so the respelling cannot hide an entry.
constexpr std::string_view alt_utf8 = "\xCE\xB1";

// The table's places in the order of their names, worked out when compiling:
// the start-up configuration looks up over a hundred names.
static_assert(key_name_count <= 256, "a place is a byte");
// Row 85, "Del", comes first and row 112, Alt with Z, last: string_view compares chars as unsigned
// bytes, so 0xE0 sorts after the ASCII characters even where char is signed.
constexpr std::array<uint8_t, key_name_count> places_by_name() {
  std::array<uint8_t, key_name_count> places{};
  for (int i = 0; i < key_name_count; ++i) places[size_t(i)] = uint8_t(i);
  // Sorts row numbers by the names behind them; the table keeps its own order, since the indexes
  // handed out are rows of it.
  std::sort(places.begin(), places.end(), [](uint8_t a, uint8_t b) {
    return key_name_table[a].name < key_name_table[b].name;
  });
  return places;
}
constexpr std::array<uint8_t, key_name_count> key_places_by_name = places_by_name();

// Knows only the 0xE0 spelling of Alt and matches case, so "pgup" does not find "PgUp".
int find_key_by_exact_name(std::string_view name) {
  const auto found = std::lower_bound(
      key_places_by_name.begin(), key_places_by_name.end(), name,
      [](uint8_t place, std::string_view wanted) { return key_name_table[place].name < wanted; });
  // found points at a row number, so *found is the table index itself. The end is tested first, as
  // it holds no row.
  return found != key_places_by_name.end() && key_name_table[*found].name == name ? *found : -1;
}
} // namespace

// Scans in table order: 0x4B00 gives 70, "Left". A code with no entry, such as that of the letter
// a, gives -1, and callers must test for it before using the index.
int find_key_by_code(uint16_t code) {
  for (int i = 0; i < key_name_count; ++i)
    if (key_name_table[i].code == code) return i;
  return -1;
}

int find_key_by_name(std::string_view name) {
  if (name.starts_with(alt_utf8)) {
    // The UTF-8 alpha followed by "F1" becomes 0xE0 and "F1", found at index 60. An alpha alone
    // becomes just 0xE0, which has no entry, so it gives -1.
    std::string spelled(alt_byte);
    spelled.append(name.substr(alt_utf8.size()));
    return find_key_by_exact_name(spelled);
  }
  return find_key_by_exact_name(name);
}
