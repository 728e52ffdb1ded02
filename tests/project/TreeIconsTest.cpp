// The row pictures as plain pixel images: our XPM reader, nearest-neighbour scaling and the
// per-size cache, all without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/DocumentTypes.h"
#include "project/TreeIcons.h"

namespace krv {
namespace {

// Alpha sits in the top byte, so each opaque pixel the decoder yields is this mask ORed with its
// 0xRRGGBB colour, as the expectations below build it.
constexpr uint32_t kOpaque = 0xff000000u;

// The header reads width 3, height 2, five colours, two characters a pixel and the hot spot 1 1,
// so each row is six characters: "  aabb" splits into transparent, 0x4080ff and the short form
// #abc.
TEST(XpmDecoder, ReadsColoursTransparencyAndWidePixels) {
  // Two characters per pixel, every colour form, and a hot spot after the four numbers.
  const char* const data[] = {
      "3 2 5 2 1 1",         "   c None",          "aa c #4080ff", "bb c #abc",
      "cc s border c black", "dd c #123456789abc", "  aabb",       "ccdd  ",
  };
  std::string err;
  std::optional<PixelImage> image = decodeXpm(data, &err);
  ASSERT_TRUE(image) << err;
  EXPECT_EQ(image->width, 3);
  EXPECT_EQ(image->height, 2);
  EXPECT_TRUE(PixelImage::transparent(image->at(0, 0)));
  EXPECT_EQ(image->at(1, 0), kOpaque | 0x4080ff);
  EXPECT_EQ(image->at(2, 0), kOpaque | 0xa0b0c0) << "one digit is a component's high bits";
  EXPECT_EQ(image->at(0, 1), kOpaque | 0x000000);
  // With four digits a component only its high byte is kept: 1234, 5678 and 9abc give 12, 56 and
  // 9a.
  EXPECT_EQ(image->at(1, 1), kOpaque | 0x12569a) << "four digits keep their high byte";
  EXPECT_TRUE(PixelImage::transparent(image->at(2, 1)));
}

// Each case must come back empty with a message in err, never an image; the first cases break the
// header, the rest break the colour table or the pixel rows.
TEST(XpmDecoder, RefusesMalformedDataWithoutCrashing) {
  struct Case {
    const char* what;
    std::vector<const char*> lines;
  } cases[] = {
      {"no lines", {}},
      {"null header", {nullptr}},
      {"header of two numbers", {"2 1", ". c black", ".."}},
      {"header with a word", {"2 x 1 1", ". c black", ".."}},
      {"negative width", {"-2 1 1 1", ". c black", ".."}},
      {"zero colours", {"2 1 0 1", ".."}},
      {"huge picture", {"100000 100000 1 1", ". c black", ".."}},
      {"five characters per pixel", {"1 1 1 5", ".... c black", "....."}},
      {"rows missing", {"2 2 1 1", ". c black", ".."}},
      {"row too short", {"2 1 1 1", ". c black", "."}},
      {"null row", {"2 1 1 1", ". c black", nullptr}},
      {"undefined colour", {"2 1 1 1", ". c black", ".x"}},
      {"unknown colour name", {"1 1 1 1", ". c chartreuse-ish", "."}},
      {"bad hex", {"1 1 1 1", ". c #12g", "."}},
      {"colour line without a value", {"1 1 1 1", ". c", "."}},
      {"unknown context key", {"1 1 1 1", ". q black", "."}},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_FALSE(decodeXpm(c.lines, &err)) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
  }
}

TEST(RowIcons, DecodedFromTheSourcesOnceAtTheirOwnSize) {
  // rowIconImage returns a reference to one decoded image per class and kind, so equal addresses
  // show a second call decoded nothing again.
  const PixelImage& diagram = rowIconImage(IconClass::kDataModel, 0);
  ASSERT_EQ(diagram.width, 16);
  ASSERT_EQ(diagram.height, 16);
  EXPECT_TRUE(PixelImage::transparent(diagram.at(0, 0)));
  EXPECT_EQ(diagram.at(2, 1), kOpaque | 0x000000) << "the outline";
  EXPECT_EQ(diagram.at(3, 3), kOpaque | 0x4080ff) << "the title bar";
  EXPECT_EQ(&diagram, &rowIconImage(IconClass::kDataModel, 0)) << "decoded once";
  // Every class and every document kind has a picture of its own size.
  for (IconClass c :
       {IconClass::kInstance, IconClass::kLink, IconClass::kPage, IconClass::kMore,
        IconClass::kGroup, IconClass::kDirectory, IconClass::kModule, IconClass::kBookmark}) {
    EXPECT_EQ(rowIconImage(c, 0).width, 16) << static_cast<int>(c);
    EXPECT_NE(&rowIconImage(c, 0), &diagram) << static_cast<int>(c);
  }
  // The second argument is a NodeKind as an int; a data model row of another kind gets a different
  // image from kind 0.
  EXPECT_NE(&rowIconImage(IconClass::kDataModel, static_cast<int>(NodeKind::kMSC)), &diagram);
  EXPECT_NE(&rowIconImage(IconClass::kDataModel, static_cast<int>(NodeKind::kArea) + 100),
            &rowIconImage(IconClass::kDataModel, static_cast<int>(NodeKind::kArea)))
      << "a numbered chapter has its own picture";
  const PixelImage& lock = readOnlyMarkerImage();
  EXPECT_EQ(lock.width, 7);
  EXPECT_EQ(lock.height, 9);
  EXPECT_EQ(lock.at(4, 4), kOpaque | 0xe8b800);
}

TEST(RowIcons, ScaledNearestNeighbourOncePerSize) {
  const PixelImage& diagram = rowIconImage(IconClass::kDataModel, 0);
  IconImages images;
  // IconImages returns the decoded source itself at its own 16 pixels and keeps one scaled copy
  // for each other size asked for.
  EXPECT_EQ(&images.icon(IconClass::kDataModel, 0, 16), &diagram) << "own size taken as it is";
  const PixelImage& big = images.icon(IconClass::kDataModel, 0, 32);
  ASSERT_EQ(big.width, 32);
  ASSERT_EQ(big.height, 32);
  EXPECT_EQ(&images.icon(IconClass::kDataModel, 0, 32), &big) << "scaled once";
  // Doubling maps each target pixel to source x / 2, y / 2, so the block from (30,30) to (31,31)
  // repeats source pixel (15,15).
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(big.at(x, y), diagram.at(x / 2, y / 2)) << x << "," << y;
  const PixelImage& small = images.icon(IconClass::kDataModel, 0, 8);
  ASSERT_EQ(small.width, 8);
  // Halving reads the source at twice the target position: (1,1) reads (2,2) and (7,7) reads
  // (14,14), dropping the odd rows and columns.
  EXPECT_EQ(small.at(1, 1), diagram.at(2, 2));
  EXPECT_EQ(small.at(7, 7), diagram.at(14, 14));

  // The marker keeps its proportions: 7 x 9 at 16, 14 x 18 at 32, never below a pixel.
  EXPECT_EQ(readOnlyMarkerSize(16), std::make_pair(7, 9));
  EXPECT_EQ(readOnlyMarkerSize(32), std::make_pair(14, 18));
  // At size 1 both sides scale below a pixel, 7/16 and 9/16, and are raised to 1.
  EXPECT_EQ(readOnlyMarkerSize(1), std::make_pair(1, 1));
  const PixelImage& lock = images.marker(32);
  EXPECT_EQ(lock.width, 14);
  EXPECT_EQ(lock.height, 18);
  // The 14 x 18 marker maps back by 7/14 and 9/18, so target (9,9) reads source (4,4), the pixel
  // checked in the decoded lock.
  EXPECT_EQ(lock.at(9, 9), readOnlyMarkerImage().at(4, 4));

  // A zero target width, or a source with no pixels, yields an empty image.
  EXPECT_TRUE(scaledImage(diagram, 0, 4).empty());
  EXPECT_TRUE(scaledImage(PixelImage{}, 4, 4).empty());
}

}  // namespace
}  // namespace krv
