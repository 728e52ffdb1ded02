// Files damaged by another tool: every kind of confusion ends in its status, never in a hang,
// a crash or an allocation the size of a bogus number.
#include <functional>

#include "StorageTestUtil.h"
#include "diagram/SDDataSequence.h"

namespace krv {
namespace {
using namespace test;

// Writes a 32-bit value in the handle's own encoding straight into the file bytes, so the damage
// is seen on the next read.
void patchInt(StorageHandle& h, std::int64_t offset, std::int32_t value) {
  std::uint8_t raw[4];
  ASSERT_EQ(encodeInt(h.ascii, value, raw), kStatusOk);
  ASSERT_EQ(h.file->writeAt(offset, {raw, 4}), 0);
}

// A file with a three-block sequence "s", an information sequence "info" and enough components
// for a directory of more than one level.
std::vector<std::uint8_t> sampleFile(StorageEncoding encoding) {
  auto h = newMemoryFile(encoding);
  EXPECT_EQ(writeSequence(*h, 9, "s", std::vector<std::uint8_t>(600, 'x')), kStatusOk);
  for (const char* n : {"a", "b", "c", "d"}) EXPECT_EQ(SDCreateComponent(*h, 17, n), kStatusOk);
  return rawBytes(*h);
}

// Byte offset of the first data block of sequence s, type 9.
std::int64_t blockOf(StorageHandle& h, std::string_view name) {
  return blockOffset(dataBlockOf(h, 9, name));
}

struct Damage {
  const char* what;
  std::function<void(StorageHandle&)> patch;
  StorageStatus expected;
  bool binaryOnly = false;  // ASCII integers cannot hold values below -1
};

TEST(CorruptFileTest, DamagedChainsAndDirectories) {
  const Damage damages[] = {
      {"chain runs in a cycle",
       [](StorageHandle& h) {
         std::int64_t first = blockOf(h, "s");
         std::int32_t second = intAt(h, first + kNextOffset);
         // The second block's next pointer is set back to the first block, so a chain walk without
         // a check would never end.
         patchInt(h, blockOffset(second) + kNextOffset, dataBlockOf(h, 9, "s"));
       },
       kSDIllegalBlock},
      {"chain points past the end of the file",
       [](StorageHandle& h) {
         // The header's highest-block field and the handle's copy both rise to 1 << 22, so the
         // pointer (1 << 22) - 1 sits inside the claimed range and only the real file length can
         // reject it.
         patchInt(h, kHighestOffset, 1 << 22);
         h.highest = 1 << 22;
         patchInt(h, blockOf(h, "s") + kNextOffset, (1 << 22) - 1);
       },
       kSDIllegalBlock},
      {"negative block pointer",
       [](StorageHandle& h) { patchInt(h, blockOf(h, "s") + kNextOffset, -7); }, kSDNegativeBlock,
       true},
      {"negative used length",
       [](StorageHandle& h) { patchInt(h, blockOf(h, "s") + kUsedOffset, -3); }, kSDNegativeSize,
       true},
      {"used length beyond the block",
       [](StorageHandle& h) { patchInt(h, blockOf(h, "s") + kUsedOffset, 300); }, kSDNegativeSize},
      {"directory child points back to the root",
       [](StorageHandle& h) {
         // The first five child slots of the root point at the root itself, so a descent returns
         // to where it began.
         for (int i = 0; i < 5; ++i)
           patchInt(h, blockOffset(h.root) + kDirChildOffset + 4 * i, h.root);
       },
       kSDBTreeIndex},
      {"directory entry count out of range",
       [](StorageHandle& h) { patchInt(h, blockOffset(h.root) + kUsedOffset, 9); }, kSDBTreeIndex},
      {"file cut short",
       [](StorageHandle& h) {
         auto& mem = static_cast<MemoryBlockFile&>(*h.file);
         std::vector<std::uint8_t> bytes = mem.bytes();
         bytes.resize(blockOf(h, "s") + 100);
         mem = MemoryBlockFile(bytes);
         // The file keeps 100 bytes of the sequence's first block. Dividing the bytes after the
         // header by the block size drops that partial block from fileBlocks.
         h.fileBlocks = (static_cast<std::int64_t>(bytes.size()) - kStorageHeaderSize) / kBlockSize;
       },
       kSDIllegalBlock},
  };
  for (auto encoding : {StorageEncoding::kBinary, StorageEncoding::kAscii}) {
    for (const Damage& d : damages) {
      // Each damage is applied to a fresh read-only copy in both encodings, except those an ASCII
      // integer cannot express.
      if (encoding == StorageEncoding::kAscii && d.binaryOnly) continue;
      std::unique_ptr<StorageHandle> h;
      ASSERT_EQ(openBytes(sampleFile(encoding), kSDModeRead, &h), kStatusOk);
      d.patch(*h);
      // The damage is made under the open handle: forget the directory blocks it read so far.
      h->directoryCache.clear();
      std::vector<std::uint8_t> bytes;
      std::string name;
      int type = 0;
      // Chain damage shows while s is read. If that succeeds, every component is listed until
      // kSDNoSuccessor and then a lookup by name runs, so a broken directory is met on one of
      // these paths.
      StorageStatus rc = readSequence(*h, 9, "s", &bytes);
      if (rc == kStatusOk) {
        // Damage in the directory shows on the way to the components.
        rc = SDFirstComponent(*h, -2, &type, &name);
        while (rc == kStatusOk) rc = SDNextComponent(*h, -2, &type, &name);
        if (rc == kSDNoSuccessor) rc = SDGetString(*h, 8, "A", &name);
      }
      EXPECT_EQ(rc, d.expected) << d.what
                                << (encoding == StorageEncoding::kAscii ? " (ascii)" : "");
    }
  }
}

TEST(CorruptFileTest, DamagedHeaders) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> patch;
    StorageStatus expected;
  } cases[] = {
      {"no magic", [](auto& b) { b[25] = 'X'; }, kSDNoSDLObject},
      {"cut inside the header", [](auto& b) { b.resize(30); }, kSDNoSDLObject},
      {"empty file", [](auto& b) { b.clear(); }, kSDNoSDLObject},
      {"ASCII field that is not a number", [](auto& b) { b[44] = '~'; }, kSDCannotDecodeAscii},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = sampleFile(StorageEncoding::kAscii);
    c.patch(bytes);
    std::unique_ptr<StorageHandle> h;
    // The bytes are damaged before opening, so the open itself must report the header status.
    EXPECT_EQ(openBytes(bytes, kSDModeRead, &h), c.expected) << c.what;
  }
  std::vector<std::uint8_t> bytes = sampleFile(StorageEncoding::kBinary);
  std::copy_n("\xff\xff\xff\xf0", 4, bytes.begin() + kRootOffset);
  std::unique_ptr<StorageHandle> h;
  // A negative value in the binary root field is refused at open.
  EXPECT_EQ(openBytes(bytes, kSDModeRead, &h), kSDNegativeBlock);
}

