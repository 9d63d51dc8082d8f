// zu: the program's entry.
#include <cstdio>
#include <cstdlib>

#include "entry/entry.h"

// By the time zu_main returns every file is written and closed and the
// terminal is given back; taking the buffers apart node by node would only
// delay the exit, so the process ends at once.
int main(int argc, char** argv) {
  const int status = zu_main(argc, argv);
  std::fflush(nullptr);
  std::_Exit(status);
}
