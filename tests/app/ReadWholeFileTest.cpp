// Reading whole files from outside: what is not a regular file is refused without waiting on
// it, and a file beyond the limit is refused before anything is allocated for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/AtomicFile.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

// Reads path in a child process, so that a read that hangs fails the test instead of holding
// it; the child's exit code is 0 for a refusal with the expected reason.
int refusedInChild(const std::string& path, const std::string& reason, std::uint64_t limit) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(5);
    std::string text, err;
    bool read = readWholeFile(path, &text, &err, limit);
    ::_exit(!read && err == path + ": " + reason ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ReadWholeFile, RefusesWhatItMustNotWaitOnOrHold) {
  test::ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir.path + "/fifo").c_str(), 0600), 0);
  {
    int fd = ::open((dir.path + "/sparse").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, (off_t{1} << 30) + 1), 0);  // one byte over the limit, no blocks
    ::close(fd);
  }
  std::filesystem::create_directory(dir.path + "/directory");
  struct Case {
    std::string name;
    std::string reason;
    std::uint64_t limit;
  };
  const Case cases[] = {
      {"fifo", "Not a regular file", kMaxWholeFileBytes},
      {"sparse", "File too large (over 1024 MiB)", kMaxWholeFileBytes},
      {"directory", "Is a directory", kMaxWholeFileBytes},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusedInChild(dir.path + "/" + c.name, c.reason, c.limit), 0) << c.name;

  // At the limit a file is read; one byte over it is not.
  std::string small = dir.path + "/small";
  ASSERT_TRUE(writeFileAtomically(small, "0123456789", nullptr));
  std::string text, err;
  EXPECT_TRUE(readWholeFile(small, &text, &err, 10)) << err;
  EXPECT_EQ(text, "0123456789");
  EXPECT_FALSE(readWholeFile(small, &text, &err, 9));
  EXPECT_EQ(err, small + ": File too large (over 0 MiB)");
}

// A file the user may not write is not replaced by a save, even in a directory they may write
// (the rename would give it to them). As root, whom nothing stops, the check runs as nobody.
TEST(AtomicWrite, RefusesAFileTheUserMayNotWrite) {
  test::ScratchDir dir;
  std::string target = dir.path + "/demo.krv";
  ASSERT_TRUE(writeFileAtomically(target, "original\n", nullptr));
  ASSERT_EQ(::chmod(dir.path.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(target.c_str(), ::geteuid() == 0 ? 0644 : 0444), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    std::string err;
    bool wrote = writeFileAtomically(target, "replaced\n", &err);
    ::_exit(!wrote && err == target + ": Permission denied" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string text, err;
  ASSERT_TRUE(readWholeFile(target, &text, &err)) << err;
  EXPECT_EQ(text, "original\n");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

// Only our own pattern, only beside the file named, only older than this process.
TEST(AtomicWrite, StaleTemporariesOfAnEarlierRunAreRemoved) {
  test::ScratchDir dir;
  auto make = [&](const std::string& name, bool old) {
    std::string path = dir.path + "/" + name;
    EXPECT_TRUE(writeFileAtomically(path, "partial", nullptr)) << name;
    timespec times[2] = {{old ? 1000000000 : std::time(nullptr) + 3600, 0},
                         {old ? 1000000000 : std::time(nullptr) + 3600, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << name;
  };
  make("demo.krv", true);
  make("demo.krv.Ab12Cd", true);    // stale: removed
  make("demo.krv.Qq11Ww", false);   // another run's save under way: kept
  make("demo.krv.abc", true);       // not our pattern
  make("demo.krv.Ab12Cd.x", true);  // not our pattern
  make("other.krv.Zz99Yy", true);   // another file's
  std::vector<std::string> removed = removeStaleTemporaries(dir.path + "/demo.krv");
  EXPECT_EQ(removed, std::vector<std::string>{dir.path + "/demo.krv.Ab12Cd"});
  for (const char* kept :
       {"demo.krv", "demo.krv.Qq11Ww", "demo.krv.abc", "demo.krv.Ab12Cd.x", "other.krv.Zz99Yy"})
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/" + kept)) << kept;
}

// Whether a save can leave a file alone: only a file holding exactly the text, compared a block
// at a time, and never something that is not a regular file.
TEST(FileHolds, OnlyTheSameBytes) {
  test::ScratchDir dir;
  std::string big(200000, 'x');
  big[150000] = 'y';
  test::writeText(dir.file("big"), big);
  test::writeText(dir.file("empty"), "");
  std::filesystem::create_directory(dir.path + "/directory");
  ASSERT_EQ(::mkfifo((dir.path + "/fifo").c_str(), 0600), 0);
  std::string changed = big;
  changed[150000] = 'x';
  struct Case {
    const char* name;
    std::string text;
    bool holds;
  };
  const Case cases[] = {
      {"big", big, true},        {"big", changed, false},  {"big", big.substr(0, 65536), false},
      {"big", big + "z", false}, {"empty", "", true},      {"empty", "z", false},
      {"missing", "", false},    {"directory", "", false}, {"fifo", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fileHolds(dir.file(c.name), c.text), c.holds) << c.name << " " << c.text.size();
}

}  // namespace
}  // namespace krv
