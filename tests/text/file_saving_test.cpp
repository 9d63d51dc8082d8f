// Saving a buffer with a backup of the old file, the offer to write a
// modified buffer, and the message that names the file being worked on.
#include "text/folded_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <csignal>
#include <filesystem>
#include <functional>
#include <vector>

#include "entry/editor_state.h"
#include "base/editor_error.h"
#include "support/editor_errors.h"
#include "support/message_screen.h"
#include "support/small_disk.h"
#include "text/folded_file_fixture.h"
#include "text/tree_checks.h"

namespace {

// Sets the process's file size limit for as long as it lives; a write past
// it fails with EFBIG instead of ending the process.
class file_size_limit {
public:
  explicit file_size_limit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
    saved_action_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~file_size_limit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, saved_action_);
  }
  file_size_limit(const file_size_limit&) = delete;
  file_size_limit& operator=(const file_size_limit&) = delete;

private:
  rlimit saved_{};
  void (*saved_action_)(int) = nullptr;
};

constexpr uid_t nobody = 65534;

// Runs the work in a child process, as the unprivileged user nobody when the
// tests run as root (where permissions are not checked), and gives its exit
// status, or 1000 plus the signal that ended it.
int in_child(const std::function<int()>& work, bool unprivileged) {
  const pid_t child = fork();
  if (child == 0) {
    if (unprivileged && geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(99);
    _exit(work());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

class file_saving_test : public folded_file_test {
protected:
  void SetUp() override {
    folded_file_test::SetUp();
    screen = &use_message_screen();
    b.file_name = path("main.c");
    append_node(*b.top_fold, make_text_node("new text"));
  }

  int mode_of(const std::string& name) const {
    struct stat status {};
    return stat(path(name).c_str(), &status) == 0 ? int(status.st_mode & 07777) : -1;
  }

  std::vector<std::string> directory_names(const std::string& sub = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path(sub)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A buffer larger than any limit the tests set.
  void make_large() {
    for (int k = 0; k < 200; ++k) append_node(*b.top_fold, make_text_node(std::string(100, 'x')));
  }

  // Saves in a child process, the error code its exit status.
  int save_in_child(bool unprivileged) {
    return in_child([this] { return int(error_of([this] { save_buffer(b); })); }, unprivileged);
  }

  // Hands the scratch directory to nobody, so that an unprivileged child can work in it.
  void give_directory_to_nobody() { ASSERT_EQ(chown(directory.c_str(), nobody, nobody), 0); }

  message_screen* screen = nullptr;
};

TEST_F(file_saving_test, save_keeps_the_old_file_as_backup_and_gives_its_mode) {
  put_file("main.c", "old text\n");
  ASSERT_EQ(chmod(path("main.c").c_str(), 0604), 0);
  put_file("main.c.bak", "older backup\n");
  save_buffer(b);
  EXPECT_EQ(file_bytes("main.c"), "new text\n");
  EXPECT_EQ(file_bytes("main.c.bak"), "old text\n");
  EXPECT_EQ(mode_of("main.c"), 0604);
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"main.c", "main.c.bak"}));
}

// The saved text ends as the file read did: with or without a final line end.
TEST_F(file_saving_test, a_last_line_without_line_end_is_saved_without_one) {
  for (const std::string ending : {"", "\n", "\r\n"}) {
    const std::string line_end = ending == "\r\n" ? "\r\n" : "\n";
    put_file("main.c", "one" + line_end + "two" + ending);
    ASSERT_TRUE(read_buffer_file(b, path("main.c")));
    b.top_fold->first->set_text(line_text("ONE"));
    save_buffer(b);
    EXPECT_EQ(file_bytes("main.c"), "ONE" + line_end + "two" + ending) << visible(ending);
  }
}

TEST_F(file_saving_test, files_differing_only_in_extension_keep_backups_of_their_own) {
  for (const std::string name : {"main.c", "main.h", "makefile"}) {
    put_file(name, "old " + name + "\n");
    b.file_name = path(name);
    save_buffer(b);
  }
  EXPECT_EQ(file_bytes("main.c.bak"), "old main.c\n");
  EXPECT_EQ(file_bytes("main.h.bak"), "old main.h\n");
  EXPECT_EQ(file_bytes("makefile.bak"), "old makefile\n");
}

// The modes a saved file keeps, set-user-ID and sticky bits included.
TEST_F(file_saving_test, the_old_mode_is_kept) {
  for (const int mode : {0600, 0640, 0604, 0444, 0755, 04755, 01777}) {
    put_file("main.c", "old\n");
    ASSERT_EQ(chmod(path("main.c").c_str(), mode_t(mode)), 0);
    save_buffer(b);
    EXPECT_EQ(mode_of("main.c"), mode) << std::oct << mode;
    EXPECT_EQ(file_bytes("main.c"), "new text\n") << std::oct << mode;
  }
}

// A process killed in the middle of a save leaves the old file under its
// name; the new text was going to a file never readable by more than the old.
TEST_F(file_saving_test, a_save_killed_while_writing_leaves_the_old_file) {
  put_file("main.c", "private\n");
  ASSERT_EQ(chmod(path("main.c").c_str(), 0600), 0);
  make_large();
  const int status = in_child(
      [this] {
        umask(0);
        rlimit limited{1000, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limited); // SIGXFSZ ends the child as it passes the limit
        save_buffer(b);
        return 0;
      },
      false);
  EXPECT_EQ(status, 1000 + SIGXFSZ);
  EXPECT_EQ(file_bytes("main.c"), "private\n");
  for (const std::string& name : directory_names()) {
    if (name == "main.c") continue;
    EXPECT_TRUE(name.starts_with(".main.c.")) << name;
    EXPECT_EQ(mode_of(name) & ~0600, 0) << name;
  }
}

TEST_F(file_saving_test, a_backup_file_gets_no_backup_of_its_own) {
  put_file("old.bak", "old\n");
  ASSERT_EQ(chmod(path("old.bak").c_str(), 0640), 0);
  b.file_name = path("old.bak");
  save_buffer(b);
  EXPECT_EQ(file_bytes("old.bak"), "new text\n");
  EXPECT_EQ(mode_of("old.bak"), 0640);
  EXPECT_EQ(directory_names(), std::vector<std::string>{"old.bak"});
}

TEST_F(file_saving_test, a_new_file_is_made_without_backup_with_the_usual_mode) {
  const mode_t saved_mask = umask(022);
  save_buffer(b);
  umask(saved_mask);
  EXPECT_EQ(file_bytes("main.c"), "new text\n");
  EXPECT_EQ(mode_of("main.c"), 0644);
  EXPECT_EQ(directory_names(), std::vector<std::string>{"main.c"});
}

// A file deleted while it was edited is made again; one replaced by a
// directory is refused and the directory left alone.
TEST_F(file_saving_test, a_file_gone_or_replaced_by_a_directory_while_edited) {
  put_file("main.c", "old\n");
  ASSERT_TRUE(read_buffer_file(b, b.file_name));
  append_node(*b.top_fold, make_text_node("added"));
  std::filesystem::remove(path("main.c"));
  save_buffer(b);
  EXPECT_EQ(file_bytes("main.c"), "old\nadded\n");
  EXPECT_EQ(directory_names(), std::vector<std::string>{"main.c"});

  std::filesystem::remove(path("main.c"));
  std::filesystem::create_directories(path("main.c/inside"));
  EXPECT_EQ(error_of([&] { save_buffer(b); }), 19);
  EXPECT_TRUE(std::filesystem::is_directory(path("main.c/inside")));
  EXPECT_EQ(directory_names(), std::vector<std::string>{"main.c"});
}

TEST_F(file_saving_test, a_failed_rename_raises_34_and_writes_nothing) {
  put_file("main.c", "old text\n");
  std::filesystem::create_directories(path("main.c.bak/full")); // a directory is never replaced
  EXPECT_EQ(error_of([&] { save_buffer(b); }), 34);
  EXPECT_EQ(file_bytes("main.c"), "old text\n");
  EXPECT_TRUE(std::filesystem::is_directory(path("main.c.bak/full")));
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"main.c", "main.c.bak"}));
}

