#include "diagram/BlockFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace krv {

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
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, 0);
  *err = 0;
  return std::unique_ptr<PosixBlockFile>(new PosixBlockFile(fd));
}

std::unique_ptr<PosixBlockFile> PosixBlockFile::create(const std::string& path, int* err) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *err = errno;
    return nullptr;
  }
  *err = 0;
  return std::unique_ptr<PosixBlockFile>(new PosixBlockFile(fd));
}

PosixBlockFile::~PosixBlockFile() {
  if (fd_ >= 0) ::close(fd_);
}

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
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) return errno;
  return 0;
}

int MemoryBlockFile::readAt(std::int64_t offset, std::span<std::uint8_t> out, std::size_t* got) {
  *got = 0;
  if (offset < 0) return EINVAL;
  if (static_cast<std::uint64_t>(offset) >= bytes_.size()) return 0;
  *got = std::min(out.size(), bytes_.size() - static_cast<std::size_t>(offset));
  std::memcpy(out.data(), bytes_.data() + offset, *got);
  return 0;
}

int MemoryBlockFile::writeAt(std::int64_t offset, std::span<const std::uint8_t> data) {
  if (offset < 0) return EINVAL;
  std::size_t end = static_cast<std::size_t>(offset) + data.size();
  if (end > bytes_.size()) bytes_.resize(end, 0);
  std::copy(data.begin(), data.end(), bytes_.begin() + offset);
  return 0;
}

int MemoryBlockFile::size(std::int64_t* size) {
  *size = static_cast<std::int64_t>(bytes_.size());
  return 0;
}

}  // namespace krv
