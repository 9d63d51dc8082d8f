// Capabilities read from the terminfo database, as the screen code sends them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "terminal/terminfo.h"

namespace {

struct capability_case {
  const char* terminal;
  const char* name;
  long first, second; // parameters; -1: the capability is sent as it stands
  std::string expected;
};

// vt100's entry asks for delays ("$<5>") that only a hardware terminal needs.
TEST(terminfo, capabilities_come_without_padding_delays) {
  const capability_case cases[] = {
      {"vt100", "el", -1, 0, "\x1b[K"},       {"vt100", "clear", -1, 0, "\x1b[H\x1b[J"},
      {"vt100", "sgr0", -1, 0, "\x1b[m\x0f"}, {"vt100", "cup", 5, 10, "\x1b[6;11H"},
      {"xterm", "el", -1, 0, "\x1b[K"},       {"xterm", "cup", 0, 0, "\x1b[1;1H"},
  };
  std::optional<std::string> old_term;
  if (const char* term = std::getenv("TERM")) old_term = term;
  int fd = open("/dev/null", O_RDWR);
  ASSERT_GE(fd, 0);
  for (const capability_case& c : cases) {
    setenv("TERM", c.terminal, 1);
    ASSERT_TRUE(terminfo_load(fd)) << c.terminal;
    std::string capability = terminfo_string(c.name);
    std::string sent = c.first < 0 ? capability : terminfo_format(capability, c.first, c.second);
    EXPECT_EQ(sent, c.expected) << c.terminal << " " << c.name;
    terminfo_release();
  }
  close(fd);
  if (old_term)
    setenv("TERM", old_term->c_str(), 1);
  else
    unsetenv("TERM");
}

} // namespace