// A full disk on one save and on the next: the file keeps its old text each
// time, the older backup stays, no temporary file is left and the message
// names the step.
TEST_F(file_saving_test, full_disk_twice_keeps_the_original) {
  put_file("main.c", "original\n");
  put_file("main.c.bak", "older\n");
  make_large();
  for (int attempt = 1; attempt <= 2; ++attempt) {
    std::string message;
    {
      file_size_limit limit(1000);
      try {
        save_buffer(b);
      } catch (const editor_exception& error) {
        EXPECT_EQ(error.code(), 19);
        message = error.message();
      }
    }
    EXPECT_EQ(message, "can't write file (writing: file too large)") << attempt;
    EXPECT_EQ(file_bytes("main.c"), "original\n") << attempt;
    EXPECT_EQ(file_bytes("main.c.bak"), "older\n") << attempt;
    EXPECT_EQ(directory_names(), (std::vector<std::string>{"main.c", "main.c.bak"})) << attempt;
  }
  save_buffer(b); // with room again
  EXPECT_EQ(file_bytes("main.c.bak"), "original\n");
}

// A file with a second name is written in place after a copy to its backup,
// so both names keep seeing one file.
TEST_F(file_saving_test, hard_links_survive_a_save) {
  put_file("main.c", "old text\n");
  ASSERT_EQ(link(path("main.c").c_str(), path("other name").c_str()), 0);
  save_buffer(b);
  EXPECT_EQ(file_bytes("other name"), "new text\n");
  EXPECT_EQ(file_bytes("main.c.bak"), "old text\n");
  struct stat status {};
  ASSERT_EQ(stat(path("main.c").c_str(), &status), 0);
  EXPECT_EQ(status.st_nlink, 2u);
}

