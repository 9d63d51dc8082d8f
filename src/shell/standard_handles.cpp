#include "shell/standard_handles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {
void flush_standard_streams() {
  std::fflush(stdout);
  std::fflush(stderr);
}
} // namespace

// The duplicates are kept above the standard numbers and out of the command's
// reach. A handle that was closed stays closed afterwards.
standard_handles::standard_handles() {
  flush_standard_streams();
  for (int handle = 0; handle < 3; ++handle) saved_[handle] = fcntl(handle, F_DUPFD_CLOEXEC, 3);
}

standard_handles::~standard_handles() {
  flush_standard_streams();
  for (int handle = 0; handle < 3; ++handle) {
    if (saved_[handle] < 0) {
      close(handle);
      continue;
    }
    dup2(saved_[handle], handle);
    close(saved_[handle]);
  }
}

void standard_handles::redirect(int input, int output, int error) {
  flush_standard_streams();
  dup2(input, 0);
  dup2(output, 1);
  dup2(error, 2);
}
