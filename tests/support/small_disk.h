#pragma once
// A full disk for a test: the work runs in a child process with a mount
// namespace of its own, in which a tmpfs of the given size ("64k") is mounted
// at the directory. Its exit status, 1000 plus the signal that ended it, or
// -1 when no tmpfs can be mounted here (the caller skips then).
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

inline int on_small_disk(const std::string& where, const char* size,
                         const std::function<int()>& work) {
  constexpr int no_mount = 100;
  std::filesystem::create_directories(where);
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("zu-test", where.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0)
      _exit(no_mount);
    _exit(work());
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == no_mount) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}
