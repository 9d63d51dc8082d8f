#include "terminal/terminfo.h"

#include <curses.h>
#include <term.h>

bool terminfo_load(int fd) {
  int error = 0;
  return setupterm(nullptr, fd, &error) == OK;
}

void terminfo_release() {
  if (cur_term == nullptr) return;
  del_curterm(cur_term);
  cur_term = nullptr;
}

std::string terminfo_string(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

int terminfo_number(const char* name) {
  int value = tigetnum(name);
  return value >= 0 ? value : -1;
}

std::string terminfo_format(const std::string& capability, long first, long second) {
  if (capability.empty()) return {};
  const char* result = tiparm(capability.c_str(), first, second);
  return result ? result : "";
}
