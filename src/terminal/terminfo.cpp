#include "terminal/terminfo.h"

#include <curses.h>
#include <term.h>

#include <string_view>

bool terminfo_load(int fd) {
  int error = 0;
  return setupterm(nullptr, fd, &error) == OK;
}

void terminfo_release() {
  if (cur_term == nullptr) return;
  del_curterm(cur_term);
  cur_term = nullptr;
}

namespace {

// Terminfo writes delays for slow hardware terminals as "$<5>", "$<2*>" or
// "$<100/>" inside a capability. They are for tputs to turn into pauses; sent
// as they stand they would show on the screen, and emulators need no delays.
std::string without_padding(std::string_view capability) {
  std::string result;
  size_t at = 0;
  while (at < capability.size()) {
    if (capability.compare(at, 2, "$<") == 0) {
      size_t end = capability.find_first_not_of("0123456789.*/", at + 2);
      if (end != std::string_view::npos && end > at + 2 && capability[end] == '>') {
        at = end + 1;
        continue;
      }
    }
    result += capability[at++];
  }
  return result;
}

} // namespace

std::string terminfo_string(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return without_padding(value);
}

int terminfo_number(const char* name) {
  int value = tigetnum(name);
  return value >= 0 ? value : -1;
}

bool terminfo_flag(const char* name) {
  return tigetflag(name) > 0;
}

std::string terminfo_format(const std::string& capability, long first, long second) {
  if (capability.empty()) return {};
  const char* result = tiparm(capability.c_str(), first, second);
  return result ? result : "";
}