// Written in place, a full disk cuts the file short; the backup then holds
// the original, and a second failed save must not copy the short file over it.
TEST_F(file_saving_test, full_disk_twice_on_a_linked_file_keeps_the_original_as_backup) {
  put_file("main.c", "original\n");
  ASSERT_EQ(link(path("main.c").c_str(), path("link").c_str()), 0);
  make_large();
  for (int attempt = 1; attempt <= 2; ++attempt) {
    file_size_limit limit(1000);
    EXPECT_EQ(error_of([&] { save_buffer(b); }), 19) << attempt;
    EXPECT_EQ(file_bytes("main.c.bak"), "original\n") << attempt;
  }
  save_buffer(b);
  EXPECT_EQ(file_bytes("main.c.bak"), "original\n");
  EXPECT_EQ(file_bytes("link"), file_bytes("main.c"));
  EXPECT_GT(file_bytes("link").size(), 1000u);
}

// A linked file that gets no backup: a full disk shows while the new text is
// written aside, before the file is touched, and nothing is left behind.
TEST_F(file_saving_test, a_linked_backup_file_is_untouched_by_a_failed_write) {
  put_file("old.bak", "original\n");
  ASSERT_EQ(link(path("old.bak").c_str(), path("link").c_str()), 0);
  b.file_name = path("old.bak");
  save_buffer(b);
  EXPECT_EQ(file_bytes("link"), "new text\n");
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"link", "old.bak"}));

  put_file("old.bak", "original\n"); // through the link: one file still
  make_large();
  std::string message;
  {
    file_size_limit limit(1000);
    try {
      save_buffer(b);
    } catch (const editor_exception& error) {
      message = error.message();
    }
  }
  EXPECT_EQ(message, "can't write file (writing: file too large)");
  EXPECT_EQ(file_bytes("link"), "original\n");
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"link", "old.bak"}));
}

// The file limit set by the hook at a step of the save, so that what comes
// after it fails as on a disk that fills up meanwhile.
rlim_t limit_after_reservation = 0;
void limit_after_space_reserved(const char* step) {
  if (std::string_view(step) != "space reserved") return;
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited{limit_after_reservation, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &limited);
}

