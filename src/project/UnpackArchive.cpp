/*
 * Unpacks a gzip-compressed tar archive of a system in a fixed order. decompress runs the
 * configured gzip command and collects its output in memory. readTarEntries splits those bytes
 * into entries, and checkEntries checks and rewrites every entry before anything touches the disk.
 * Only then is a fresh directory made beside the archive and the entries written into it, symbolic
 * links last. If a write fails, the new directory is removed, and systemFileIn picks the system
 * file from the .krv files at the directory's top level.
 */
#include "project/UnpackArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "app/AtomicFile.h"
#include "app/Preferences.h"
#include "project/TarArchive.h"
#include "project/ToolPipeline.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// The archive decompressed by the gzip command into memory, at most kMaxWholeFileBytes.
bool decompress(const std::string& archive, std::string* bytes, std::string* err) {
  // The preference may hold a whole command line that is split into words; when it yields no
  // words, plain "gzip" is used, and "-d -c" makes it write the decompressed bytes to its standard
  // output.
  std::vector<std::string> gzip =
      commandWords(preferenceText("Trellisor*Pack*GzipCommand", "gzip"));
  if (gzip.empty()) gzip.push_back("gzip");
  gzip.insert(gzip.end(), {"-d", "-c"});
  // The archive becomes gzip's standard input and the write end of the pipe its output.
  int in = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return *err = systemError(archive), false;
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    ::close(in);
    return *err = systemError("pipe"), false;
  }
  // The parent closes its own copies of the input and of the pipe's write end at once; otherwise
  // read() would never see end of file after gzip exits.
  pid_t pid = 0;
  bool started = startTool(gzip, in, pipe[1], &pid, err);
  ::close(in);
  ::close(pipe[1]);
  bool tooLarge = false;
  char buf[65536];
  while (started) {
    ssize_t n = ::read(pipe[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The size is checked before appending, so *bytes never grows past kMaxWholeFileBytes, and
    // reading stops at the first chunk that would cross the limit.
    if (bytes->size() + static_cast<size_t>(n) > kMaxWholeFileBytes) {
      tooLarge = true;
      break;
    }
    bytes->append(buf, static_cast<size_t>(n));
  }
  ::close(pipe[0]);  // a gzip still writing sees its reader gone and stops
  // When the start failed, *err was left by startTool and no process is waited for.
  if (!started) return false;
  // Asked even after an oversize stop, so gzip's outcome is still taken; the size message then
  // replaces whatever *err it wrote.
  bool ok = toolSucceeded(pid, gzip[0], err);
  if (tooLarge)
    *err = archive + " unpacks to more than " + std::to_string(kMaxWholeFileBytes >> 20) + " MiB";
  return ok && !tooLarge;
}

// Checks every entry; on success *entries hold cleaned paths and link targets.
bool checkEntries(std::vector<TarEntry>* entries, std::string* err) {
  // Maps each cleaned path to its latest file entry. A hard link may therefore only name a file
  // that appears earlier in archive order. The pointers stay valid because the vector is not
  // resized during the loop.
  std::map<std::string, const TarEntry*> files;
  for (TarEntry& e : *entries) {
    std::string clean, why, original = e.path;
    auto refuse = [&](const std::string& reason) {
      *err = "the entry \"" + original + "\" " + reason;
      return false;
    };
    if (e.kind == TarEntry::Kind::kOther)
      return refuse("is neither a file, a directory nor a link");
    if (!cleanArchivePath(e.path, &clean, &why)) {
      // A directory entry whose path cleans to nothing, such as "./", becomes "."; writing it then
      // creates the root, which already exists.
      if (e.kind == TarEntry::Kind::kDirectory && why == "has an empty path") {
        e.path = ".";  // the archive's top directory itself
        continue;
      }
      return refuse(why);
    }
    e.path = clean;
    if (e.kind == TarEntry::Kind::kSymlink) {
      // A target without ".." and not absolute resolves below the link's own directory, through
      // whatever other links the archive holds.
      std::string target;
      if (e.linkTarget.starts_with("/") || !cleanArchivePath(e.linkTarget, &target, &why))
        return refuse("links to \"" + e.linkTarget + "\", outside the directory");
      e.linkTarget = target;
    }
    if (e.kind == TarEntry::Kind::kHardlink) {
      std::string target;
      // The target must clean as an archive path and name a file seen earlier, or a hard link
      // converted earlier, since both are registered in files.
      if (!cleanArchivePath(e.linkTarget, &target, &why) || !files.count(target))
        return refuse("links to \"" + e.linkTarget + "\", not a file of the archive");
      // From here on the entry is an ordinary file: its data and mode are copied from the named
      // file at this point.
      e.kind = TarEntry::Kind::kFile;  // written as a copy of the file it names
      e.data = files[target]->data;
      e.mode = files[target]->mode;
    }
    if (e.kind == TarEntry::Kind::kFile) files[e.path] = &e;
  }
  return true;
}

// create_directories reports no error when the directory already exists, so repeated directory
// entries pass.
bool makeDirectories(const fs::path& dir, std::string* err) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) *err = dir.string() + ": " + ec.message();
  return !ec;
}

