#include "terminal/code_page_437.h"

#include <algorithm>
#include <utility>

#include "terminal/cell_grid.h"
#include "base/utf8.h"

// Written out by hand: the usual converters turn 0x00-0x1F and 0x7F into
// control codes, while the screen shows these glyphs for them.
// clang-format off
const std::array<char32_t, 256> code_page_437_glyphs = {
    /* 0x00 */ U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•',
    /* 0x08 */ U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    /* 0x10 */ U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨',
    /* 0x18 */ U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    /* 0x20 */ U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'',
    /* 0x28 */ U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    /* 0x30 */ U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7',
    /* 0x38 */ U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    /* 0x40 */ U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G',
    /* 0x48 */ U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    /* 0x50 */ U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W',
    /* 0x58 */ U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    /* 0x60 */ U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g',
    /* 0x68 */ U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    /* 0x70 */ U'p', U'q', U'r', U's', U't', U'u', U'v', U'w',
    /* 0x78 */ U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    /* 0x80 */ U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',
    /* 0x88 */ U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    /* 0x90 */ U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù',
    /* 0x98 */ U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    /* 0xA0 */ U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º',
    /* 0xA8 */ U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    /* 0xB0 */ U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖',
    /* 0xB8 */ U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    /* 0xC0 */ U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟',
    /* 0xC8 */ U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    /* 0xD0 */ U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫',
    /* 0xD8 */ U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    /* 0xE0 */ U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ',
    /* 0xE8 */ U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    /* 0xF0 */ U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    /* 0xF8 */ U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

namespace {

using code_pair = std::pair<char32_t, uint8_t>;

// Characters 0x7F to 0xFF sorted by their Unicode value, for lookup.
std::array<code_pair, 129> make_reverse_table() {
  std::array<code_pair, 129> table{};
  for (int byte = 0x7F; byte <= 0xFF; ++byte)
    table[byte - 0x7F] = {code_page_437_glyphs[byte], static_cast<uint8_t>(byte)};
  std::sort(table.begin(), table.end());
  return table;
}

} // namespace

uint8_t code_page_437_code(char32_t character) {
  if (character >= 0x20 && character < 0x7F) return static_cast<uint8_t>(character);
  static const std::array<code_pair, 129> reverse = make_reverse_table();
  auto found = std::lower_bound(reverse.begin(), reverse.end(), code_pair{character, 0});
  if (found != reverse.end() && found->first == character) return found->second;
  return 0;
}

void append_cell_glyph(std::string& out, char32_t cell_glyph, bool utf8) {
  if (cell_glyph == wide_right_half) return;
  if (!is_unicode_glyph(cell_glyph)) {
    append_glyph(out, static_cast<uint8_t>(cell_glyph), utf8);
  } else if (utf8 && is_cell_group_glyph(cell_glyph)) {
    for (const char32_t code : cell_group_codes(cell_glyph)) append_utf8(out, code);
  } else if (utf8) {
    append_utf8(out, glyph_code(cell_glyph));
  } else {
    out += '?';
  }
}

void append_glyph(std::string& out, uint8_t byte, bool utf8) {
  if (utf8) {
    append_utf8(out, code_page_437_glyphs[byte]);
  } else {
    out += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
  }
}