// Written in place, a write that fails after the file was opened puts the
// old text back, from the backup or from the copy of a file without one;
// the message says so, and the links still share the file.
TEST_F(file_saving_test, a_failed_write_in_place_puts_the_old_text_back) {
  for (const std::string name : {"main.c", "old.bak"}) {
    put_file(name, "original\n");
    ASSERT_EQ(link(path(name).c_str(), path("link").c_str()), 0);
    b.file_name = path(name);
    make_large();
    limit_after_reservation = 1000;
    const int status = in_child(
        [this] {
          ed().files.after_save_step = limit_after_space_reserved;
          try {
            save_buffer(b);
          } catch (const editor_exception& error) {
            return error.message() ==
                           "can't write file (writing: file too large; the old text was put back)"
                       ? 0
                       : 2;
          }
          return 1;
        },
        false);
    EXPECT_EQ(status, 0) << name;
    EXPECT_EQ(file_bytes(name), "original\n") << name;
    EXPECT_EQ(file_bytes("link"), "original\n") << name;
    std::vector<std::string> left = {"link", name};
    if (name == "main.c") left.push_back("main.c.bak");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(directory_names(), left) << name;
    for (const std::string& each : left) std::filesystem::remove(path(each));
  }
}

// The steps of a save, each followed by a kill of the process: the name holds
// the old text or the new one, whole, at every step, on both ways of saving.
std::atomic<int> steps_before_kill{0};
void kill_at_step(const char*) {
  if (--steps_before_kill == 0) _exit(3);
}

TEST_F(file_saving_test, a_kill_after_any_step_leaves_a_whole_text_under_the_name) {
  make_large();
  std::string new_text;
  for (node* n = b.top_fold->first; !n->is(node_kind::end_marker); n = n->next)
    new_text += std::string(n->text()) + "\n";
  struct way_t {
    const char* name;
    bool linked;
  } ways[] = {{"main.c", false}, {"main.c", true}, {"old.bak", true}};
  for (const way_t& way : ways) {
    int steps = 0;
    for (int kill_at = 1;; ++kill_at) {
      for (const std::string& left : directory_names()) std::filesystem::remove(path(left));
      put_file(way.name, "original\n");
      if (way.linked) {
        ASSERT_EQ(link(path(way.name).c_str(), path("link").c_str()), 0);
      }
      b.file_name = path(way.name);
      b.backup_is_last_good = false;
      steps_before_kill = kill_at;
      const int status = in_child(
          [this] {
            ed().files.after_save_step = kill_at_step;
            save_buffer(b);
            return 0;
          },
          false);
      const std::string under_name = file_bytes(way.name);
      EXPECT_TRUE(under_name == "original\n" || under_name == new_text)
          << way.name << " killed after step " << kill_at << ": " << under_name.size() << " bytes";
      if (way.linked) {
        EXPECT_EQ(file_bytes("link"), under_name) << way.name << " " << kill_at;
      }
      if (status == 0) break; // the save ran to its end before the kill came
      ASSERT_EQ(status, 3);
      ++steps;
    }
    EXPECT_GE(steps, 4) << way.name << (way.linked ? " linked" : "");
    for (const std::string& left : directory_names()) std::filesystem::remove(path(left));
  }
}

// The backup is the old file itself under a second name, not a copy.
TEST_F(file_saving_test, the_backup_is_a_second_name_of_the_old_file) {
  put_file("main.c", "old text\n");
  struct stat before {}, backup {};
  ASSERT_EQ(stat(path("main.c").c_str(), &before), 0);
  save_buffer(b);
  ASSERT_EQ(stat(path("main.c.bak").c_str(), &backup), 0);
  EXPECT_EQ(backup.st_ino, before.st_ino);
  EXPECT_EQ(backup.st_nlink, 1u);
  EXPECT_EQ(file_bytes("main.c"), "new text\n");
}

// A disk that is full: on either way of saving the file keeps its old text,
// the message says why, and nothing is left beside it.
TEST_F(file_saving_test, a_full_disk_leaves_the_old_text_and_says_so) {
  make_large();
  for (const bool linked : {false, true}) {
    const std::string small = path("small");
    const int status = on_small_disk(small, "64k", [&] {
      std::FILE* f = std::fopen((small + "/main.c").c_str(), "w");
      std::fputs("original\n", f);
      std::fclose(f);
      if (linked) link((small + "/main.c").c_str(), (small + "/link").c_str());
      b.file_name = small + "/main.c";
      for (int k = 0; k < 400; ++k) append_node(*b.top_fold, make_text_node(std::string(200, 'y')));
      std::string message;
      try {
        save_buffer(b);
      } catch (const editor_exception& error) {
        message = error.message();
      }
      if (message != "can't write file (writing: no space left on device)") return 2;
      std::ifstream in(small + "/main.c");
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text != "original\n") return 3;
      int names = 0;
      for (const auto& entry : std::filesystem::directory_iterator(small)) {
        (void)entry;
        ++names;
      }
      return names == (linked ? 3 : 1) ? 0 : 4; // linked: main.c, link, main.c.bak
    });
    if (status == -1) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(status, 0) << (linked ? "linked" : "alone");
  }
}

