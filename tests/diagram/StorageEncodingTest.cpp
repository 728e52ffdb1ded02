// Integer fields, ASCII groups and how sequences fill blocks, in both encodings.
#include <cstdlib>
#include <random>

#include "StorageTestUtil.h"
#include "support/TestFiles.h"

namespace krv {
namespace {
using namespace test;

// The cases show the ASCII form: four characters, each a 6-bit digit plus 48, least significant
// first. So 64 is a one in the second digit ("0100"), -1 takes the all-63 pattern "oooo", and
// (1<<24)-2 is 62 then three 63s, giving "nooo".
TEST(StorageEncodingTest, AsciiIntegers) {
  struct Case {
    std::int32_t value;
    std::string text;
  } cases[] = {{-1, "oooo"}, {5, "5000"}, {0, "0000"}, {64, "0100"}, {(1 << 24) - 2, "nooo"}};
  for (const Case& c : cases) {
    std::uint8_t out[4];
    ASSERT_EQ(encodeInt(true, c.value, out), kStatusOk) << c.value;
    EXPECT_EQ(std::string(out, out + 4), c.text);
    std::int32_t back = 0;
    ASSERT_EQ(decodeInt(true, out, &back), kStatusOk);
    EXPECT_EQ(back, c.value);
  }
  // -2 and 1<<24 lie just outside the range the cases cover and are refused; '/' sits just below
  // '0', so it is not a digit.
  std::uint8_t out[4];
  EXPECT_EQ(encodeInt(true, -2, out), kSDIllegalValue);
  EXPECT_EQ(encodeInt(true, 1 << 24, out), kSDIllegalValue);
  std::int32_t v = 0;
  const std::uint8_t bad[] = {'0', '0', '/', '0'};
  EXPECT_EQ(decodeInt(true, bad, &v), kSDCannotDecodeAscii);
}

TEST(StorageEncodingTest, BinaryIntegersAreBigEndian) {
  std::uint8_t out[4];
  // Binary form puts the most significant byte first, and a negative value such as -5 round-trips
  // through the same four bytes.
  ASSERT_EQ(encodeInt(false, 0x01020304, out), kStatusOk);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  std::int32_t v = 0;
  ASSERT_EQ(encodeInt(false, -5, out), kStatusOk);
  ASSERT_EQ(decodeInt(false, out, &v), kStatusOk);
  EXPECT_EQ(v, -5);
}

TEST(StorageEncodingTest, EncodingFromEnvironment) {
  struct Case {
    const char* value;
    StorageEncoding expected;
  } cases[] = {{"ASCII", StorageEncoding::kAscii},
               {"ascii", StorageEncoding::kBinary},
               {"ASCII ", StorageEncoding::kBinary},
               {nullptr, StorageEncoding::kBinary}};
  // Only the exact upper-case word selects ASCII; a lower-case spelling, a trailing blank and an
  // unset variable all give binary.
  for (const Case& c : cases) {
    EnvVar format = c.value ? EnvVar("KRV_STORAGE_FORMAT", c.value) : EnvVar("KRV_STORAGE_FORMAT");
    EXPECT_EQ(encodingFromEnvironment(), c.expected) << (c.value ? c.value : "(unset)");
  }
}

// The characters a sequence left in its first data block, from position 1 up to its used length.
std::string asciiChars(StorageHandle& h, std::string_view name) {
  // Position 0 of a data block is skipped, so the returned range holds used minus one characters.
  std::int64_t at = blockOffset(dataBlockOf(h, kSDInformation, name));
  std::int32_t used = intAt(h, at + kUsedOffset);
  const auto& raw = rawBytes(h);
  return std::string(raw.begin() + at + 1, raw.begin() + at + used);
}

TEST(StorageEncodingTest, AsciiGroupsOfThreeAndOfOneWithFlush) {
  auto h = newMemoryFile(StorageEncoding::kAscii);
  // Each byte splits into its low six bits and its top two bits: 0xC1 gives 1 and 3, 0x42 gives 2
  // and 1, and 0x83 gives 3 and 2.
  const std::uint8_t a = 0xC1, b = 0x42, c = 0x83;  // high bits 3, 1, 2
  ASSERT_EQ(writeSequence(*h, kSDInformation, "three", {a, b, c}), kStatusOk);
  // A full group is the three low digits plus 48, then one character that packs the three top
  // pairs with weights 16, 4 and 1: 3*16+1*4+2+48 = 102.
  EXPECT_EQ(asciiChars(*h, "three"),
            std::string({char((a & 63) + 48), char((b & 63) + 48), char((c & 63) + 48),
                         char(3 * 16 + 1 * 4 + 2 + 48)}));

  ASSERT_EQ(SDCreateComponent(*h, kSDInformation, "one"), kStatusOk);
  SequenceRef* ref = nullptr;
  ASSERT_EQ(SDOpenSequence(*h, kSDInformation, "one", &ref), kStatusOk);
  ASSERT_EQ(SDBeginWrite(ref), kStatusOk);
  ASSERT_EQ(SDWriteByte(ref, 0xFF), kStatusOk);
  // Flushing writes a group of one byte at once, as a short group, instead of waiting for two more
  // bytes.
  ASSERT_EQ(SDFlush(ref), kStatusOk);
  ASSERT_EQ(SDCloseSequence(*h, ref), kStatusOk);
  // The short group is 0xFF's low bits as 63+48, its top bits alone as 3+48, then a newline.
  EXPECT_EQ(asciiChars(*h, "one"), std::string({char(63 + 48), char(3 + 48), '\n'}));

  std::vector<std::uint8_t> back;
  ASSERT_EQ(readSequence(*h, kSDInformation, "three", &back), kStatusOk);
  EXPECT_EQ(back, (std::vector<std::uint8_t>{a, b, c}));
  ASSERT_EQ(readSequence(*h, kSDInformation, "one", &back), kStatusOk);
  EXPECT_EQ(back, (std::vector<std::uint8_t>{0xFF}));
}

// Flushes at random points split groups anywhere and across blocks; every byte value survives.
TEST(StorageEncodingTest, AsciiGroupsBrokenAnywhereReadBack) {
  std::mt19937 rng(7);
  auto h = newMemoryFile(StorageEncoding::kAscii);
  std::vector<std::uint8_t> data(2000);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  ASSERT_EQ(SDCreateComponent(*h, kSDInformation, "s"), kStatusOk);
  SequenceRef* ref = nullptr;
  ASSERT_EQ(SDOpenSequence(*h, kSDInformation, "s", &ref), kStatusOk);
  ASSERT_EQ(SDBeginWrite(ref), kStatusOk);
  for (std::uint8_t b : data) {
    ASSERT_EQ(SDWriteByte(ref, b), kStatusOk);
    // About one byte in three is followed by a flush, so short groups of one and two bytes mix
    // with full ones; the fixed seed keeps the flush points the same on every run.
    if (rng() % 3 == 0) {
      ASSERT_EQ(SDFlush(ref), kStatusOk);
    }
  }
  ASSERT_EQ(SDCloseSequence(*h, ref), kStatusOk);
  std::vector<std::uint8_t> back;
  ASSERT_EQ(readSequence(*h, kSDInformation, "s", &back), kStatusOk);
  EXPECT_EQ(back, data);
}

TEST(StorageEncodingTest, SequenceOf256BytesFillsBlocks) {
  std::vector<std::uint8_t> data(256);
  for (int i = 0; i < 256; ++i) data[i] = static_cast<std::uint8_t>(i);
  for (auto encoding : {StorageEncoding::kBinary, StorageEncoding::kAscii}) {
    auto h = newMemoryFile(encoding);
    ASSERT_EQ(writeSequence(*h, kSDInformation, "s", data), kStatusOk);
    std::int64_t first = blockOffset(dataBlockOf(*h, kSDInformation, "s"));
    std::int32_t next = intAt(*h, first + kNextOffset);
    // Binary keeps the 256 bytes unchanged from the block's start, so they fill one block and its
    // next link stays -1.
    if (encoding == StorageEncoding::kBinary) {
      EXPECT_EQ(intAt(*h, first + kUsedOffset), 256);
      EXPECT_EQ(next, -1);
      EXPECT_TRUE(std::equal(data.begin(), data.end(), rawBytes(*h).begin() + first));
    } else {
      // 342 characters: two blocks, the first full.
      EXPECT_EQ(intAt(*h, first + kUsedOffset), 256);
      // 256 bytes make 85 full groups of four characters plus two characters for the last byte,
      // 85*4+2 = 342, so a second block must follow.
      ASSERT_NE(next, -1);
      EXPECT_EQ(intAt(*h, blockOffset(next) + kNextOffset), -1);
      // The first block is expected to carry 254 characters, which leaves 88; the used count adds
      // one for position 0, giving 89.
      EXPECT_EQ(intAt(*h, blockOffset(next) + kUsedOffset), 1 + 342 - 254);
    }
    std::vector<std::uint8_t> back;
    ASSERT_EQ(readSequence(*h, kSDInformation, "s", &back), kStatusOk);
    EXPECT_EQ(back, data);
  }
}

TEST(StorageEncodingTest, ShrinkingFreesBlocksThatAreReusedFirst) {
  for (auto encoding : {StorageEncoding::kBinary, StorageEncoding::kAscii}) {
    auto h = newMemoryFile(encoding);
    ASSERT_EQ(writeSequence(*h, kSDInformation, "s", std::vector<std::uint8_t>(1500, 'x')),
              kStatusOk);
    const std::int32_t highest = h->highest;
    const std::size_t size = rawBytes(*h).size();
    // Rewriting with five bytes puts the blocks the 1500-byte body no longer needs on the free
    // list.
    ASSERT_EQ(writeSequence(*h, kSDInformation, "s", bytesOf("short")), kStatusOk);
    EXPECT_NE(h->freeHead, -1);
    // 1000 bytes need no more blocks than were just freed, so taking freed blocks first leaves
    // both the highest block number and the file size unchanged.
    ASSERT_EQ(writeSequence(*h, kSDInformation17, "t", std::vector<std::uint8_t>(1000, 'y')),
              kStatusOk);
    EXPECT_EQ(h->highest, highest);
    EXPECT_EQ(rawBytes(*h).size(), size);
    std::vector<std::uint8_t> back;
    // Reading both sequences back shows that the reused blocks no longer belong to s.
    ASSERT_EQ(readSequence(*h, kSDInformation, "s", &back), kStatusOk);
    EXPECT_EQ(back, bytesOf("short"));
    ASSERT_EQ(readSequence(*h, kSDInformation17, "t", &back), kStatusOk);
    EXPECT_EQ(back, std::vector<std::uint8_t>(1000, 'y'));
  }
}

TEST(StorageEncodingTest, HeaderLayout) {
  for (auto encoding : {StorageEncoding::kBinary, StorageEncoding::kAscii}) {
    const bool ascii = encoding == StorageEncoding::kAscii;
    auto h = newMemoryFile(encoding, "Sys1", 1, 21);
    const auto& raw = rawBytes(*h);
    // Byte 0 marks the encoding, while bytes 24 to 27 hold the same tag in both encodings.
    EXPECT_EQ(raw[0], ascii ? 'A' : '-');
    EXPECT_EQ(std::string(raw.begin() + 24, raw.begin() + 28), "KRV2");
    EXPECT_EQ(intAt(*h, kVersionOffset), 21);
    // Revision 2 is written although only type 1 and version 21 were passed, and the type is also
    // copied into the header.
    EXPECT_EQ(intAt(*h, kRevisionOffset), 2);
    EXPECT_EQ(intAt(*h, kTypeCopyOffset), 1);
    // The name starts at byte 52 and ends with a newline in ASCII or a NUL in binary.
    EXPECT_EQ(std::string(raw.begin() + 52, raw.begin() + 57),
              std::string("Sys1") + (ascii ? '\n' : '\0'));
    // The header's highest block and root agree with the handle's fields right after creation.
    EXPECT_EQ(intAt(*h, kHighestOffset), h->highest);
    EXPECT_EQ(intAt(*h, kRootOffset), h->root);
  }
}

}  // namespace
}  // namespace krv
