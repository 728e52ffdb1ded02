// Files that are not what they claim, met by trellisor as a user runs it: a FIFO in the place
// of the system file, a group file, a document or the link file ends in a message, not a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>

#include "project/ProjectTestUtil.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// trellisor -nographics -resave in dir, with timeout between the test and a hang (124).
int resaveExitCode(const std::string& dir) {
  std::string cmd = "cd " + quoteString(dir) + " && env -u DISPLAY timeout 20 " + test::binDir() +
                    "/trellisor -nographics -resave demo.krv >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HostileFiles, FifosNeverHoldTrellisorUp) {
  struct Case {
    const char* what;
    const char* fifo;  // the file of the demo system replaced by a FIFO
    int exitCode;      // of -resave
  };
  for (Case c : {Case{"system file", "demo.krv", 1}, Case{"group file", "documents.krg", 1},
                 Case{"diagram", "ctrl.sbk", 0}, Case{"text document", "notes.txt", 0},
                 Case{"link file", "demo.sli", 0}}) {
    test::ScratchDir dir;
    fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
    fs::remove(dir.path + "/" + c.fifo);
    ASSERT_EQ(::mkfifo((dir.path + "/" + c.fifo).c_str(), 0600), 0) << c.what;
    // timeout stands between the test and a hang; 124 is its code for one.
    int code = resaveExitCode(dir.path);
    EXPECT_NE(code, 124) << c.what << " hung";
    EXPECT_EQ(code, c.exitCode) << c.what;
    struct stat st {};
    ASSERT_EQ(::stat((dir.path + "/" + c.fifo).c_str(), &st), 0) << c.what;
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.what << ": the FIFO was replaced";
  }
}

// A link file that cannot be read completely is never written back with less than it held:
// the save leaves it as it is, says so, and fails.
TEST(HostileFiles, DamagedLinkFileIsKeptAndReported) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
  };
  for (Case c : {Case{"a missing quote", "\"Ctrl block\" 1\n2", "\"Ctrl block 1\n2"},
                 Case{"a bad link line", "2 1 \"describes\"", "2 x \"describes\""},
                 Case{"an endpoint used twice", "3 (TEXT", "1 (TEXT"}}) {
    test::ScratchDir dir;
    fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
    std::string links = test::readText(dir.path + "/demo.sli");
    size_t at = links.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    links.replace(at, std::string(c.from).size(), c.to);
    test::writeText(dir.path + "/demo.sli", links);
    test::ProgramRun r = test::runTrellisor(dir.path, "-resave demo.krv");
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_NE(r.err.find("Link file not saved: it could not be read completely"), std::string::npos)
        << c.what << r.err;
    EXPECT_EQ(test::readText(dir.path + "/demo.sli"), links) << c.what;
  }
}

// The partial temporary file of a save that was stopped goes with the next save, with a word.
TEST(HostileFiles, LeftoverOfAStoppedSaveIsRemovedByTheNextOne) {
  test::ScratchDir dir;
  fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
  const std::string leftover = dir.path + "/demo.krv.Kx81Qa";
  test::writeText(leftover, "KRV-SYSTEM-6.3\n[DIAG");
  fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(1));
  test::ProgramRun r = test::runTrellisor(dir.path, "-resave demo.krv");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_NE((r.out + r.err).find("Removed " + leftover + ", left by a save that did not finish"),
            std::string::npos)
      << r.out << r.err;
}

}  // namespace
}  // namespace krv
