// Extracting the overview kept inside an SDL diagram into a file of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "diagram/OverviewExtractor.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

TEST(OverviewExtractorTest, CopiesTheSequenceByteForByte) {
  test::ScratchDir scratch;
  const fs::path dir = scratch.path;
  const std::string source = (dir / "sys.ssy").string(), target = (dir / "sys.sov").string();
  // 900 bytes of i * 31 truncated to 8 bits. Because 31 is odd, every 256 consecutive bytes cover
  // all byte values.
  std::vector<std::uint8_t> overview(900);
  for (std::size_t i = 0; i < overview.size(); ++i) overview[i] = static_cast<std::uint8_t>(i * 31);
  std::string err;
  {
    // The writing object is scoped so it is closed before the file is reopened for reading.
    SDLObject object;
    ASSERT_TRUE(object.create(source, "Sys", 1, 21, StorageEncoding::kAscii, &err)) << err;
    ASSERT_TRUE(
        object.writeSequenceBytes(kSDOverviewInformation, kOverviewComponent, overview, &err));
    ASSERT_TRUE(object.close(&err));
  }
  SDLObject object;
  ASSERT_TRUE(object.openForReading(source, nullptr, nullptr, nullptr, &err)) << err;
  KWStringOutputStream log;
  // The version 17 given here is written into the target. The extracted file takes its name from
  // the source and gets type 20, as checked below.
  ASSERT_TRUE(extractOverview(object, source, target, 17, log));
  EXPECT_EQ(log.str(), "Extracted overview diagram from " + source + " into file " + target + "\n");

  SDLObject extracted;
  std::string name;
  int type = 0, version = 0;
  ASSERT_TRUE(extracted.openForReading(target, &name, &type, &version, &err)) << err;
  EXPECT_EQ(name, "Sys");
  EXPECT_EQ(type, 20);
  EXPECT_EQ(version, 17);
  std::vector<std::uint8_t> copied;
  ASSERT_TRUE(
      extracted.readSequenceBytes(kSDOverviewInformation, kOverviewComponent, &copied, &err));
  // The overview sequence must arrive byte for byte.
  EXPECT_EQ(copied, overview);

  KWStringOutputStream failed;
  // A target in a folder that does not exist makes extraction return false. The log then holds the
  // failure line, the target path and the system error text.
  EXPECT_FALSE(
      extractOverview(object, source, (dir / "no-such-dir" / "x.sov").string(), 17, failed));
  EXPECT_EQ(failed.str(), "Failed to create overview diagram file\n" +
                              (dir / "no-such-dir" / "x.sov").string() +
                              "\nNo such file or directory\n");
}

}  // namespace
}  // namespace krv
