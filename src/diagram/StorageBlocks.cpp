// Integer encodings, header fields, block I/O and the free-block list.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagram/StorageInternal.h"

namespace krv {
namespace {
// Function-local static holding the one error number and path shared by every handle; each
// recordStorageError overwrites both fields, so lastStorageError reports only the most recent
// failure.
StorageErrorRecord& errorRecord() {
  static StorageErrorRecord record;
  return record;
}

// Standard output may be carrying what a command was asked for (krvstore cat, -files), so a
// warning without a sink of its own goes to standard error.
void writeToStderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Starts as writeToStderr; setStorageWarningSink replaces it for all later warnings, and a sink
// that tests false makes storageWarning drop the text.
StorageWarningSink& warningSink() {
  static StorageWarningSink sink = writeToStderr;
  return sink;
}

// The returned pointer lives as long as h.path is unchanged; recordStorageError copies it into its
// own string before that can matter.
const char* pathForMessages(const StorageHandle& h) {
  return h.path.empty() ? "No Name" : h.path.c_str();
}
}  // namespace

// Only the exact value "ASCII" selects the ASCII encoding; an unset variable or any other
// spelling, lowercase included, gives binary.
StorageEncoding encodingFromEnvironment() {
  const char* value = std::getenv("KRV_STORAGE_FORMAT");
  if (value && std::strcmp(value, "ASCII") == 0) return StorageEncoding::kAscii;
  return StorageEncoding::kBinary;
}

const StorageErrorRecord& lastStorageError() { return errorRecord(); }

void recordStorageError(int errorNumber, std::string_view path) {
  errorRecord().errorNumber = errorNumber;
  errorRecord().path = std::string(path);
}

void setStorageWarningSink(StorageWarningSink sink) { warningSink() = sink; }

void storageWarning(std::string_view text) {
  if (warningSink()) warningSink()(text);
}

// Binary writes the two's-complement bits big-endian, so any value fits. ASCII writes four 6-bit
// digits, least significant first, each offset by '0'. For example, 65 is 1 + 1*64, giving "1100".
StorageStatus encodeInt(bool ascii, std::int32_t value, std::uint8_t* out) {
  if (!ascii) {
    std::uint32_t u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(u >> (24 - 8 * i));
    return kStatusOk;
  }
  // ASCII holds only -1..2^24-2, because 2^24-1 is the code reserved for -1.
  if (value < -1 || value > kAsciiMinusOne - 1) return kSDIllegalValue;
  std::uint32_t u = value == -1 ? kAsciiMinusOne : static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(((u >> (6 * i)) & 63) + '0');
  return kStatusOk;
}

// Binary rebuilds the big-endian word and reinterprets it as signed, so negative values
// round-trip. ASCII reads from the last digit down to the first, so "1100" yields 0, 0, 1, 1 and
// ends as 65. On failure *value is left untouched.
StorageStatus decodeInt(bool ascii, const std::uint8_t* in, std::int32_t* value) {
  if (!ascii) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u = (u << 8) | in[i];
    *value = static_cast<std::int32_t>(u);
    return kStatusOk;
  }
  std::int32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    // Each digit must lie in '0'..'0'+63, otherwise the field is not ASCII-encoded.
    if (in[i] < '0' || in[i] > '0' + 63) return kSDCannotDecodeAscii;
    v = (v << 6) | (in[i] - '0');
  }
  *value = v == kAsciiMinusOne ? -1 : v;
  return kStatusOk;
}

// For a 264-byte ASCII block, the line feeds fall at 0, 16, ..., 256 and at 263, which keeps the
// file split into short text lines.
void fillFiller(bool ascii, std::uint8_t* area, std::size_t size) {
  if (!ascii) {
    std::memset(area, '-', size);
    return;
  }
  for (std::size_t i = 0; i < size; ++i) area[i] = (i % 16 == 0) ? '\n' : '+';
  if (size > 0) area[size - 1] = '\n';
}

StorageStatus readAt(StorageHandle& h, std::int64_t offset, std::uint8_t* out, std::size_t size) {
  std::size_t got = 0;
  // The file layer returns a nonzero error number on failure and reports the bytes actually read
  // through got.
  if (int err = h.file->readAt(offset, {out, size}, &got)) {
    recordStorageError(err, pathForMessages(h));
    return kSDCannotRead;
  }
  // A short read means the file ends where a block or field should be.
  return got == size ? kStatusOk : kSDIllegalBlock;
}