// Extended attributes and the ACL go with the new text, and the mode's group
// bits stay the ACL's mask.
TEST_F(file_saving_test, extended_attributes_and_acls_are_kept) {
  put_file("main.c", "old\n");
  const std::string file = path("main.c");
  if (setxattr(file.c_str(), "user.zu_test", "kept", 4, 0) != 0)
    GTEST_SKIP() << "the file system takes no extended attributes: " << std::strerror(errno);
  const bool has_acl =
      std::system(("setfacl -m u:nobody:rw,g::r,m::rw '" + file + "' 2>/dev/null").c_str()) == 0;
  if (!has_acl) std::cerr << "setfacl refused here: the ACL is not checked\n";
  const auto acl_of = [&] {
    char value[256];
    const ssize_t got = getxattr(file.c_str(), "system.posix_acl_access", value, sizeof value);
    return got < 0 ? std::string() : std::string(value, std::size_t(got));
  };
  const std::string acl_before = acl_of();
  if (has_acl) {
    ASSERT_FALSE(acl_before.empty());
  }
  const int mode_before = mode_of("main.c");
  for (const bool linked : {false, true}) {
    if (linked) {
      ASSERT_EQ(link(file.c_str(), path("link").c_str()), 0);
    }
    save_buffer(b);
    char value[16] = {};
    EXPECT_EQ(getxattr(file.c_str(), "user.zu_test", value, sizeof value), 4) << linked;
    EXPECT_STREQ(value, "kept") << linked;
    EXPECT_EQ(acl_of(), acl_before) << linked;
    EXPECT_EQ(mode_of("main.c"), mode_before) << linked;
    EXPECT_EQ(file_bytes("main.c"), "new text\n") << linked;
  }
  EXPECT_EQ(getxattr(path("main.c.bak").c_str(), "user.zu_test", nullptr, 0), 4)
      << "the backup keeps them too";
}

TEST_F(file_saving_test, a_read_only_file_is_saved_and_stays_read_only) {
  put_file("main.c", "old\n");
  ASSERT_EQ(chmod(path("main.c").c_str(), 0444), 0);
  save_buffer(b);
  EXPECT_EQ(file_bytes("main.c"), "new text\n");
  EXPECT_EQ(file_bytes("main.c.bak"), "old\n");
  EXPECT_EQ(mode_of("main.c"), 0444);
}

TEST_F(file_saving_test, a_read_only_directory_refuses_with_34_and_writes_nothing) {
  put_file("dir/main.c", "old\n");
  b.file_name = path("dir/main.c");
  give_directory_to_nobody();
  ASSERT_EQ(chown(path("dir").c_str(), nobody, nobody), 0);
  ASSERT_EQ(chmod(path("dir").c_str(), 0555), 0);
  EXPECT_EQ(save_in_child(true), 34);
  EXPECT_EQ(file_bytes("dir/main.c"), "old\n");
  EXPECT_EQ(directory_names("dir"), std::vector<std::string>{"main.c"});
}

