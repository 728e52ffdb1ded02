/*
 * Tests writeFileAtomically and readWholeFile in a scratch directory. Writing through a symlink
 * must replace the target's content while keeping the link, the target's mode and no temporary
 * file. Failing calls must leave an error message in the form "path: reason".
 */
#include "app/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/TestFiles.h"

namespace krv {
namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  std::string read(const std::string& path) {
    std::string text;
    std::string err;
    EXPECT_TRUE(readWholeFile(path, &text, &err)) << err;
    return text;
  }
  test::ScratchDir scratch_;
  // Initialized after scratch_ because members are built in declaration order, so the scratch
  // directory already exists.
  std::string dir_ = scratch_.path;
};

TEST_F(AtomicFileTest, ReplacesKeepingModeAndFollowingLinks) {
  std::string target = dir_ + "/real.krv";
  std::string err;
  ASSERT_TRUE(writeFileAtomically(target, "old\n", &err)) << err;
  // 0640 differs from a typical default mode, so the later check shows the mode was carried over
  // rather than recreated.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  std::string link = dir_ + "/link.krv";
  // The link is relative, so it resolves inside dir_ next to real.krv.
  ASSERT_EQ(::symlink("real.krv", link.c_str()), 0);

  ASSERT_TRUE(writeFileAtomically(link, "new\n", &err)) << err;
  EXPECT_EQ(read(target), "new\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++entries;
  // The two entries are real.krv and link.krv; a third would be a leftover temporary file.
  EXPECT_EQ(entries, 2u) << "no temporary file left behind";
}

TEST_F(AtomicFileTest, FailureLeavesTheTargetAlone) {
  std::string err;
  EXPECT_FALSE(writeFileAtomically(dir_ + "/missing/dir/x.krv", "x", &err));
  EXPECT_EQ(err, dir_ + "/missing/dir/x.krv: No such file or directory");
  std::string text;
  // A device file is refused even though it is readable, because it is not a regular file.
  EXPECT_FALSE(readWholeFile("/dev/zero", &text, &err)) << "devices could feed us for ever";
  EXPECT_EQ(err, "/dev/zero: Not a regular file");
  EXPECT_FALSE(readWholeFile(dir_, &text, &err));
  EXPECT_EQ(err, dir_ + ": Is a directory");
}

}  // namespace
}  // namespace krv
