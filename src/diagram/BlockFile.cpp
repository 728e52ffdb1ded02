/*
 * Implements the byte stores behind storage files. A PosixBlockFile opened read-only works on the
 * file itself. Opened for writing or created, it writes into a mkstemp copy beside the target, and
 * close() fsyncs that copy, renames it over the target and then fsyncs the directory.
 * MemoryBlockFile and BorrowedBufferFile share one pair of read and write helpers on a byte
 * vector: the first owns its vector, the second works on a vector its caller keeps. Every method
 * returns 0 or an errno value, and a read that runs into the end of the data reports the bytes it
 * got through *got rather than failing.
 */
#include "diagram/BlockFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/AtomicFile.h"

namespace krv {

namespace {
// What a stopped writer left beside path goes before a new copy is made.
void removeLeftovers(const std::string& path) { (void)removeStaleTemporaries(path); }
}  // namespace

// Leftovers of an earlier stopped writer are removed first, then mkstemp makes a unique sibling by
// replacing the trailing X's of path.XXXXXX. The copy takes from's permission bits, or 0666 less
// the umask when from < 0, and then from's contents are copied in 64 KiB chunks. On any failure
// the unique_ptr is dropped, and its destructor closes and unlinks the temporary, so the target is
// never touched.
std::unique_ptr<PosixBlockFile> PosixBlockFile::writableCopy(const std::string& path, int from,
                                                             int* err) {
  removeLeftovers(path);
  std::string tmpl = path + ".XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    *err = errno;
    return nullptr;
  }
  auto file = std::unique_ptr<PosixBlockFile>(new PosixBlockFile(fd));
  file->target_ = path;
  file->temporary_ = tmpl;
  struct stat st {};
  // The umask can only be read by setting it, so it is set to 0 and restored at once; a mask of
  // 022 gives a new file 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // Masking with 07777 keeps the setuid, setgid and sticky bits too, so the replacement carries
  // exactly the mode of the file it replaces.
  mode_t mode = from >= 0 && ::fstat(from, &st) == 0 ? (st.st_mode & 07777) : (0666 & ~mask);
  if (::fchmod(fd, mode) != 0) {
    *err = errno;
    return nullptr;
  }
  if (from < 0) return file;
  std::uint8_t buf[65536];
  for (std::int64_t at = 0;;) {
    ssize_t n = ::pread(from, buf, sizeof buf, at);
    // A read interrupted by a signal is retried at the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = errno;
      return nullptr;
    }
    // pread returning 0 means the end of from, so the whole source has been copied.
    if (n == 0) break;
    if (int rc = file->writeAt(at, std::span<const std::uint8_t>(buf, static_cast<size_t>(n)))) {
      *err = rc;
      return nullptr;
    }
    at += n;
  }
  return file;
}

std::unique_ptr<PosixBlockFile> PosixBlockFile::open(const std::string& path, bool writable,
                                                     int* err) {
  // O_NONBLOCK: a FIFO named as a diagram file must not hold the open up; only regular files
  // are storage files.
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *err = errno;
    return nullptr;
  }
  struct stat st {};
  // Only regular files are accepted; a directory reports EISDIR and anything else EINVAL.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, 0);
  *err = 0;
  // Read-only: no target or temporary is set, so close() just closes the descriptor.
  if (!writable) return std::unique_ptr<PosixBlockFile>(new PosixBlockFile(fd));
  // The descriptor opened here only feeds the copy and is closed once copying ends; every write
  // goes to the copy, and writableCopy's error stays in *err.
  auto copy = writableCopy(path, fd, err);
  ::close(fd);
  return copy;
}

std::unique_ptr<PosixBlockFile> PosixBlockFile::create(const std::string& path, int* err) {
  *err = 0;
  return writableCopy(path, -1, err);
}

// The temporary name is still set only when close() was never called or failed, so an unfinished
// copy is deleted.
PosixBlockFile::~PosixBlockFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