// A file of another group keeps its group; one whose owner this process
// cannot give a new file is written in place and keeps its owner.
TEST_F(file_saving_test, owner_and_group_are_kept) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file another owner and group needs root";
  put_file("grouped.c", "old\n");
  ASSERT_EQ(chown(path("grouped.c").c_str(), 0, 1), 0);
  ASSERT_EQ(chmod(path("grouped.c").c_str(), 0640), 0);
  b.file_name = path("grouped.c");
  save_buffer(b);
  struct stat status {};
  ASSERT_EQ(stat(path("grouped.c").c_str(), &status), 0);
  EXPECT_EQ(status.st_gid, 1u);
  EXPECT_EQ(file_bytes("grouped.c"), "new text\n");

  put_file("main.c", "old\n");
  ASSERT_EQ(chmod(path("main.c").c_str(), 0666), 0); // root's, writable by nobody
  give_directory_to_nobody();
  b.file_name = path("main.c");
  EXPECT_EQ(save_in_child(true), 0);
  ASSERT_EQ(stat(path("main.c").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
  EXPECT_EQ(file_bytes("main.c"), "new text\n");
  EXPECT_EQ(file_bytes("main.c.bak"), "old\n");
}

TEST_F(file_saving_test, a_pipe_is_neither_backed_up_nor_replaced) {
  ASSERT_EQ(mkfifo(path("main.c").c_str(), 0600), 0);
  EXPECT_EQ(error_of([&] { save_buffer(b); }), 19);
  struct stat status {};
  ASSERT_EQ(stat(path("main.c").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_EQ(directory_names(), std::vector<std::string>{"main.c"});
}

// Long lines, and a binary file without line ends for 2000 bytes, are read
// whole and written back byte for byte, without a question.
TEST_F(file_saving_test, long_lines_go_back_unchanged) {
  std::string binary;
  for (int k = 0; k < 2000; ++k) binary += char(k * 7 % 256 == '\n' ? 0 : k * 7 % 256);
  for (const std::string& original :
       {std::string(241, 'x') + "\n", std::string(300, 'x') + "\nshort\n", binary + "\n"}) {
    put_file("main.c", original);
    ASSERT_TRUE(read_buffer_file(b, b.file_name));
    b.modified = true;
    save_buffer(b);
    EXPECT_EQ(file_bytes("main.c"), original);
    EXPECT_FALSE(screen->keys_left());
  }
}

// A file that read only up to a fault is never written back over itself: the
// part in memory would cut it short. A whole read, or another name, allows it.
TEST_F(file_saving_test, a_partly_read_file_is_not_written_over_itself) {
  const std::string corrupt = "kept\n/*...e*/\nlost after the stray end line\n";
  put_file("main.c", corrupt);
  ASSERT_FALSE(read_buffer_file(b, b.file_name));
  std::string message;
  try {
    save_buffer(b);
  } catch (const editor_exception& error) {
    message = error.message();
  }
  EXPECT_EQ(message, "file was not read whole, write it under another name");
  EXPECT_EQ(file_bytes("main.c"), corrupt);
  EXPECT_FALSE(std::filesystem::exists(path("main.c.bak")));

  put_file("main.c", "whole\n");
  ASSERT_TRUE(read_buffer_file(b, b.file_name));
  save_buffer(b);
  EXPECT_EQ(file_bytes("main.c"), "whole\n");
}

// Saving through a symbolic link writes where it leads and keeps the link.
TEST_F(file_saving_test, a_link_stays_a_link_and_its_target_is_saved) {
  std::filesystem::create_directories(path("real"));
  put_file("real/main.c", "old text\n");
  std::filesystem::create_symlink(path("real/main.c"), path("main.c"));
  save_buffer(b);
  EXPECT_TRUE(std::filesystem::is_symlink(path("main.c")));
  EXPECT_EQ(file_bytes("real/main.c"), "new text\n");
  EXPECT_EQ(file_bytes("real/main.c.bak"), "old text\n");
  EXPECT_FALSE(std::filesystem::exists(path("main.c.bak")));
}

// A link to a file not made yet: the file is made where the link leads.
TEST_F(file_saving_test, a_dangling_link_makes_its_target) {
  std::filesystem::create_directories(path("real"));
  std::filesystem::create_symlink("real/main.c", path("main.c"));
  save_buffer(b);
  EXPECT_TRUE(std::filesystem::is_symlink(path("main.c")));
  EXPECT_EQ(file_bytes("real/main.c"), "new text\n");
}

TEST_F(file_saving_test, a_file_that_cannot_be_written_raises_19) {
  b.file_name = path("no/such/directory/main.c");
  EXPECT_EQ(error_of([&] { save_buffer(b); }), 19);
}

} // namespace