// ASCII groups must hold at least two characters from '0' to 'o'; reading past the last byte
// is 2112 in both encodings.
TEST(CorruptFileTest, AsciiGroupsThatCannotBeDecoded) {
  struct Case {
    const char* what;
    std::string chars;  // what replaces the group "1" + bits at block positions 1 and 2
    StorageStatus expected;
  } cases[] = {
      {"one character before a line feed", "1\n", kSDCannotDecodeAscii},
      {"character above 'o'", "~0", kSDCannotDecodeAscii},
      {"character below '0'", "1 ", kSDCannotDecodeAscii},
      {"intact", "10", kStatusOk},
  };
  for (const Case& c : cases) {
    auto h = newMemoryFile(StorageEncoding::kAscii);
    ASSERT_EQ(writeSequence(*h, 9, "s", {'1'}), kStatusOk);
    const std::int64_t at = blockOffset(dataBlockOf(*h, 9, "s"));
    // Only the two bytes at block positions 1 and 2 are overwritten; of the cases, only "10"
    // decodes.
    ASSERT_EQ(h->file->writeAt(at + 1, bytesOf(c.chars)), 0);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(readSequence(*h, 9, "s", &bytes), c.expected) << c.what;
  }
  for (auto encoding : {StorageEncoding::kBinary, StorageEncoding::kAscii}) {
    auto h = newMemoryFile(encoding);
    ASSERT_EQ(writeSequence(*h, 9, "s", {'a'}), kStatusOk);
    SequenceRef* ref = nullptr;
    std::uint8_t b = 0;
    ASSERT_EQ(SDOpenSequence(*h, 9, "s", &ref), kStatusOk);
    // A reference refuses reads until SDBeginRead and writes while reading, reports the end after
    // its one byte, and closes only through the handle that opened it.
    EXPECT_EQ(SDReadByte(ref, &b), kSDRefNotReading);
    ASSERT_EQ(SDBeginRead(ref), kStatusOk);
    EXPECT_EQ(SDWriteByte(ref, 'x'), kSDRefNotWriting);
    ASSERT_EQ(SDReadByte(ref, &b), kStatusOk);
    EXPECT_EQ(b, 'a');
    EXPECT_EQ(SDReadByte(ref, &b), kSDEndOfSequence);
    StorageHandle other;
    EXPECT_EQ(SDCloseSequence(other, ref), kSDRefNotBound);
    EXPECT_EQ(SDCloseSequence(*h, ref), kStatusOk);
  }
}

