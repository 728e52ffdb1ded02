/*
 * Checks, before a make, that the files named by the make options can be used, and returns a
 * message for the first one that cannot. makeFilePath resolves each name the way the make will
 * open it. makeFilesProblem decides which names the current options actually use, then hands each
 * one to fileReason or directoryReason, which probe the path with stat and access.
 */
#include "project/MakeFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/StringCatalog.h"
#include "model/SystemPaths.h"

namespace krv {
namespace {

// Why path cannot be read as a plain file; empty when it can.
std::string fileReason(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a readable regular file passes; errno is turned into
  // text at once, before another call can change it.
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return "Not a regular file";
  if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  return {};
}

// Why path cannot serve as a kernel directory; empty when it can.
std::string directoryReason(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  // A kernel directory needs read permission to list it and search permission to open the files
  // inside it.
  if (::access(path.c_str(), R_OK | X_OK) != 0) return std::strerror(errno);
  return {};
}

}  // namespace

std::string makeFilePath(const std::string& name, const DirectoryOptions& directories) {
  std::string path = expandDollarPath(name);
  // An empty or absolute result is returned as it is; only a relative one is resolved against the
  // directory options.
  if (path.empty() || path.front() == '/') return path;
  return directories.absoluteDirectory(path);
}

std::optional<std::string> makeFilesProblem(const MakeOptions& make,
                                            const DirectoryOptions& directories) {
  auto reasonFor = [&](const std::string& name, bool directory) -> std::string {
    if (name.empty()) return directory ? "No directory given" : "No file name given";
    std::string path = makeFilePath(name, directories);
    return directory ? directoryReason(path) : fileReason(path);
  };
  // The template matters only when the makefile is generated from it; the user's makefile, checked
  // next, matters whenever that mode either generates or compiles and links.
  if (make.GenerateMakefile && make.MakefileMode == MakeDefs::kTemplateGenerate) {
    std::string reason = reasonFor(make.UserTemplate, false);
    if (!reason.empty())
      return formatMessage(0, "Template file\n%1\n%2", {make.UserTemplate, reason});
  }
  if (make.MakefileMode == MakeDefs::kUserDefined &&
      (make.GenerateMakefile || make.CompileAndLink)) {
    std::string reason = reasonFor(make.UserMakefile, false);
    if (!reason.empty()) return formatMessage(0, "Makefile\n%1\n%2", {make.UserMakefile, reason});
  }
  if (!make.StandardKernel) {
    std::string reason = reasonFor(make.UserKernel, true);
    if (!reason.empty())
      return formatMessage(0, "%1\nNot a valid kernel directory\n%2", {make.UserKernel, reason});
  }
  return std::nullopt;
}

}  // namespace krv
