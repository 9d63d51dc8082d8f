// The real terminal platform driving a pseudo-terminal in this process, its
// output read back by libvterm: glyphs, colours, scrolling, cursor and keys.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <csignal>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/fresh_editor.h"
#include "terminal/cell_grid.h"
#include "terminal/code_page_437.h"
#include "base/key_codes.h"
#include "terminal/terminal.h"

namespace {

class real_terminal_screen : public fresh_editor {
protected:
  void SetUp() override {
    fresh_editor::SetUp();
    setenv("TERM", "xterm", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
  }
  void TearDown() override {
    terminal_restore();
    fresh_editor::TearDown(); // closes nothing of ours: the descriptors stay ours
    if (vterm_) vterm_free(vterm_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  // Ends this editor and its terminal and starts a fresh one: for tests that
  // go through several terminals in turn.
  void start_again() {
    TearDown();
    SetUp();
    written_.clear();
    master_ = slave_ = -1;
    vterm_ = nullptr;
  }

  void open_terminal(uint16_t rows, uint16_t columns) {
    struct winsize size = {};
    size.ws_row = rows;
    size.ws_col = columns;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    vterm_ = vterm_new(rows, columns);
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    columns_ = columns;
    use_real_terminal_on(slave_, slave_);
  }

  // Feeds what the program wrote so far to the emulator.
  void pump() {
    char buffer[8192];
    ssize_t got;
    while ((got = read(master_, buffer, sizeof buffer)) > 0) {
      written_.append(buffer, size_t(got));
      vterm_input_write(vterm_, buffer, size_t(got));
    }
  }
  void show() {
    terminal_flush();
    pump();
  }

  std::string row(int r) {
    std::string text;
    for (int column = 0; column < columns_; ++column) {
      VTermScreenCell c = cell(r, column);
      uint32_t ch = c.chars[0] ? c.chars[0] : ' ';
      if (ch < 0x80) {
        text += char(ch);
      } else if (ch < 0x800) {
        text += char(0xC0 | (ch >> 6));
        text += char(0x80 | (ch & 0x3F));
      } else {
        text += char(0xE0 | (ch >> 12));
        text += char(0x80 | ((ch >> 6) & 0x3F));
        text += char(0x80 | (ch & 0x3F));
      }
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  VTermScreenCell cell(int r, int column) {
    VTermScreenCell c = {};
    vterm_screen_get_cell(screen_, VTermPos{r, column}, &c);
    return c;
  }
  VTermPos cursor() {
    VTermPos position = {};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position;
  }
  void type(const std::string& bytes) {
    ssize_t written = write(master_, bytes.data(), bytes.size());
    ASSERT_EQ(written, ssize_t(bytes.size()));
  }

  // Taken, the screen shows the editor's light grey on black in every cell, not
  // the terminal's own colours: with one clear where the terminal clears in the
  // colour in force (xterm's bce), by writing the cells where it does not
  // (screen). Says how many bytes the taking sent.
  size_t painted_in_editor_colours(const char* type) {
    setenv("TERM", type, 1);
    open_terminal(25, 80);
    EXPECT_TRUE(terminal_init(0x0AFF));
    show();
    for (int r = 0; r < 25; ++r)
      for (int column = 0; column < 80; ++column) {
        const VTermScreenCell shown = cell(r, column);
        EXPECT_TRUE(VTERM_COLOR_IS_INDEXED(&shown.fg) && VTERM_COLOR_IS_INDEXED(&shown.bg))
            << r << "," << column;
        if (shown.fg.indexed.idx != 7 || shown.bg.indexed.idx != 0) {
          ADD_FAILURE() << "cell " << r << "," << column << " not light grey on black";
          return written_.size();
        }
      }
    return written_.size();
  }

  int master_ = -1, slave_ = -1, columns_ = 0;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string written_;
};

// Recurses until the stack is gone.
int overflow_the_stack(int depth) {
  volatile char frame[512];
  frame[0] = char(depth);
  int (*volatile again)(int) = overflow_the_stack;
  return again(depth + 1) + frame[0];
}

// A stack overflow leaves no stack for a handler but the alternate one: the
// terminal is still given back.
TEST_F(real_terminal_screen, a_stack_overflow_still_gives_the_terminal_back) {
  open_terminal(25, 80);
  const pid_t child = fork();
  if (child == 0) {
    if (!terminal_init(0x0AFF)) _exit(90);
    terminal_flush();
    _exit(overflow_the_stack(0));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A sanitizer build reports the overflow itself and exits with a status.
  EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == SIGSEGV : WEXITSTATUS(status) != 90);
  pump();
  EXPECT_NE(written_.find("\x1b[?1049h"), std::string::npos) << "the screen was taken";
  EXPECT_NE(written_.rfind("\x1b[?1049l"), std::string::npos) << "and given back";
  struct termios modes {};
  ASSERT_EQ(tcgetattr(slave_, &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ICANON);
}

TEST_F(real_terminal_screen, code_page_437_bytes_appear_as_their_glyphs) {
  open_terminal(25, 80);
  ASSERT_TRUE(terminal_init(0x0AFF));
  terminal_move_row(3);
  terminal_put_string("\x01 \x1a \xe0 \xfa \xdb \x7f A");
  show();
  EXPECT_EQ(row(3), "\u263A \u2192 \u03B1 \u00B7 \u2588 \u2302 A");
}

struct colour_case {
  uint8_t attribute;
  int foreground, background; // ANSI palette indexes
};

TEST_F(real_terminal_screen, pc_attributes_become_ansi_colours) {
  open_terminal(25, 80);
  ASSERT_TRUE(terminal_init(0x0AFF));
  const colour_case cases[] = {
      {0x07, 7, 0},  // light grey on black, not the default colours
      {0x1E, 11, 4}, // yellow on blue
      {0x4F, 15, 1}, // white on red
      {0x31, 4, 6},  // blue on cyan
      {0x62, 2, 3},  // green on brown
      {0x95, 5, 12}, // magenta on bright blue (the blink bit)
      {0x0C, 9, 0},  // bright red
  };
  uint16_t column = 0;
  for (const colour_case& c : cases) {
    terminal_set_attribute(c.attribute);
    terminal_move(5, column);
    terminal_put_char('x');
    column += 2;
  }
  show();
  column = 0;
  for (const colour_case& c : cases) {
    VTermScreenCell shown = cell(5, column);
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&shown.fg)) << int(c.attribute);
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&shown.bg)) << int(c.attribute);
    EXPECT_EQ(shown.fg.indexed.idx, c.foreground) << std::hex << int(c.attribute);
    EXPECT_EQ(shown.bg.indexed.idx, c.background) << std::hex << int(c.attribute);
    column += 2;
  }
}

TEST_F(real_terminal_screen, taken_the_screen_is_cleared_in_the_editors_colours) {
  EXPECT_LT(painted_in_editor_colours("xterm"), 100u) << "one clear, no cells";
}

TEST_F(real_terminal_screen, without_bce_every_cell_is_painted_in_the_editors_colours) {
  EXPECT_GT(painted_in_editor_colours("screen"), 25u * 80u);
}

TEST_F(real_terminal_screen, line_insert_and_delete_stay_inside_the_editors_rows) {
  open_terminal(30, 80); // 0x0A19 asks for 25 rows: 5 rows below stay the terminal's
  ASSERT_TRUE(terminal_init(0x0A19));
  ASSERT_EQ(ed().terminal.screen_rows, 25);
  for (uint16_t r = 0; r < 25; ++r) {
    terminal_move_row(r);
    terminal_put_string("row " + std::to_string(r));
  }
  show();
  const char outside[] = "\x1b[28;1Hbelow the editor";
  ASSERT_EQ(write(slave_, outside, sizeof outside - 1), ssize_t(sizeof outside - 1));
  pump();
  ASSERT_EQ(row(27), "below the editor");

  terminal_set_attribute(0x17);
  terminal_move(5, 4);
  terminal_insert_line();
  show();
  EXPECT_EQ(row(4), "row 4");
  EXPECT_EQ(row(5), "");
  EXPECT_EQ(cell(5, 0).bg.indexed.idx, 4);
  EXPECT_EQ(row(6), "row 5");
  EXPECT_EQ(row(24), "row 23");
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(row(27), "below the editor");
  EXPECT_EQ(cursor().row, 5);
  EXPECT_EQ(cursor().col, 4);

  terminal_move(2, 0);
  terminal_delete_line();
  show();
  EXPECT_EQ(row(1), "row 1");
  EXPECT_EQ(row(2), "row 3");
  EXPECT_EQ(row(23), "row 23");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(27), "below the editor");
}

// The colours a PC attribute shows as, in the ANSI palette.
int foreground_index(uint8_t attribute) {
  static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return ansi[attribute & 7] + ((attribute & 8) ? 8 : 0);
}
int background_index(uint8_t attribute) {
  static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return ansi[(attribute >> 4) & 7] + ((attribute & 0x80) ? 8 : 0);
}

// A notice before the first screen (the name of a file being read) is shown
// at once; the first screen, whose blanks are in another colour than the
// editor's grey, then costs one clear in its own colour, and every cell
// ends up as drawn, the notice's row included.
TEST_F(real_terminal_screen, the_first_screen_is_cleared_once_in_its_own_colours) {
  open_terminal(25, 80);
  ASSERT_TRUE(terminal_init(0x0AFF));
  terminal_set_attribute(0x4E);
  terminal_move(2, 0);
  terminal_put_string("reading file");
  terminal_clear_to_eol();
  terminal_flush_rows(2, 2);
  pump();
  EXPECT_EQ(row(2), "reading file");
  EXPECT_EQ(cell(2, 40).bg.indexed.idx, background_index(0x4E));

  terminal_set_attribute(0x1E);
  terminal_clear_screen();
  terminal_move(0, 0);
  terminal_put_string("status");
  terminal_move(24, 3);
  terminal_put_string("last row");
  const size_t before_screen = written_.size();
  show();
  size_t clears = 0;
  for (size_t at = written_.find("\x1b[2J"); at != std::string::npos;
       at = written_.find("\x1b[2J", at + 1))
    ++clears;
  EXPECT_EQ(clears, 1u) << "from the taking on";
  EXPECT_LT(written_.size() - before_screen, 80u) << "the text and a clear, not the blanks";
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(row(r), r == 0 ? "status" : r == 24 ? "   last row" : "") << r;
    for (int column = 0; column < 80; ++column) {
      const VTermScreenCell shown = cell(r, column);
      ASSERT_EQ(shown.fg.indexed.idx, foreground_index(0x1E)) << r << "," << column;
      ASSERT_EQ(shown.bg.indexed.idx, background_index(0x1E)) << r << "," << column;
    }
  }
}

// Random writes, clears and scrolls, flushed in batches of random length: the
// terminal always shows exactly what a grid given the same operations holds,
// so the output model and the terminal never drift apart.
TEST_F(real_terminal_screen, only_what_changed_is_sent_and_the_picture_stays_exact) {
  struct size_case {
    uint16_t rows, columns;
  };
  const size_case sizes[] = {{25, 80}, {10, 100}, {43, 132}, {60, 255}, {120, 400}};
  unsigned seed = 16;
  auto next = [&seed](unsigned below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  for (const size_case& size : sizes) {
    start_again();
    open_terminal(size.rows, size.columns);
    ASSERT_TRUE(terminal_init(0x0AFF));
    cell_grid expected(size.rows, size.columns);
    expected.clear(0, 0, uint16_t(size.rows - 1), uint16_t(size.columns - 1), 7);
    const uint8_t attributes[] = {7, 0x4E, 0x17, 0x1E, 0x70, 0x9F};
    for (int batch = 0; batch < 60; ++batch) {
      const unsigned operations = 1 + next(12);
      for (unsigned k = 0; k < operations; ++k) {
        const uint16_t r = uint16_t(next(size.rows));
        const uint16_t c = uint16_t(next(size.columns));
        const uint8_t attribute = attributes[next(6)];
        terminal_set_attribute(attribute);
        terminal_move(r, c);
        switch (next(8)) {
        case 0:
        case 1: {
          std::string text;
          const unsigned length = std::min<unsigned>(1 + next(40), size.columns - c);
          for (unsigned i = 0; i < length; ++i)
            text += next(4) == 0 ? ' ' : char("abcxyz{}\x01\xfa\xe0"[next(11)]);
          terminal_put_string(text);
          expected.put(r, c, byte_glyphs(text), attribute);
          break;
        }
        case 2:
          terminal_clear_to_eol();
          expected.clear(r, c, r, uint16_t(size.columns - 1), attribute);
          break;
        case 3:
          terminal_insert_line();
          expected.scroll_down(r, uint16_t(size.rows - 1), attribute);
          break;
        case 4:
          terminal_delete_line();
          expected.scroll_up(r, uint16_t(size.rows - 1), attribute);
          break;
        case 5:
        case 6: { // characters typed or deleted in front of the rest of the row
          const unsigned shift = 1 + next(3);
          if (c + shift >= size.columns) break;
          const uint8_t kept = expected.cell(r, c).attribute;
          terminal_set_attribute(kept);
          std::string rest;
          for (uint16_t i = c; i < size.columns; ++i) rest += char(expected.cell(r, i).character);
          const std::string text = next(2) == 0
                                       ? std::string(shift, 'n') + rest.substr(0, rest.size() - shift)
                                       : rest.substr(shift) + std::string(shift, ' ');
          terminal_put_string(text);
          expected.put(r, c, byte_glyphs(text), kept);
          break;
        }
        default: break; // a move only
        }
      }
      show();
      for (uint16_t r = 0; r < size.rows; ++r)
        for (uint16_t c = 0; c < size.columns; ++c) {
          const screen_cell& want = expected.cell(r, c);
          const VTermScreenCell shown = cell(r, c);
          const uint32_t glyph = want.character == ' ' ? 0 : code_page_437_glyphs[want.character];
          ASSERT_EQ(shown.chars[0] == ' ' ? 0 : shown.chars[0], glyph)
              << size.columns << "x" << size.rows << " batch " << batch << " at " << r << "," << c;
          ASSERT_EQ(shown.fg.indexed.idx, foreground_index(want.attribute)) << r << "," << c;
          ASSERT_EQ(shown.bg.indexed.idx, background_index(want.attribute)) << r << "," << c;
        }
      if (ed().terminal.terminal_row < size.rows) {
        EXPECT_EQ(cursor().row, ed().terminal.terminal_row);
        EXPECT_EQ(cursor().col, ed().terminal.terminal_column);
      }
    }
  }
}

// Frames of rows with wide characters and blank tails in several colours,
// written over, cut short, cleared in part, recoloured and scrolled: the
// model's picture of where each row's text ends must follow every change,
// or a cell it takes as shown already is left as it was.
TEST_F(real_terminal_screen, wide_characters_and_coloured_tails_stay_exact) {
  struct size_case {
    uint16_t rows, columns;
  };
  std::mt19937 random(28);
  auto next = [&random](unsigned below) { return unsigned(random() % below); };
  const glyph wide = unicode_glyph(0x4E2D);
  for (const size_case& size : {size_case{25, 80}, size_case{120, 400}}) {
    start_again();
    open_terminal(size.rows, size.columns);
    ASSERT_TRUE(terminal_init(0x0AFF));
    cell_grid expected(size.rows, size.columns);
    expected.clear(0, 0, uint16_t(size.rows - 1), uint16_t(size.columns - 1), 7);
    const uint8_t attributes[] = {7, 7, 0x17, 0x70};
    // A page of lines, some with wide characters, some ending in a coloured
    // tail, drawn again a few lines on: rows the terminal shows elsewhere are
    // scrolled into place and compared with what they replace.
    auto draw_page = [&](int top) {
      for (uint16_t r = 0; r < size.rows; ++r) {
        const int n = top + r;
        glyph_string glyphs = byte_glyphs("line " + std::to_string(n) + std::string(size_t(n % 7), ' '));
        if (n % 3 == 0) glyphs += glyph_string{wide, wide_right_half, 'w'};
        glyphs.resize(std::min<size_t>(glyphs.size(), size.columns));
        const uint8_t tail = n % 4 == 0 ? 0x17 : 7;
        terminal_set_attribute(7);
        terminal_move(r, 0);
        terminal_put_glyphs(glyphs);
        expected.put(r, 0, glyphs, 7);
        terminal_set_attribute(tail);
        terminal_clear_to_eol();
        expected.clear(r, uint16_t(glyphs.size()), r, uint16_t(size.columns - 1), tail);
      }
    };
    int page_top = 100;
    for (int batch = 0; batch < 80; ++batch) {
      if (batch % 8 == 0) {
        page_top += int(next(7)) - 2;
        draw_page(page_top);
      }
      for (unsigned k = 0, operations = 1 + next(6); k < operations; ++k) {
        const uint16_t r = uint16_t(next(size.rows));
        // Mostly near where text ends, some at the right edge.
        const uint16_t c = uint16_t(next(4) == 0 ? size.columns - 1 - next(3) : next(60));
        const uint8_t attribute = attributes[next(4)];
        terminal_set_attribute(attribute);
        terminal_move(r, c);
        const unsigned op = next(6);
        switch (op) {
        case 0:
        case 1: {
          glyph_string glyphs;
          for (unsigned i = 0, length = 1 + next(30); i < length; ++i) {
            const unsigned pick = next(5);
            if (pick == 0) {
              glyphs += wide;
              glyphs += wide_right_half;
            } else {
              glyphs += pick == 1 ? glyph(' ') : glyph('a' + pick);
            }
          }
          glyphs.resize(std::min<size_t>(glyphs.size(), size.columns - c));
          if (!glyphs.empty() && glyphs.back() == wide) glyphs.back() = ' ';
          terminal_put_glyphs(glyphs);
          expected.put(r, c, glyphs, attribute);
          break;
        }
        case 2:
          terminal_clear_to_eol();
          expected.clear(r, c, r, uint16_t(size.columns - 1), attribute);
          break;
        case 3: { // a clear of part of a row, as a window narrower than the screen makes
          const uint16_t right = uint16_t(std::min<unsigned>(size.columns - 1, c + next(20)));
          std::string blanks(size_t(right - c + 1), ' ');
          terminal_put_string(blanks);
          expected.put(r, c, byte_glyphs(blanks), attribute);
          break;
        }
        case 4:
          terminal_insert_line();
          expected.scroll_down(r, uint16_t(size.rows - 1), attribute);
          break;
        default:
          terminal_delete_line();
          expected.scroll_up(r, uint16_t(size.rows - 1), attribute);
          break;
        }
      }
      show();
      for (uint16_t r = 0; r < size.rows; ++r)
        for (uint16_t c = 0; c < size.columns; ++c) {
          const screen_cell& want = expected.cell(r, c);
          const VTermScreenCell shown = cell(r, c);
          const std::string where = std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                                    " batch " + std::to_string(batch) + " at " + std::to_string(r) +
                                    "," + std::to_string(c);
          if (want.character == wide_right_half) continue; // the emulator shows it with its left half
          {
            const uint32_t glyph = want.character == ' '        ? 0
                                   : is_unicode_glyph(want.character) ? glyph_code(want.character)
                                                                      : code_page_437_glyphs[want.character];
            ASSERT_EQ(shown.chars[0] == ' ' ? 0 : shown.chars[0], glyph) << where;
          }
          ASSERT_EQ(shown.bg.indexed.idx, background_index(want.attribute)) << where;
          if (want.character != ' ') {
            ASSERT_EQ(shown.fg.indexed.idx, foreground_index(want.attribute)) << where;
          }
        }
    }
  }
}

// On a large screen, frames that write a row or two (some of them the same
// text again) and scroll now and then: the rows no frame wrote keep exactly
// what they showed, and a frame costs the bytes of what it changed, whatever
// the size of the screen.
TEST_F(real_terminal_screen, rows_left_untouched_stay_as_shown_on_a_large_screen) {
  constexpr uint16_t rows = 120, columns = 400;
  open_terminal(rows, columns);
  ASSERT_EQ(terminal_init(0x0AFF), 1);
  for (uint16_t r = 0; r < rows; ++r) {
    terminal_move(r, 0);
    terminal_put_string("row " + std::to_string(r) + std::string(r % 50, '.'));
  }
  show();
  std::vector<std::string> before(rows);
  for (uint16_t r = 0; r < rows; ++r) before[r] = row(r);
  struct frame {
    uint16_t row;
    const char* text; // nullptr: delete the row (the rows below move up)
  };
  const frame frames[] = {
      {7, "changed"}, {7, "changed"}, {119, "last"}, {0, "row 0"}, {60, nullptr},
      {60, "new 60"},  {3, "row 3"},   {100, nullptr}, {118, "low"},
  };
  for (const frame& f : frames) {
    std::vector<std::string> expected = before;
    terminal_set_attribute(7);
    terminal_move(f.row, 0);
    if (f.text) {
      terminal_put_string(f.text);
      terminal_clear_to_eol();
      expected[f.row] = f.text;
    } else {
      terminal_delete_line();
      expected.erase(expected.begin() + f.row);
      expected.push_back("");
    }
    written_.clear();
    show();
    for (uint16_t r = 0; r < rows; ++r)
      ASSERT_EQ(row(r), expected[r]) << "row " << r << " after writing row " << f.row;
    EXPECT_LE(written_.size(), 40u) << "row " << f.row;
    before = expected;
  }
}

// Whole screens written again, each the text of the last moved by some lines
// (paging through a file): the rows the terminal shows a few rows off are
// scrolled into place, the rest written, and the picture is exact after every
// frame; a move of a few lines costs a small part of the screen's bytes.
TEST_F(real_terminal_screen, screens_moved_by_some_lines_stay_exact) {
  struct size_case {
    uint16_t rows, columns;
  };
  auto line = [](int n) { // indented text, blanks inside, no two lines alike
    return std::string(size_t(n % 5) * 2, ' ') + "int f" + std::to_string(n) + "(void) { return " +
           std::to_string(n % 7) + "; }" + std::string(size_t(n % 3), ' ') + "//";
  };
  const int moves[] = {0, 3, 3, -2, 50, 1, 11, -40, 4, 0};
  for (const size_case& size : {size_case{25, 80}, size_case{120, 400}}) {
    start_again();
    open_terminal(size.rows, size.columns);
    ASSERT_TRUE(terminal_init(0x0AFF));
    int top = 100;
    for (const int move : moves) {
      top += move;
      terminal_set_attribute(7);
      size_t text_bytes = 0;
      for (uint16_t r = 0; r < size.rows; ++r) {
        terminal_move(r, 0);
        terminal_put_string(line(top + r));
        terminal_clear_to_eol();
        text_bytes += line(top + r).size();
      }
      written_.clear();
      show();
      for (uint16_t r = 0; r < size.rows; ++r)
        ASSERT_EQ(row(r), line(top + r)) << size.columns << "x" << size.rows << " moved by " << move;
      if (move > 0 && move <= 4) {
        EXPECT_LT(written_.size() * 3, text_bytes) << size.columns << "x" << size.rows << " moved by "
                                                   << move;
      }
    }
  }
}

// Many lines typed at once: the rows below the typing move down by many
// lines, or the rows above it move up while the last row, below the typing,
// stays where it is. The screen stays exact, and a row already in place
// below the moved rows is not sent again.
TEST_F(real_terminal_screen, rows_moved_by_many_lines_around_typing_stay_exact) {
  struct move_case {
    uint16_t rows, columns;
    bool above_move_up; // else the rows below the cursor move down
  };
  auto line = [](int n) {
    return std::string(size_t(n % 4) * 2, ' ') + "sum = f" + std::to_string(n) + "(sum); /* kept */";
  };
  auto typed = [](int n) { return "the quick brown fox " + std::to_string(n); };
  for (const move_case& c : {move_case{25, 80, true}, move_case{25, 80, false},
                             move_case{120, 400, true}, move_case{120, 400, false}}) {
    start_again();
    open_terminal(c.rows, c.columns);
    ASSERT_TRUE(terminal_init(0x0AFF));
    const int window_top = 1, bottom = c.rows - 1, count = c.rows / 2;
    const int cursor = c.above_move_up ? bottom - 1 : window_top + 3;
    // Before: file lines 0.. from the window's top; after: count lines typed
    // at the cursor's row.
    std::vector<std::string> before(size_t(c.rows)), after(size_t(c.rows));
    before[0] = after[0] = "status";
    for (int r = window_top; r <= bottom; ++r) before[size_t(r)] = line(r - window_top);
    for (int r = window_top; r <= bottom; ++r) {
      // The line of the text, typed lines among them, that the row shows once typed.
      const int line_number = r - window_top + (c.above_move_up ? count : 0);
      const int first_typed = cursor - window_top;
      if (line_number < first_typed)
        after[size_t(r)] = line(line_number);
      else if (line_number < first_typed + count)
        after[size_t(r)] = typed(line_number - first_typed);
      else
        after[size_t(r)] = line(line_number - count);
    }
    for (const auto* screen : {&before, &after}) {
      terminal_set_attribute(7);
      for (int r = 0; r < c.rows; ++r) {
        terminal_move(uint16_t(r), 0);
        terminal_put_string((*screen)[size_t(r)]);
        terminal_clear_to_eol();
      }
      terminal_move(uint16_t(c.above_move_up ? bottom - 1 : cursor + count), 0);
      written_.clear();
      show();
      for (int r = 0; r < c.rows; ++r)
        ASSERT_EQ(row(r), (*screen)[size_t(r)]) << c.columns << "x" << c.rows << " row " << r;
    }
    if (c.above_move_up) {
      const std::string kept_text = "f" + std::to_string(bottom - window_top) + "(sum)";
      EXPECT_EQ(written_.find(kept_text), std::string::npos)
          << c.columns << "x" << c.rows << ": " << written_;
    }
  }
}

// A window below three fixed rows scrolled a line at a time, up and down, as
// Down and Up at its edges do: the fixed rows stay, the row that comes in has
// the window's colours to its end, and once the scroll region is set a scroll
// costs a few bytes beyond the new row's text.
TEST_F(real_terminal_screen, a_window_scrolled_a_line_at_a_time_keeps_the_rows_above_it) {
  open_terminal(25, 80);
  ASSERT_TRUE(terminal_init(0x0AFF));
  const uint16_t window_top = 3, bottom = 24;
  auto line = [](int n) { return "line " + std::to_string(n) + " of the window"; };
  for (uint16_t r = 0; r < window_top; ++r) {
    terminal_set_attribute(0x4E);
    terminal_move(r, 0);
    terminal_put_string("fixed " + std::to_string(r));
    terminal_clear_to_eol();
  }
  int first = 100;
  terminal_set_attribute(0x17);
  for (uint16_t r = window_top; r <= bottom; ++r) {
    terminal_move(r, 0);
    terminal_put_string(line(first + r - window_top));
    terminal_clear_to_eol();
  }
  show();
  const int steps[] = {1, 1, 1, 1, 1, -1, -1, -1, 1, 1};
  for (size_t k = 0; k < std::size(steps); ++k) {
    const bool down = steps[k] > 0; // Down at the bottom: the rows move up
    first += steps[k];
    const uint16_t new_row = down ? bottom : window_top;
    terminal_set_attribute(0x17);
    terminal_move(window_top, 0);
    if (down)
      terminal_delete_line();
    else
      terminal_insert_line();
    terminal_move(new_row, 0);
    terminal_put_string(line(first + new_row - window_top));
    terminal_move(down ? bottom - 1 : window_top + 1, 4);
    written_.clear();
    show();
    for (uint16_t r = 0; r < window_top; ++r) ASSERT_EQ(row(r), "fixed " + std::to_string(r)) << k;
    for (uint16_t r = window_top; r <= bottom; ++r)
      ASSERT_EQ(row(r), line(first + r - window_top)) << "row " << r << " after scroll " << k;
    EXPECT_EQ(cell(new_row, 79).bg.indexed.idx, 4) << k;
    EXPECT_EQ(cursor().row, down ? bottom - 1 : window_top + 1);
    EXPECT_EQ(cursor().col, 4);
    if (k > 0 && steps[k] == steps[k - 1]) {
      EXPECT_LE(written_.size(), line(first + new_row - window_top).size() + 12) << k << ": " << written_;
    }
  }
}

TEST_F(real_terminal_screen, a_change_of_one_cell_sends_a_few_bytes) {
  open_terminal(25, 80);
  ASSERT_TRUE(terminal_init(0x0AFF));
  terminal_move(10, 0);
  terminal_put_string("the quick brown fox");
  show();
  written_.clear();
  terminal_move(10, 4);
  terminal_put_string("quick"); // the same text again: nothing changes
  terminal_move(10, 19);
  show();
  EXPECT_EQ(written_, "");
  terminal_move(10, 4);
  terminal_put_string("QUICK");
  terminal_move(10, 9);
  show();
  EXPECT_EQ(row(10), "the QUICK brown fox");
  EXPECT_LE(written_.size(), 16u) << written_;
}

TEST_F(real_terminal_screen, a_wider_terminal_is_used_whole) {
  open_terminal(25, 120);
  ASSERT_TRUE(terminal_init(0x0AFF));
  EXPECT_EQ(ed().terminal.screen_columns, 120);
  terminal_move(1, 75);
  terminal_put_string("0123456789");
  terminal_set_attribute(0x70);
  terminal_move(4, 10);
  terminal_put_string("end");
  terminal_clear_to_eol();
  show();
  EXPECT_EQ(row(1), std::string(75, ' ') + "0123456789");
  EXPECT_EQ(cell(4, 119).bg.indexed.idx, 7);
}

TEST_F(real_terminal_screen, cursor_position_and_shape) {
  open_terminal(25, 80);
  ASSERT_TRUE(terminal_init(0x0AFF));
  terminal_move(7, 33);
  show();
  EXPECT_EQ(cursor().row, 7);
  EXPECT_EQ(cursor().col, 33);
  struct shape_case {
    int shape;
    const char* sequence;
  };
  const shape_case cases[] = {{1, "\x1b[4 q"}, {2, "\x1b[6 q"}, {0, "\x1b[2 q"}, {3, "\x1b[?25l"}};
  for (const shape_case& c : cases) {
    written_.clear();
    terminal_set_cursor_shape(c.shape);
    show();
    EXPECT_NE(written_.find(c.sequence), std::string::npos) << c.shape;
  }
  written_.clear();
  terminal_restore();
  pump();
  EXPECT_NE(written_.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(written_.find("\x1b[?1049l"), std::string::npos);
}

// The shell gets a blank screen back: leaving the alternate screen throws the
// editor's picture away, and a terminal without one has it cleared.
TEST_F(real_terminal_screen, giving_the_terminal_back_leaves_a_blank_screen) {
  for (const char* term : {"xterm", "vt100"}) {
    setenv("TERM", term, 1);
    open_terminal(25, 80);
    ASSERT_TRUE(terminal_init(0x0AFF)) << term;
    terminal_set_attribute(0x1E);
    for (uint16_t r = 0; r < 25; ++r) {
      terminal_move(r, 0);
      terminal_put_string("editor text");
    }
    show();
    ASSERT_EQ(row(3), "editor text") << term;
    terminal_restore();
    pump();
    for (int r = 0; r < 25; ++r) EXPECT_EQ(row(r), "") << term << " row " << r;
    start_again();
  }
}

// Only what the terminal's entry lists goes out: a cursor style only with Ss,
// colours only with colors#8 or more; without colours the status colour
// shows as standout and bold.
TEST_F(real_terminal_screen, sends_only_what_terminfo_lists) {
  struct term_case {
    const char* term;
    bool cursor_style, colours;
  };
  const term_case cases[] = {
      {"xterm", true, true}, {"linux", false, true}, {"vt100", false, false}};
  for (const term_case& c : cases) {
    setenv("TERM", c.term, 1);
    open_terminal(25, 80);
    ASSERT_TRUE(terminal_init(0x0AFF)) << c.term;
    terminal_set_attribute(78); // the status colour: bright yellow on red
    terminal_move(0, 0);
    terminal_put_string("status");
    terminal_set_cursor_shape(1);
    show();
    EXPECT_EQ(row(0).rfind("status", 0), 0u) << c.term;
    terminal_restore();
    pump();
    const bool has_style = written_.find(" q") != std::string::npos;
    EXPECT_EQ(has_style, c.cursor_style) << c.term;
    EXPECT_EQ(written_.find("93;41m") != std::string::npos, c.colours) << c.term;
    if (!c.colours) {
      EXPECT_NE(written_.find("\x1b[7m\x1b[1m"), std::string::npos) << c.term << ": standout, bold";
      EXPECT_EQ(written_.find("\x1b[3"), std::string::npos) << c.term << ": no colour at all";
    }
    start_again();
  }
}

TEST_F(real_terminal_screen, output_waits_for_a_flush_or_a_key_read) {
  open_terminal(25, 80);
  ASSERT_TRUE(terminal_init(0x0AFF));
  show();
  written_.clear();
  terminal_move_row(2);
  terminal_put_string("reading file");
  pump();
  EXPECT_EQ(written_, "");
  terminal_flush();
  pump();
  EXPECT_EQ(row(2), "reading file");
}

TEST_F(real_terminal_screen, keys_arrive_as_pc_codes_and_unknown_characters_beep) {
  open_terminal(25, 80);
  ASSERT_TRUE(terminal_init(0x0AFF));
  show();
  type("\x1b[1;5A"
       "\xe2\x82\xac"
       "\xc3\xa9"
       "\x1b[1;2P");
  EXPECT_EQ(terminal_read_key(), key_ctrl_up);
  written_.clear();
  EXPECT_EQ(terminal_read_key(), 0x82); // the euro sign before it is dropped
  pump();
  EXPECT_NE(written_.find('\a'), std::string::npos);
  EXPECT_EQ(terminal_read_key(), key_shift_f(1));
}

// The keypad's application mode, in which terminfo lists the keys, is set
// with the taking of the terminal, before anything is drawn, and reset with
// the giving back; the key decoder, started with the first key read, writes
// nothing of its own.
TEST_F(real_terminal_screen, the_keypad_mode_goes_with_taking_and_giving_back) {
  open_terminal(25, 80);
  ASSERT_TRUE(terminal_init(0x0AFF));
  terminal_move(0, 0);
  terminal_put_string("first");
  show();
  const size_t keypad_on = written_.find("\x1b[?1h\x1b=");
  ASSERT_NE(keypad_on, std::string::npos);
  EXPECT_LT(keypad_on, written_.find("first"));
  written_.clear();
  type("x");
  EXPECT_EQ(terminal_read_key(), 'x');
  pump();
  EXPECT_EQ(written_.find("\x1b[?1h"), std::string::npos) << "sent again by the decoder";
  terminal_restore();
  pump();
  EXPECT_NE(written_.find("\x1b[?1l\x1b>"), std::string::npos);
}

TEST_F(real_terminal_screen, raw_mode_while_taken_and_the_settings_back_after) {
  open_terminal(25, 80);
  struct termios before = {};
  tcgetattr(slave_, &before);
  ASSERT_TRUE(terminal_init(0x0AFF));
  struct termios during = {};
  tcgetattr(slave_, &during);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(during.c_iflag & (IXON | ICRNL), 0u);
  terminal_restore();
  struct termios after = {};
  tcgetattr(slave_, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST_F(real_terminal_screen, taken_again_after_being_given_back) {
  open_terminal(25, 80);
  ASSERT_TRUE(terminal_init(0x0AFF));
  terminal_restore();
  ASSERT_TRUE(terminal_init(0x0AFF));
  terminal_move_row(0);
  terminal_put_string("again");
  show();
  EXPECT_EQ(row(0), "again");
  type("x");
  EXPECT_EQ(terminal_read_key(), 'x');
}

} // namespace
