// Helpers for storage tests: files in memory, raw views of their blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagram/SDLObject.h"
#include "diagram/StorageInternal.h"

namespace krv::test {

// The cast holds only for handles whose file is a MemoryBlockFile, as made by newMemoryFile and
// openBytes.
inline const std::vector<std::uint8_t>& rawBytes(StorageHandle& h) {
  return static_cast<MemoryBlockFile&>(*h.file).bytes();
}

// A new diagram file in memory, open for update.
inline std::unique_ptr<StorageHandle> newMemoryFile(StorageEncoding encoding,
                                                    std::string_view name = "D", int type = 1,
                                                    int version = 21) {
  // When the create fails, the test is marked failed, but h is still returned as SDCreateObject
  // left it.
  std::unique_ptr<StorageHandle> h;
  StorageStatus rc =
      SDCreateObject(std::make_unique<MemoryBlockFile>(), "mem", name, type, version, encoding, &h);
  EXPECT_EQ(rc, kStatusOk);
  return h;
}

// Opens a copy of bytes; returns the status.
inline StorageStatus openBytes(std::vector<std::uint8_t> bytes, int mode,
                               std::unique_ptr<StorageHandle>* h, std::string* name = nullptr,
                               int* type = nullptr, int* version = nullptr) {
  std::string n;
  // v goes in as kSDKeepFileVersion and is filled by SDOpenObject; each output pointer is written
  // only when the caller passed one.
  int t = 0, v = kSDKeepFileVersion;
  StorageStatus rc =
      SDOpenObject(std::make_unique<MemoryBlockFile>(std::move(bytes)), "mem", mode, &v, h, &n, &t);
  if (name) *name = n;
  if (type) *type = t;
  if (version) *version = v;
  return rc;
}

inline StorageStatus writeSequence(StorageHandle& h, int type, std::string_view name,
                                   const std::vector<std::uint8_t>& bytes) {
  // An existing component is overwritten rather than treated as an error, while any other nonzero
  // status ends the call before opening.
  StorageStatus rc = SDCreateComponent(h, type, name);
  if (rc && rc != kSDAlreadyExists) return rc;
  SequenceRef* ref = nullptr;
  if ((rc = SDOpenSequence(h, type, name, &ref))) return rc;
  rc = SDBeginWrite(ref);
  // Writing stops at the first byte that fails.
  for (std::size_t i = 0; rc == kStatusOk && i < bytes.size(); ++i) rc = SDWriteByte(ref, bytes[i]);
  // The sequence is closed even after a failed write, and the write's error is returned ahead of
  // the close's.
  StorageStatus closed = SDCloseSequence(h, ref);
  return rc ? rc : closed;
}

inline StorageStatus readSequence(StorageHandle& h, int type, std::string_view name,
                                  std::vector<std::uint8_t>* bytes) {
  SequenceRef* ref = nullptr;
  // The vector is cleared first, so on failure it holds only the bytes read before the error.
  bytes->clear();
  if (StorageStatus rc = SDOpenSequence(h, type, name, &ref)) return rc;
  StorageStatus rc = SDBeginRead(ref);
  for (bool atEnd = false; rc == kStatusOk;) {
    // The end is checked before each read, so an empty sequence yields no bytes.
    if ((rc = SDAtEnd(ref, &atEnd)) || atEnd) break;
    std::uint8_t b = 0;
    if ((rc = SDReadByte(ref, &b)) == kStatusOk) bytes->push_back(b);
  }
  StorageStatus closed = SDCloseSequence(h, ref);
  return rc ? rc : closed;
}

// The decoded integer at a file offset.
inline std::int32_t intAt(StorageHandle& h, std::int64_t offset) {
  std::int32_t v = 0;
  // Four bytes are decoded in the handle's encoding, so the offset plus four must lie within the
  // file.
  EXPECT_EQ(decodeInt(h.ascii, rawBytes(h).data() + offset, &v), kStatusOk);
  return v;
}

inline std::int32_t dataBlockOf(StorageHandle& h, int type, std::string_view name) {
  // The value stays -1 when the lookup fails, and the EXPECT reports that failure.
  std::int32_t block = -1;
  EXPECT_EQ(lookupComponent(h, type, name, &block), kStatusOk);
  return block;
}

inline std::vector<std::uint8_t> bytesOf(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace krv::test
