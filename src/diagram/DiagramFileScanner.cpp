/*
 * Walks directories and opens each regular-file entry as a storage file to collect its details.
 * scanDiagramFiles lists the start directory and then each search directory, sorted by name, and
 * hands each entry's full path to readDiagramFileInfo. Entries that do not open as storage files,
 * or do not match the filter, are skipped. A directory that cannot be listed stops the whole scan.
 */
#include "diagram/DiagramFileScanner.h"

#include <dirent.h>
#include <sys/stat.h>

#include <strings.h>
#include <algorithm>
#include <cerrno>

#include "diagram/DiagramHeading.h"
#include "diagram/SDLObject.h"

namespace krv {
namespace {

constexpr StorageStatus kCannotOpenFirstDirectory = 2010;
constexpr StorageStatus kCannotOpenSearchDirectory = 2011;
constexpr StorageStatus kNoDirectory = 2120;

// No slash is doubled: "/a/" and "/a" both join with "b" to "/a/b".
std::string joinPath(const std::string& dir, const std::string& entry) {
  return dir.ends_with('/') ? dir + entry : dir + "/" + entry;
}

// The names in dir in name order; false (errno kept) when it cannot be opened.
bool listDirectory(const std::string& dir, std::vector<std::string>* names) {
  DIR* d = ::opendir(dir.c_str());
  // errno from opendir is left as it is, for scanDiagramFiles to record.
  if (!d) return false;
  while (const dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names->push_back(std::move(name));
  }
  ::closedir(d);
  // std::string ordering is by byte value, so "B" sorts before "a".
  std::sort(names->begin(), names->end());
  return true;
}

// A null filter matches everything; the type must match exactly and the name ignores case, so
// "Sys" matches "SYS".
bool matches(const DiagramFileFilter* filter, const DiagramFileInfo& info) {
  if (!filter) return true;
  if (info.type != filter->type) return false;
  return filter->name.empty() || ::strcasecmp(filter->name.c_str(), info.name.c_str()) == 0;
}

}  // namespace

bool readDiagramFileInfo(const std::string& path, DiagramFileInfo* info) {
  // Only regular files: opening a pipe or a device could block or have effects.
  struct stat st;
  // stat follows symbolic links, so a link to a regular file is read as that file.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  SDLObject object;
  std::string err;
  // found is filled locally and moved into *info only on success, so a failed call leaves *info as
  // it was.
  DiagramFileInfo found;
  found.path = path;
  if (!object.openForReading(path, &found.name, &found.type, &found.version, &err)) return false;
  found.encoding = object.isAscii() ? StorageEncoding::kAscii : StorageEncoding::kBinary;
  std::string heading;
  bool hasHeading = false;
  // A heading that cannot be read is not an error; heading stays empty.
  if (readHeading(object, &heading, &hasHeading, &err) && hasHeading) found.heading = heading;
  (void)object.close(&err);
  *info = std::move(found);
  return true;
}

StorageStatus scanDiagramFiles(const std::string& directory,
                               const std::vector<std::string>& searchList,
                               const DiagramFileFilter* filter,
                               std::vector<DiagramFileInfo>* files) {
  files->clear();
  // An empty directory argument returns 2120 before anything is listed.
  if (directory.empty()) return kNoDirectory;
  std::vector<std::string> dirs{directory};
  dirs.insert(dirs.end(), searchList.begin(), searchList.end());
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    std::vector<std::string> names;
    if (!listDirectory(dirs[i], &names)) {
      // Files gathered from directories already scanned stay in *files.
      recordStorageError(errno, dirs[i]);
      // A failing second search directory, for example, returns 2011.
      return i == 0 ? kCannotOpenFirstDirectory : kCannotOpenSearchDirectory;
    }
    // Subdirectories fail the regular-file test in readDiagramFileInfo, so the scan never descends
    // into them.
    for (const std::string& name : names) {
      DiagramFileInfo info;
      if (readDiagramFileInfo(joinPath(dirs[i], name), &info) && matches(filter, info))
        files->push_back(std::move(info));
    }
  }
  return kStatusOk;
}

}  // namespace krv