StorageStatus writeAt(StorageHandle& h, std::int64_t offset, const std::uint8_t* data,
                      std::size_t size) {
  if (int err = h.file->writeAt(offset, {data, size})) {
    recordStorageError(err, pathForMessages(h));
    return kSDCannotWrite;
  }
  return kStatusOk;
}

// The offset is absolute within the file. The 4 raw bytes are decoded with the handle's encoding.
StorageStatus readHeaderInt(StorageHandle& h, int offset, std::int32_t* value) {
  std::uint8_t raw[4];
  if (StorageStatus rc = readAt(h, offset, raw, 4)) {
    return rc == kSDIllegalBlock ? kSDNoSDLObject : rc;  // the file ends inside its header
  }
  return decodeInt(h.ascii, raw, value);
}

StorageStatus writeHeaderInt(StorageHandle& h, int offset, std::int32_t value) {
  std::uint8_t raw[4];
  // Encoding comes first, so an ASCII value out of range fails before any byte is written.
  if (StorageStatus rc = encodeInt(h.ascii, value, raw)) return rc;
  return writeAt(h, offset, raw, 4);
}

// Computed in 64 bits so large block numbers cannot overflow int. For example, block 2 starts at
// 256 + 264*2 = 784.
std::int64_t blockOffset(std::int32_t block) {
  return kStorageHeaderSize + static_cast<std::int64_t>(kBlockSize) * block;
}

// -1 is the "none" pointer, so it is refused as a block to read or write here, like any number
// above highest.
StorageStatus checkBlock(const StorageHandle& h, std::int32_t block) {
  if (block < -1) return kSDNegativeBlock;
  if (block == -1 || block > h.highest) return kSDIllegalBlock;
  return kStatusOk;
}

StorageStatus readBlock(StorageHandle& h, std::int32_t block, BlockImage* image) {
  if (StorageStatus rc = checkBlock(h, block)) return rc;
  return readAt(h, blockOffset(block), image->data(), kBlockSize);
}

StorageStatus writeBlock(StorageHandle& h, std::int32_t block, const BlockImage& image) {
  if (StorageStatus rc = checkBlock(h, block)) return rc;
  return writeAt(h, blockOffset(block), image.data(), kBlockSize);
}

// The caller must pick an offset with 4 bytes left in the image, such as kUsedOffset or
// kNextOffset.
StorageStatus blockInt(const StorageHandle& h, const BlockImage& image, int offset,
                       std::int32_t* value) {
  return decodeInt(h.ascii, image.data() + offset, value);
}

StorageStatus setBlockInt(const StorageHandle& h, BlockImage* image, int offset,
                          std::int32_t value) {
  return encodeInt(h.ascii, value, image->data() + offset);
}

// Any value outside 0..256 is rejected with the same status, including one that is too large.
StorageStatus blockUsed(const StorageHandle& h, const BlockImage& image, std::int32_t* used) {
  if (StorageStatus rc = blockInt(h, image, kUsedOffset, used)) return rc;
  if (*used < 0 || *used > kBlockData) return kSDNegativeSize;
  return kStatusOk;
}

// Whichever is smaller: the header's block count or the whole blocks in the file. For example,
// highest 9 in a file holding 7 blocks gives 7.
std::int64_t blockBound(const StorageHandle& h) {
  return std::min<std::int64_t>(static_cast<std::int64_t>(h.highest) + 1, h.fileBlocks);
}

