// Private to the storage layer: the byte layout of storage files, the handle and sequence
// reference records, and the block and directory primitives shared by its files.
//
// File layout (integers: binary = 4 bytes big-endian; ASCII = 4 characters of 6 bits each,
// least significant first, each the bits + '0'; 2^24-1 stands for -1):
//
//   offset  size  header field
//        0     1  'A' for ASCII, anything else binary (new binary files: '-')
//       24     4  "KRV2"
//       28     4  file version (editor data format)
//       32     4  storage revision (2)
//       36     4  head of the free-block list (-1 empty)
//       40     4  highest block number in use (-1 none)
//       44     4  directory root block (-1 empty directory)
//       48     4  copy of the object type
//       52   152  copy of the object name
//
//   Block n starts at 256 + 264 * n:
//   block offset  size  content
//              0   256  data (ASCII data blocks use positions 1..254, 0 and 255 are line feeds)
//            256     4  used length (directory blocks: entry count 0..4)
//            260     4  next block of the chain (-1 none)
//
//   Directory block (a B-tree node of order 5):
//   0, 51, 102, 153   51 each  names of entries 0..3
//   204 + 4i          4        component type of entry i
//   220 + 4i          4        first data block of entry i
//   236 + 4i          4        child i (i = 0..4), -1 none
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "diagram/Storage.h"

namespace krv {

inline constexpr int kStorageHeaderSize = 256;
inline constexpr int kBlockSize = 264;
inline constexpr int kBlockData = 256;
inline constexpr int kUsedOffset = 256;
inline constexpr int kNextOffset = 260;
inline constexpr int kMagicOffset = 24;
inline constexpr int kVersionOffset = 28;
inline constexpr int kRevisionOffset = 32;
inline constexpr int kFreeHeadOffset = 36;
inline constexpr int kHighestOffset = 40;
inline constexpr int kRootOffset = 44;
inline constexpr int kTypeCopyOffset = 48;
inline constexpr int kNameCopyOffset = 52;
inline constexpr int kNameCopySize = 152;
inline constexpr int kSlotSize = 51;
inline constexpr int kDirTypeOffset = 204;
inline constexpr int kDirDataOffset = 220;
inline constexpr int kDirChildOffset = 236;
inline constexpr int kMaxEntries = 4;
inline constexpr std::int32_t kAsciiMinusOne = (1 << 24) - 1;

using BlockImage = std::array<std::uint8_t, kBlockSize>;

struct EnumerationState {
  std::vector<int> types;
  std::size_t typeIndex = 0;
  ComponentKey last;
  bool active = false;
};

struct StorageHandle {
  std::unique_ptr<BlockFile> file;
  bool ascii = false;
  std::string path;
  int revision = 2;
  int mode = 0;
  std::int32_t freeHead = -1;
  std::int32_t highest = -1;
  std::int32_t root = -1;
  std::int64_t fileBlocks = 0;  // whole blocks present in the file
  EnumerationState enumeration;
  std::vector<std::unique_ptr<SequenceRef>> refs;
  // Directory blocks already read by a handle opened for reading, which never changes the file.
  std::vector<std::pair<std::int32_t, BlockImage>> directoryCache;
};

struct SequenceRef {
  StorageHandle* handle = nullptr;
  int state = 1;  // 1 bound, 2 reading, 3 writing
  std::int32_t first = -1;
  std::int32_t current = -1;
  BlockImage block{};
  int position = 0;
  int limit = 0;
  std::int32_t next = -1;    // reading: next block of the chain
  std::int64_t visited = 0;  // blocks entered since begin; bounds chains with a cycle
  // ASCII reading: decoded bytes of the current group and the look-ahead character.
  std::array<std::uint8_t, 3> group{};
  int groupCount = 0;
  int groupPos = 0;
  int lookahead = -2;  // -2 none loaded, -1 end of data
  // ASCII writing: collected high bits and the bytes in the open group.
  int bits = 0;
  int groupBytes = 0;
  // Writing: the rest of the chain as it was, and the blocks written since begin.
  std::int32_t oldNext = -1;
  std::unordered_set<std::int32_t> written;
};

// Integer fields.
StorageStatus encodeInt(bool ascii, std::int32_t value, std::uint8_t* out);
StorageStatus decodeInt(bool ascii, const std::uint8_t* in, std::int32_t* value);
// Filler of a fresh area: '-' (binary) or '+' with a line feed at every 16th position and at
// the last one (ASCII).
void fillFiller(bool ascii, std::uint8_t* area, std::size_t size);

// Header and block I/O; failures are recorded with the handle's path.
StorageStatus readAt(StorageHandle& h, std::int64_t offset, std::uint8_t* out, std::size_t size);
StorageStatus writeAt(StorageHandle& h, std::int64_t offset, const std::uint8_t* data,
                      std::size_t size);
StorageStatus readHeaderInt(StorageHandle& h, int offset, std::int32_t* value);
StorageStatus writeHeaderInt(StorageHandle& h, int offset, std::int32_t value);
std::int64_t blockOffset(std::int32_t block);
// 2201 for a negative pointer other than -1, 2203 for -1 or one past the highest block.
StorageStatus checkBlock(const StorageHandle& h, std::int32_t block);
StorageStatus readBlock(StorageHandle& h, std::int32_t block, BlockImage* image);
StorageStatus writeBlock(StorageHandle& h, std::int32_t block, const BlockImage& image);
StorageStatus blockInt(const StorageHandle& h, const BlockImage& image, int offset,
                       std::int32_t* value);
StorageStatus setBlockInt(const StorageHandle& h, BlockImage* image, int offset,
                          std::int32_t value);
// Used length of a data block, checked to lie in 0..256.
StorageStatus blockUsed(const StorageHandle& h, const BlockImage& image, std::int32_t* used);

// Free-block list.
StorageStatus allocateBlock(StorageHandle& h, std::int32_t* block);
StorageStatus freeChain(StorageHandle& h, std::int32_t first);
StorageStatus freeSingleBlock(StorageHandle& h, std::int32_t block);
// Blocks the file can hold; bounds every walk over chains and the directory.
std::int64_t blockBound(const StorageHandle& h);

// Directory.
int compareKeys(int typeA, std::string_view nameA, int typeB, std::string_view nameB);
StorageStatus checkComponentName(const StorageHandle& h, std::string_view name);
StorageStatus lookupComponent(StorageHandle& h, int type, std::string_view name,
                              std::int32_t* dataBlock);
StorageStatus insertComponent(StorageHandle& h, int type, std::string_view name,
                              std::int32_t dataBlock);
StorageStatus removeComponent(StorageHandle& h, int type, std::string_view name,
                              std::int32_t* dataBlock);
// The smallest key above (strict) or at or above the given key; *found false when none.
StorageStatus findKeyAfter(StorageHandle& h, int type, std::string_view name, bool strict,
                           bool* found, ComponentKey* key);

StorageStatus checkOpen(const StorageHandle& h);
StorageStatus checkWritable(const StorageHandle& h);
void storageWarning(std::string_view text);

}  // namespace krv