// Loops until out is full or the end is reached: reading 100 bytes at offset 950 of a 1000-byte
// file sets *got to 50 and returns 0.
int PosixBlockFile::readAt(std::int64_t offset, std::span<std::uint8_t> out, std::size_t* got) {
  *got = 0;
  while (*got < out.size()) {
    ssize_t n = ::pread(fd_, out.data() + *got, out.size() - *got, offset + *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    *got += static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixBlockFile::writeAt(std::int64_t offset, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  // pwrite may write less than asked, so the loop resumes after the bytes already written.
  while (done < data.size()) {
    ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixBlockFile::size(std::int64_t* size) {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return errno;
  *size = st.st_size;
  return 0;
}

int PosixBlockFile::close() {
  // fd_ is reset before anything else, so a second close() returns 0.
  int fd = fd_;
  fd_ = -1;
  if (fd < 0) return 0;
  if (temporary_.empty()) return ::close(fd) != 0 ? errno : 0;
  // The copy's data is synced before the rename, so the name never points at a file whose blocks
  // are not yet on disk.
  int rc = ::fsync(fd) != 0 ? errno : 0;
  if (::close(fd) != 0 && rc == 0) rc = errno;
  if (rc == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) rc = errno;
  if (rc != 0) return rc;  // the destructor removes the copy; the file stays as it was
  // After the rename the temporary name no longer exists, and clearing it keeps the destructor
  // from unlinking anything.
  temporary_.clear();
  // "/d/x" gives "/d/" and a bare "x" gives "", which opens "."; syncing the directory makes the
  // rename itself durable, and a failure there is ignored.
  std::string dir = target_.substr(0, target_.rfind('/') + 1);
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

namespace {

// A 10-byte buffer read at offset 8 into 5 bytes gives *got 2; an offset at or past the end gives
// 0 bytes and success.
int readBuffer(const std::vector<std::uint8_t>& bytes, std::int64_t offset,
               std::span<std::uint8_t> out, std::size_t* got) {
  *got = 0;
  if (offset < 0) return EINVAL;
  if (static_cast<std::uint64_t>(offset) >= bytes.size()) return 0;
  *got = std::min(out.size(), bytes.size() - static_cast<std::size_t>(offset));
  std::memcpy(out.data(), bytes.data() + offset, *got);
  return 0;
}

// Writes past the end grow the vector with zeros: size 4, 2 bytes at offset 6 resize it to 8, with
// bytes 4 and 5 zero.
int writeBuffer(std::vector<std::uint8_t>& bytes, std::int64_t offset,
                std::span<const std::uint8_t> data) {
  if (offset < 0) return EINVAL;
  std::size_t end = static_cast<std::size_t>(offset) + data.size();
  if (end > bytes.size()) bytes.resize(end, 0);
  std::copy(data.begin(), data.end(), bytes.begin() + offset);
  return 0;
}

}  // namespace

int MemoryBlockFile::readAt(std::int64_t offset, std::span<std::uint8_t> out, std::size_t* got) {
  return readBuffer(bytes_, offset, out, got);
}

int MemoryBlockFile::writeAt(std::int64_t offset, std::span<const std::uint8_t> data) {
  return writeBuffer(bytes_, offset, data);
}

int MemoryBlockFile::size(std::int64_t* size) {
  *size = static_cast<std::int64_t>(bytes_.size());
  return 0;
}

int BorrowedBufferFile::readAt(std::int64_t offset, std::span<std::uint8_t> out, std::size_t* got) {
  return readBuffer(*bytes_, offset, out, got);
}

int BorrowedBufferFile::writeAt(std::int64_t offset, std::span<const std::uint8_t> data) {
  return writeBuffer(*bytes_, offset, data);
}

int BorrowedBufferFile::size(std::int64_t* size) {
  *size = static_cast<std::int64_t>(bytes_->size());
  return 0;
}

}  // namespace krv
