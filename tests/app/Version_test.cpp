/*
 * Tests how computeVersionText builds the version text from the current, home and installation
 * directories. It appends the first line of the first patchlevel.txt found, looking in that
 * directory order. The whole text has a length limit.
 */
#include "app/Version.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestFiles.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

TEST(Version, PatchLevelLookupOrderAndLength) {
  test::ScratchDir scratch;
  fs::path root = scratch.path;
  fs::create_directories(root / "cwd");
  fs::create_directories(root / "home");
  fs::create_directories(root / "inst");
  // With no patchlevel file anywhere, and an empty installation path, only the fixed version text
  // is returned.
  EXPECT_EQ(computeVersionText((root / "cwd").string(), (root / "home").string(), ""),
            "6.3.0.0 15476 if1");
  test::writeText((root / "inst" / "patchlevel.txt").string(), "p3\nignored\n");
  test::writeText((root / "home" / "patchlevel.txt").string(), "p2\n");
  // Home is searched before the installation directory. Only the first line of the file is used.
  EXPECT_EQ(computeVersionText((root / "cwd").string(), (root / "home").string(),
                               (root / "inst").string()),
            "6.3.0.0 15476 if1 p2");
  test::writeText((root / "cwd" / "patchlevel.txt").string(), std::string(200, 'x') + "\n");
  std::string v = computeVersionText((root / "cwd").string(), "", "");
  // The 200-character patch line is cut so that the whole text is 99 characters long.
  EXPECT_EQ(v.size(), 99u);
  EXPECT_TRUE(v.starts_with("6.3.0.0 15476 if1 xxx"));
}

}  // namespace
}  // namespace krv