bool writeEntry(const fs::path& root, const TarEntry& e, std::string* err) {
  fs::path target = root / e.path;
  if (e.kind == TarEntry::Kind::kDirectory) return makeDirectories(target, err);
  if (!makeDirectories(target.parent_path(), err)) return false;
  ::unlink(target.c_str());  // a later entry of the same name replaces an earlier one
  if (e.kind == TarEntry::Kind::kSymlink) {
    if (::symlink(e.linkTarget.c_str(), target.c_str()) == 0) return true;
    return *err = systemError(target.string()), false;
  }
  // O_EXCL with O_NOFOLLOW refuses to open through a link sitting at the final name. The mode
  // keeps the archive's permission bits and adds owner read and write, so 0444 becomes 0644 before
  // the umask.
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  (e.mode & 0777) | 0600);
  if (fd < 0) return *err = systemError(target.string()), false;
  size_t done = 0;
  while (done < e.data.size()) {
    ssize_t n = ::write(fd, e.data.data() + done, e.data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = systemError(target.string());
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Leaves the access time alone and sets the modification time to the entry's whole seconds; a
  // failure here is not reported.
  struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(e.modified), 0}};
  ::futimens(fd, times);
  // A write error can first show at close, so its result counts.
  if (::close(fd) != 0) return *err = systemError(target.string()), false;
  return true;
}

// A new directory beside the archive: "demo", else "demo-2", "demo-3" ...
bool newDirectory(const std::string& archive, std::string* dir, std::string* err) {
  fs::path p(archive);
  std::string stem = (p.parent_path() / p.stem()).string();
  // mkdir doubles as the existence test, so two unpackers never share a directory. "/x/demo.tgz"
  // tries "/x/demo", then "/x/demo-2", and so on up to "-999". Any error other than EEXIST stops
  // the search.
  for (int n = 1; n < 1000; ++n) {
    *dir = n == 1 ? stem : stem + "-" + std::to_string(n);
    if (::mkdir(dir->c_str(), 0777) == 0) return true;
    if (errno != EEXIST) return *err = systemError(*dir), false;
  }
  *err = "No free directory name beside " + archive;
  return false;
}

// Only the top level is searched. An unreadable directory makes the loop empty, and the result is
// then "".
std::string systemFileIn(const std::string& dir, const std::string& archive) {
  std::vector<std::string> systems;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.path().extension() == ".krv" && entry.is_regular_file(ec))
      systems.push_back(entry.path().string());
  std::sort(systems.begin(), systems.end());
  // The name preferred is the archive's stem plus ".krv"; "demo.tgz" unpacked to "demo-2" still
  // looks for "demo-2/demo.krv".
  std::string named = (fs::path(dir) / fs::path(archive).stem()).string() + ".krv";
  if (std::find(systems.begin(), systems.end(), named) != systems.end()) return named;
  return systems.empty() ? "" : systems.front();
}

}  // namespace

bool unpackSystemArchive(const std::string& archivePath, std::string* systemFile,
                         std::string* directory, std::string* err) {
  std::error_code ec;
  // Made absolute and normalized, so the messages and the new directory use a full path; ec is not
  // checked.
  std::string archive = fs::absolute(archivePath, ec).lexically_normal().string();
  std::string bytes, reason;
  std::vector<TarEntry> entries;
  if (!decompress(archive, &bytes, &reason) || !readTarEntries(bytes, &entries, &reason) ||
      !checkEntries(&entries, &reason)) {
    *err = "Cannot unpack " + archive + ": " + reason;
    return false;
  }
  // The directory is created only after every entry passed its checks, so a refused archive
  // creates nothing.
  if (!newDirectory(archive, directory, &reason)) {
    *err = "Cannot unpack " + archive + ": " + reason;
    return false;
  }
  // Links come last, so that no entry is written through a link the archive made.
  std::stable_partition(entries.begin(), entries.end(),
                        [](const TarEntry& e) { return e.kind != TarEntry::Kind::kSymlink; });
  for (const TarEntry& e : entries) {
    if (!writeEntry(*directory, e, &reason)) {
      *err = "Cannot unpack " + archive + ": " + reason;
      // Removes everything written so far.
      fs::remove_all(*directory, ec);
      return false;
    }
  }
  *systemFile = systemFileIn(*directory, archive);
  if (systemFile->empty()) {
    *err = "The archive " + archive + " holds no system file";
    return false;
  }
  return true;
}

}  // namespace krv
