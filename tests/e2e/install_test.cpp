// The editor as `cmake --install` lays it out: installed into a prefix of its
// own, started through bin/zu on a pseudo-terminal, with the configuration, the
// key file and the manual page that came with it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/pty_session.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// Installs the built editor into a scratch prefix and checks the result from outside: its layout,
// a start through the link, and the manual page. run_command() runs the install and groff through
// the shell and hands back exit status and output in this struct, while file_text() reads
// installed files for text searches. The fixture installs anew before each test, from a build tree
// that must already be complete.
struct command_result {
  // Stays -1 when popen fails, and is set to -1 when the command did not exit normally, so a
  // comparison with 0 fails in both cases.
  int status = -1;
  std::string output; // standard output and standard error together
};

command_result run_command(const std::string& command) {
  command_result result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, got);
  // Called only after reading to end of file, so the command can write all its output. The result
  // is a wait status, not an exit code, and has to be unpacked.
  int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Keeps spaces and shell characters in a path literal; the path itself must not contain a single
// quote.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A file that cannot be opened gives an empty string, not an error.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class installed_editor : public ::testing::Test {
protected:
  void SetUp() override {
    command_result install = run_command(std::string(quoted(ZU_CMAKE_COMMAND)) + " --install " +
                                         quoted(ZU_BUILD_DIRECTORY) + " --prefix " +
                                         quoted(prefix()));
    // A fatal failure here keeps the test body from running on a half-made prefix.
    ASSERT_EQ(install.status, 0) << install.output;
  }
  fs::path prefix() const { return scratch.root() / "prefix"; }
  fs::path program_directory() const { return prefix() / "libexec" / "zu"; }

  scratch_directory scratch;
};

TEST_F(installed_editor, lays_out_the_executable_its_files_and_the_manual_page) {
  EXPECT_TRUE(fs::is_symlink(prefix() / "bin" / "zu"));
  // Both sides are resolved, since the scratch path may itself lead through a symbolic link.
  EXPECT_EQ(fs::canonical(prefix() / "bin" / "zu"), fs::canonical(program_directory() / "zu"));
  EXPECT_TRUE(fs::exists(program_directory() / "zu-keys.txt"));
  EXPECT_TRUE(fs::exists(prefix() / "share" / "man" / "man1" / "zu.1"));

  // F1 of the installed zu.ini names the installed key file, not the build's.
  std::string ini = file_text(program_directory() / "zu.ini");
  // The ini file holds the quotes with a backslash before each, so the text searched for is
  // other_help \"path\" with the backslashes included.
  EXPECT_NE(ini.find("other_help \\\"" + (program_directory() / "zu-keys.txt").string() + "\\\""),
            std::string::npos);
  // An empty ini would pass this check too; the search above rules that out.
  EXPECT_EQ(ini.find("@ZU_KEY_FILE@"), std::string::npos);
}

TEST_F(installed_editor, starts_through_bin_with_its_own_configuration_and_f1_help) {
  pty_options options;
  options.executable = (prefix() / "bin" / "zu").string();
  options.directory = scratch.root().string();
  options.environment["PATH"] = "/usr/bin:/bin"; // found through the link, not a search
  pty_session session(options);
  // ZU_VERSION has to be a string literal, as it is joined to its neighbour at compile time.
  ASSERT_TRUE(session.wait_for_text("release " ZU_VERSION)) << session.standard_error();
  EXPECT_FALSE(session.screen_contains("cannot open configuration file"));

  session.send("\x1bOP"); // F1, bound by the installed zu.ini
  ASSERT_TRUE(session.wait_for_text("the keys of the shipped zu.ini")) << session.row(2);
  session.send("\x11"); // ^Q
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(session.exit_status(), 0);
}

TEST_F(installed_editor, manual_page_formats_without_warnings_and_names_the_version) {
  const fs::path page = prefix() / "share" / "man" / "man1" / "zu.1";
  command_result groff = run_command("groff -ww -man -z " + quoted(page));
  EXPECT_EQ(groff.status, 0);
  // -z suppresses the formatted page, so whatever is left in the output is a warning or an error.
  EXPECT_EQ(groff.output, "");

  std::string source = file_text(page);
  EXPECT_NE(source.find(".TH ZU 1 \"\" \"Zuvo Editor " ZU_VERSION "\""), std::string::npos);
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES",
                              "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"})
    EXPECT_NE(source.find(std::string(".SH ") + section + "\n"), std::string::npos) << section;
}

} // namespace