// Reuses the head of the free list when there is one. Otherwise it appends block highest+1. Either
// way the block is returned with used 0 and next -1.
StorageStatus allocateBlock(StorageHandle& h, std::int32_t* block) {
  BlockImage image;
  if (h.freeHead != -1) {
    std::int32_t head = h.freeHead, next = -1;
    if (StorageStatus rc = readBlock(h, head, &image)) return rc;
    if (StorageStatus rc = blockInt(h, image, kNextOffset, &next)) return rc;
    if (next != -1) {
      // The successor is checked before anything is written, so a damaged list fails without
      // changing the file.
      if (StorageStatus rc = checkBlock(h, next)) return rc;
      // A block linked to itself would otherwise stay at the head and be handed out twice.
      if (next == head) return kSDIllegalBlock;
    }
    if (StorageStatus rc = setBlockInt(h, &image, kUsedOffset, 0)) return rc;
    if (StorageStatus rc = setBlockInt(h, &image, kNextOffset, -1)) return rc;
    if (StorageStatus rc = writeBlock(h, head, image)) return rc;
    if (StorageStatus rc = writeHeaderInt(h, kFreeHeadOffset, next)) return rc;
    h.freeHead = next;
    *block = head;
    return kStatusOk;
  }
  std::int32_t fresh = h.highest + 1;
  std::int64_t size = 0;
  if (int err = h.file->size(&size)) {
    recordStorageError(err, pathForMessages(h));
    return kSDCannotRead;
  }
  // A header that claims more blocks than the file holds would make the file grow a gap.
  if (fresh < 0 || blockOffset(fresh) > size) return kSDIllegalBlock;
  // ASCII block numbers from 2^24-1 upward cannot be encoded, since that code means -1.
  if (h.ascii && fresh > kAsciiMinusOne - 1) return kSDIllegalValue;
  fillFiller(h.ascii, image.data(), kBlockSize);
  if (StorageStatus rc = setBlockInt(h, &image, kUsedOffset, 0)) return rc;
  if (StorageStatus rc = setBlockInt(h, &image, kNextOffset, -1)) return rc;
  if (StorageStatus rc = writeAt(h, blockOffset(fresh), image.data(), kBlockSize)) return rc;
  if (h.ascii) {
    const std::uint8_t lf = '\n';
    // The line feed sits just past the new block, where the next block would start, and the next
    // append overwrites it.
    if (StorageStatus rc = writeAt(h, blockOffset(fresh) + kBlockSize, &lf, 1)) return rc;
  }
  // The header's highest is raised only after the block is on disk, so a failed write leaves the
  // header pointing at existing blocks.
  if (StorageStatus rc = writeHeaderInt(h, kHighestOffset, fresh)) return rc;
  h.highest = fresh;
  h.fileBlocks = std::max<std::int64_t>(h.fileBlocks, fresh + 1);
  *block = fresh;
  return kStatusOk;
}

// Pushes the block onto the front of the free list. Its used length is left as it was, since
// allocateBlock resets it on reuse.
StorageStatus freeSingleBlock(StorageHandle& h, std::int32_t block) {
  BlockImage image;
  if (StorageStatus rc = readBlock(h, block, &image)) return rc;
  if (StorageStatus rc = setBlockInt(h, &image, kNextOffset, h.freeHead)) return rc;
  if (StorageStatus rc = writeBlock(h, block, image)) return rc;
  if (StorageStatus rc = writeHeaderInt(h, kFreeHeadOffset, block)) return rc;
  h.freeHead = block;
  return kStatusOk;
}

// Splices the whole chain onto the free list with a single block write. For example, chain 3→5
// with free head 7 becomes the list 3→5→7.
StorageStatus freeChain(StorageHandle& h, std::int32_t first) {
  if (first == -1) return kStatusOk;
  BlockImage image;
  std::int32_t last = first, next = -1;
  for (std::int64_t steps = 0;; ++steps) {
    if (steps > blockBound(h)) return kSDIllegalBlock;  // the chain runs in a cycle
    if (StorageStatus rc = readBlock(h, last, &image)) return rc;
    if (StorageStatus rc = blockInt(h, image, kNextOffset, &next)) return rc;
    if (next == -1) break;
    last = next;
  }
  // image still holds the last block of the chain, the one whose next was -1.
  if (StorageStatus rc = setBlockInt(h, &image, kNextOffset, h.freeHead)) return rc;
  if (StorageStatus rc = writeBlock(h, last, image)) return rc;
  if (StorageStatus rc = writeHeaderInt(h, kFreeHeadOffset, first)) return rc;
  h.freeHead = first;
  return kStatusOk;
}

// A handle keeps mode 0 from construction until openOn or createOn sets it, so such a handle fails
// here.
StorageStatus checkOpen(const StorageHandle& h) {
  return (h.mode == kSDModeRead || h.mode == kSDModeUpdate) ? kStatusOk : kSDNotReadMode;
}

StorageStatus checkWritable(const StorageHandle& h) {
  if (StorageStatus rc = checkOpen(h)) return rc;
  return h.mode == kSDModeUpdate ? kStatusOk : kSDNotWriteMode;
}

}  // namespace krv
