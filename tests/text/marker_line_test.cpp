// The name and indent fields of a fold's start line, as the reader decodes
// them: plain bytes, escapes, a NUL that ends the name, a missing indent.
#include "text/marker_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct decode_case {
  std::string after_letter; // what follows the start line's letter
  std::string name;
  uint64_t indent;
};

TEST(marker_line, start_line_fields_decode_to_a_name_and_an_indent) {
  using namespace std::string_literals;
  const decode_case cases[] = {
      {"checksum 12:4:*/", "checksum 12", 4},
      {"a\\58\\b:0:", "a:b", 0},              // an escaped colon stays in the name
      {"\\92\\x\\10\\:2:", "\\x\n", 2},        // escapes next to each other and plain bytes
      {"ab\\0\\cd:3:", "ab", 3},               // a decoded NUL ends the name
      {"ab\0cd:3:"s, "ab", 3},                 // so does a NUL byte as it stands
      {"no indent", "no indent", 0},           // the fields end with the line
      {":7:", "", 7},                          // an empty name
      {"big:99999999999999999999999:", "big", UINT64_MAX}, // an indent past the largest
  };
  for (const decode_case& c : cases) {
    marker_fields fields;
    fields.name = "left over";
    fields.indent = 1;
    decode_marker_fields(c.after_letter, fields);
    EXPECT_EQ(fields.name, c.name) << c.after_letter;
    EXPECT_EQ(fields.indent, c.indent) << c.after_letter;
  }
}

TEST(marker_line, every_name_built_into_a_start_line_decodes_back) {
  std::string all_bytes;
  for (int byte = 1; byte < 256; ++byte) all_bytes += char(byte);
  for (const std::string& name : {std::string("plain name"), std::string("a:b\\c"), all_bytes}) {
    std::string line;
    build_start_line(line, "/*...", 'S', name, 12, "*/");
    marker_fields fields;
    decode_marker_fields(std::string_view(line).substr(6), fields);
    EXPECT_EQ(fields.name, name);
    EXPECT_EQ(fields.indent, 12u);
  }
}

} // namespace
