// The byte store under a storage file: positioned reads and writes on an ordinary file or, for
// tests and fuzzing, on a buffer in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace krv {

class BlockFile {
 public:
  virtual ~BlockFile() = default;
  // Each returns 0 or the system error number of the failure. A read at or past the end of the
  // data is not a failure: *got tells how many bytes there were.
  virtual int readAt(std::int64_t offset, std::span<std::uint8_t> out, std::size_t* got) = 0;
  virtual int writeAt(std::int64_t offset, std::span<const std::uint8_t> data) = 0;
  virtual int size(std::int64_t* size) = 0;
  virtual int close() = 0;
};

// An ordinary file, read and written with pread and pwrite.
// A file on disk. Opened for writing (or created), it works on a temporary copy beside the file
// that close() syncs and renames over it: a writer stopped at any point leaves the old file
// whole, never a mix of old and new blocks. Dropped without close(), the copy is removed.
class PosixBlockFile final : public BlockFile {
 public:
  // Opens path for reading (writable false) or for reading and writing; *err gets errno.
  static std::unique_ptr<PosixBlockFile> open(const std::string& path, bool writable, int* err);
  // Creates or replaces path (permissions 0666 as limited by the file-creation mask) at close().
  static std::unique_ptr<PosixBlockFile> create(const std::string& path, int* err);
  ~PosixBlockFile() override;

  int readAt(std::int64_t offset, std::span<std::uint8_t> out, std::size_t* got) override;
  int writeAt(std::int64_t offset, std::span<const std::uint8_t> data) override;
  int size(std::int64_t* size) override;
  int close() override;

 private:
  explicit PosixBlockFile(int fd) : fd_(fd) {}
  static std::unique_ptr<PosixBlockFile> writableCopy(const std::string& path, int from, int* err);
  int fd_;
  std::string target_;     // the file the copy replaces at close(); empty when read-only
  std::string temporary_;  // the copy's own name while it is written
};

// Bytes in memory that the caller keeps: the storage layer owns and closes its block file, and
// a file changed in memory is still wanted afterwards, to be written through the atomic writer.
class BorrowedBufferFile final : public BlockFile {
 public:
  explicit BorrowedBufferFile(std::vector<std::uint8_t>* bytes) : bytes_(bytes) {}

  int readAt(std::int64_t offset, std::span<std::uint8_t> out, std::size_t* got) override;
  int writeAt(std::int64_t offset, std::span<const std::uint8_t> data) override;
  int size(std::int64_t* size) override;
  int close() override { return 0; }

 private:
  std::vector<std::uint8_t>* bytes_;
};

// Bytes in memory; writes past the end grow the buffer (the gap is zero-filled).
class MemoryBlockFile final : public BlockFile {
 public:
  MemoryBlockFile() = default;
  explicit MemoryBlockFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  int readAt(std::int64_t offset, std::span<std::uint8_t> out, std::size_t* got) override;
  int writeAt(std::int64_t offset, std::span<const std::uint8_t> data) override;
  int size(std::int64_t* size) override;
  int close() override { return 0; }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace krv
