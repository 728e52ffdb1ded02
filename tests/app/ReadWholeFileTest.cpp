// Reading whole files from outside: what is not a regular file is refused without waiting on
// it, and a file beyond the limit is refused before anything is allocated for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/AtomicFile.h"

namespace krv {
namespace {

struct Dir {
  Dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "krvreadXXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~Dir() { std::filesystem::remove_all(path); }
  std::string path;
};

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
  Dir dir;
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

}  // namespace
}  // namespace krv