// A header claiming more blocks than the file holds must not make an update grow the file.
TEST(CorruptFileTest, BogusHighestBlockDoesNotGrowTheFile) {
  std::vector<std::uint8_t> bytes = sampleFile(StorageEncoding::kBinary);
  std::copy_n("\x10\x00\x00\x00", 4, bytes.begin() + kHighestOffset);
  std::unique_ptr<StorageHandle> h;
  ASSERT_EQ(openBytes(bytes, kSDModeUpdate, &h), kStatusOk);
  // The update open succeeds, but allocating a block for the new component fails, and the file
  // keeps its size.
  EXPECT_EQ(SDCreateComponent(*h, 9, "new"), kSDIllegalBlock);
  EXPECT_EQ(rawBytes(*h).size(), bytes.size());
}

// Reads every node of an information sequence, keeping the status of a failure.
class ReadEverything final : public SDInputDataSequence {
 public:
  using SDInputDataSequence::SDInputDataSequence;

 protected:
  bool attribute(int, std::span<const std::uint8_t>) override { return true; }
  bool node(int, std::int32_t, int, int, int, void*) override {
    // Skips the attribute list and reads the children, returning false as soon as either fails.
    return skipAttributeList() && readChildren(nullptr);
  }
};

std::string nested(int depth) {
  // Starts with an empty "()" and appends depth copies of the same 13-byte node start with nothing
  // closing them, so each nests in the one before.
  std::string data = "()";
  for (int i = 0; i < depth; ++i)
    data += std::string("[\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00()", 13);
  return data;
}

// Information whose attribute lengths lie or whose nodes nest without end.
TEST(CorruptFileTest, DamagedInformation) {
  struct Case {
    const char* what;
    std::string bytes;
    StorageStatus expected;
  } cases[] = {
      {"negative attribute length", std::string("(!\xff\xff\xff\xff", 6) + "xx)}", kSDNegativeSize},
      {"length past the end", std::string("(!\xff\xff\xff\x7f\x01\x00", 8) + "abc)}",
       kSDEndOfSequence},
      {"length shorter than the tag", std::string("(!\x01\x00\x00\x00", 6) + "x)}",
       kSDReadInfoError},
      {"cut inside a node header", "()[\x01\x00\x02", kSDEndOfSequence},
      {"nodes nested too deeply", nested(SDInputDataSequence::kMaxDepth + 2), kSDReadInfoError},
  };
  for (const Case& c : cases) {
    auto h = newMemoryFile(StorageEncoding::kBinary);
    ASSERT_EQ(writeSequence(*h, 9, "info", bytesOf(c.bytes)), kStatusOk);
    SDLObject object;
    std::string err;
    ASSERT_TRUE(object.openForReading(std::make_unique<MemoryBlockFile>(rawBytes(*h)), "mem",
                                      nullptr, nullptr, nullptr, &err))
        << err;
    ReadEverything reader(object);
    EXPECT_FALSE(reader.read(9, "info", &err)) << c.what;
    EXPECT_EQ(reader.status(), c.expected) << c.what;
    // The error text handed back is the standard text for the same status.
    EXPECT_EQ(err, storageErrorText(c.expected)) << c.what;
  }
}

// Skipping needs no recursion, however deep the nodes nest.
TEST(CorruptFileTest, SkippingDeepNodesNeedsNoRecursion) {
  auto h = newMemoryFile(StorageEncoding::kBinary);
  // Dropping the leading "()" and adding 100000 closing brackets makes one node nested 100000
  // levels deep.
  std::string data = nested(100000).substr(2) + std::string(100000, ']');
  ASSERT_EQ(writeSequence(*h, 9, "deep", bytesOf(data)), kStatusOk);
  SequenceRef* ref = nullptr;
  ASSERT_EQ(SDOpenSequence(*h, 9, "deep", &ref), kStatusOk);
  ASSERT_EQ(SDBeginRead(ref), kStatusOk);
  bool more = false;
  int type = 0, e1 = 0, e2 = 0;
  std::int32_t id = 0;
  ASSERT_EQ(SDNextNode(ref, &more), kStatusOk);
  ASSERT_EQ(SDReadNodeHeader(ref, &type, &id, &e1, &e2), kStatusOk);
  // One SDSkipNode call passes the whole subtree, after which the sequence is at its end.
  EXPECT_EQ(SDSkipNode(ref), kStatusOk);
  bool atEnd = false;
  ASSERT_EQ(SDAtEnd(ref, &atEnd), kStatusOk);
  EXPECT_TRUE(atEnd);
  ASSERT_EQ(SDCloseSequence(*h, ref), kStatusOk);
}

}  // namespace
}  // namespace krv
