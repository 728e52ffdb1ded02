#include "app/Version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace krv {
namespace {

namespace fs = std::filesystem;

TEST(Version, PatchLevelLookupOrderAndLength) {
  fs::path root = fs::temp_directory_path() / ("krvver-" + std::to_string(::getpid()));
  fs::create_directories(root / "cwd");
  fs::create_directories(root / "home");
  fs::create_directories(root / "inst");
  EXPECT_EQ(computeVersionText((root / "cwd").string(), (root / "home").string(), ""),
            "6.3.0.0 15476 if1");
  std::ofstream(root / "inst" / "patchlevel.txt") << "p3\nignored\n";
  std::ofstream(root / "home" / "patchlevel.txt") << "p2\n";
  EXPECT_EQ(computeVersionText((root / "cwd").string(), (root / "home").string(),
                               (root / "inst").string()),
            "6.3.0.0 15476 if1 p2");
  std::ofstream(root / "cwd" / "patchlevel.txt") << std::string(200, 'x') << "\n";
  std::string v = computeVersionText((root / "cwd").string(), "", "");
  EXPECT_EQ(v.size(), 99u);
  EXPECT_TRUE(v.starts_with("6.3.0.0 15476 if1 xxx"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace krv
