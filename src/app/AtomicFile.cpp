#include "app/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "app/MemoryPages.h"
#include "app/PathNames.h"

namespace krv {

namespace {

// Follows symbolic links (up to a bound, so a loop cannot hang us) to the file to replace.
std::string resolveLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink(current.c_str(), buf, sizeof buf - 1);
    if (n < 0) return current;
    std::string target(buf, static_cast<size_t>(n));
    if (target.empty() || target[0] != '/') {
      size_t slash = current.rfind('/');
      target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
    }
    current = target;
  }
  return current;
}

bool fail(std::string* err, const std::string& what) {
  if (err) *err = what + ": " + std::strerror(errno);
  return false;
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

AtomicWriteProbe gProbe = nullptr;

// Temporary files of earlier runs are those older than this process.
const std::time_t gProcessStart = std::time(nullptr);

// "<name>.XXXXXX" as mkstemp fills it: six letters or digits after the file's own name.
bool temporaryNameOf(std::string_view candidate, std::string_view name) {
  if (candidate.size() != name.size() + 7 || !candidate.starts_with(name) ||
      candidate[name.size()] != '.')
    return false;
  for (char c : candidate.substr(name.size() + 1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

bool stepPasses(AtomicWriteStep step) {
  if (!gProbe || gProbe(step)) return true;
  errno = EIO;
  return false;
}

mode_t defaultMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void setAtomicWriteProbe(AtomicWriteProbe probe) { gProbe = probe; }

std::vector<std::string> removeStaleTemporaries(const std::string& path) {
  std::vector<std::string> removed;
  std::string target = resolveLinks(path);
  std::string dir = directoryOf(target);
  std::string name = target.substr(target.rfind('/') + 1);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return removed;
  while (dirent* entry = ::readdir(d)) {
    if (!temporaryNameOf(entry->d_name, name)) continue;
    std::string candidate = dir + "/" + entry->d_name;
    struct stat st;
    if (::lstat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_mtime >= gProcessStart)
      continue;
    if (::unlink(candidate.c_str()) == 0) removed.push_back(candidate);
  }
  ::closedir(d);
  return removed;
}

bool writeFileAtomically(const std::string& path, std::string_view contents, std::string* err) {
  std::string target = resolveLinks(path);
  // The rename below would replace a file the user may not write (and give it a new owner).
  if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
    return fail(err, target);
  std::string dir = directoryOf(target);
  std::string tmpl = target + ".XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return fail(err, target);
  struct stat st;
  mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : defaultMode();
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, contents) && ::fsync(fd) == 0 &&
            stepPasses(AtomicWriteStep::kTemporaryWritten);
  int savedErrno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && (!stepPasses(AtomicWriteStep::kBeforeRename) ||
             ::rename(tmpl.c_str(), target.c_str()) != 0)) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    ::unlink(tmpl.c_str());
    errno = savedErrno;
    return fail(err, target);
  }
  // The new contents are in place; a directory that cannot be synced only delays their
  // durability, so it is no failure of the write.
  int dfd = stepPasses(AtomicWriteStep::kBeforeDirectorySync)
                ? ::open(dir.c_str(), O_RDONLY | O_DIRECTORY)
                : -1;
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

int openRegularFile(const std::string& path, std::uint64_t* size, std::string* err,
                    std::uint64_t maxBytes) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    (void)fail(err, path);
    return -1;
  }
  // Only regular files: a device or a pipe named by a file could feed us without end.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    bool dir = S_ISDIR(st.st_mode);
    ::close(fd);
    if (dir) {
      errno = EISDIR;
      (void)fail(err, path);
    } else if (err) {
      *err = path + ": Not a regular file";
    }
    return -1;
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    if (err) *err = path + ": File too large (over " + std::to_string(maxBytes >> 20) + " MiB)";
    return -1;
  }
  ::fcntl(fd, F_SETFL, 0);  // a regular file: back to plain reads
  *size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return fd;
}

bool fileHolds(const std::string& path, std::string_view contents) {
  std::uint64_t size = 0;
  int fd = openRegularFile(path, &size, nullptr);
  if (fd < 0) return false;
  bool same = size == contents.size();
  std::vector<char> block(same ? 65536 : 0);
  size_t at = 0;
  while (same) {
    ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      same = n == 0 && at == contents.size();
      break;
    }
    const auto got = static_cast<size_t>(n);
    same = got <= contents.size() - at && std::memcmp(block.data(), contents.data() + at, got) == 0;
    at += got;
  }
  ::close(fd);
  return same;
}

bool readWholeFile(const std::string& path, std::string* contents, std::string* err,
                   std::uint64_t maxBytes) {
  std::uint64_t fileSize = 0;
  int fd = openRegularFile(path, &fileSize, err, maxBytes);
  if (fd < 0) return false;
  // Straight into the result for the size the file has now; a file that grows while it is read
  // is taken to its end through the buffer below.
  size_t got = 0;
  try {
    const auto size = static_cast<size_t>(fileSize);
    contents->clear();
    contents->reserve(size);
    // A large system file: its pages are mapped in one call rather than faulted in one by one.
    if (size >= kLargePage) prefaultPages(contents->data(), size);
    contents->resize(size);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    if (err) *err = path + ": Not enough memory to read the file";
    return false;
  }
  while (got < contents->size()) {
    ssize_t n = ::read(fd, contents->data() + got, contents->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int saved = errno;
      ::close(fd);
      errno = saved;
      return fail(err, path);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  contents->resize(got);
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      errno = saved;
      return fail(err, path);
    }
    if (n == 0) break;
    if (contents->size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      if (err) *err = path + ": File too large (over " + std::to_string(maxBytes >> 20) + " MiB)";
      return false;
    }
    contents->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace krv
