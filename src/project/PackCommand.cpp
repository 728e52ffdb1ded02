/*
 * Packs a system's files into a gzip-compressed tar archive for the -pack command.
 * collectPackFiles walks the system and the files beside its system file, filters the documents
 * through packSelects and the pack options, and passes every path to a Collector. The Collector
 * turns each path into a name relative to the system's directory, or records a problem line.
 * writePackArchive gives those names to tar through a temporary file, pipes tar into gzip, and
 * writes gzip's output to a temporary file that is renamed over the archive. runPackCommand ties
 * these steps together and reports the problems and the outcome.
 */
#include "project/PackCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "app/Preferences.h"
#include "app/StringCatalog.h"
#include "model/SystemPaths.h"
#include "project/CurrentSystem.h"
#include "project/ResaveCommand.h"
#include "project/ToolPipeline.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

bool hasSuffix(const std::string& file, std::string_view suffix) {
  std::string ext = fs::path(file).extension().string();
  // extension() keeps the dot, so "a.scu" gives ".scu", and "scu" is compared after dropping it;
  // the comparison is case-sensitive.
  return !ext.empty() && std::string_view(ext).substr(1) == suffix;
}

// The suffixes of PackExtensions, separated by blanks or commas, each without a leading dot.
std::vector<std::string> extensionList(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  // The appended blank flushes the last word, e.g. "c, .h txt" gives {"c", "h", "txt"}; repeated
  // separators add no empty words.
  for (char c : text + " ") {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!word.empty()) out.push_back(word.starts_with(".") ? word.substr(1) : word);
      word.clear();
    } else {
      word += c;
    }
  }
  return out;
}

class Collector {
 public:
  explicit Collector(PackList& list) : list_(list) {}

  void add(const std::string& path) {
    std::string absolute = makeAbsolute(expandDollarPath(path), list_.base);
    // Duplicates are detected on the absolute path, so two spellings of one file are packed once,
    // in the order first added.
    if (!seen_.insert(absolute).second) return;
    std::string relative = makeRelative(absolute, list_.base);
    // Names must stay inside the base, because tar is run from there with these relative names;
    // e.g. base /u/sys and "../x.c" gives relative "../x.c", which is reported, not packed.
    if (relative.empty() || relative.starts_with("/") || relative == ".." ||
        relative.starts_with("../")) {
      list_.problems.push_back(absolute + " lies outside the system's directory " + list_.base +
                               ": not packed");
      return;
    }
    struct stat st {};
    if (::stat(absolute.c_str(), &st) != 0) {
      list_.problems.push_back("Cannot pack " + absolute + ": " + std::strerror(errno));
      return;
    }
    if (!S_ISREG(st.st_mode)) {
      list_.problems.push_back("Cannot pack " + absolute + ": not a regular file");
      return;
    }
    list_.files.push_back(relative);
  }

 private:
  PackList& list_;
  std::set<std::string> seen_;
};

}  // namespace

namespace {

// Which pack option takes which document types along.
struct KindRule {
  bool PackOptions::*option;
  std::initializer_list<int> types;
};
const KindRule kKindRules[] = {
    {&PackOptions::PackPackages, {11}},
    {&PackOptions::PackOtherSDL, {1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 19, 20, 60, 61}},
    {&PackOptions::PackMSC, {16, 18, 39}},
    {&PackOptions::PackUML, {21, 40, 50}},
    {&PackOptions::PackChapter, {23, 42, 43, 44, 45}},
    {&PackOptions::PackGeneric, {37}},
    {&PackOptions::PackMip, {58}},
    {&PackOptions::PackBrindlex, {59}},
    {&PackOptions::PackSimScript, {57}},
    {&PackOptions::PackIndex, {27, 49}},
    {&PackOptions::PackHeader, {35, 54}},
    {&PackOptions::PackOtherText, {31, 32, 33, 34, 36, 41, 51, 52, 53}},
};

}  // namespace

bool packSelects(const PackOptions& options, int type, const std::string& file) {
  // The scu suffix decides before the document type, so such a file follows PackScu whatever type
  // its node has.
  if (hasSuffix(file, "scu")) return options.PackScu;
  for (const KindRule& rule : kKindRules)
    for (int t : rule.types)
      if (t == type) return options.*rule.option;
  // A type listed under several rules would take the first rule's option.
  return true;  // kinds no option names (test suites, selections) always go along
}

PackList collectPackFiles(const KRVSystem& system, const std::string& linkFile,
                          const PackOptions& options) {
  PackList list;
  // Every name in the list is relative to this directory, the system file's own.
  list.base = fs::path(system.systemFileName()).parent_path().string();
  Collector collect(list);
  // The system file, the group files and the link file go along only when one of the two krv
  // options asks for the system itself.
  if (options.PackArchiveKrv || options.PackOriginalKrv) {
    collect.add(system.systemFileName());
    system.walk([&](KRVNode& node) {
      if (node.group()) collect.add(node.group()->path);
      return true;
    });
    if (!linkFile.empty()) collect.add(linkFile);
  }
  system.walk([&](KRVNode& node) {
    if (!node.isFileNode()) return true;
    const std::string& file = static_cast<OFileNode&>(node).fileName();
    if (!file.empty() && packSelects(options, node.type(), file)) collect.add(file);
    return true;
  });
  std::vector<std::string> extensions = extensionList(options.PackExtensions);
  std::error_code ec;
  std::vector<std::string> extra;
  // Only the base directory itself is scanned, not its subdirectories; when it cannot be read, ec
  // ends the loop and nothing extra is added. Files already collected are skipped by the
  // Collector.
  for (const auto& entry : fs::directory_iterator(list.base, ec)) {
    std::string name = entry.path().filename().string();
    for (const std::string& ext : extensions)
      if (hasSuffix(name, ext) && entry.is_regular_file(ec)) extra.push_back(entry.path());
  }
  // Sorting gives the extra files a fixed order, since directory order is unspecified.
  std::sort(extra.begin(), extra.end());
  for (const std::string& file : extra) collect.add(file);
  return list;
}

namespace {

// Closes the descriptors it holds when it goes.
struct Fds {
  std::vector<int> fds;
  // Returns fd so that a call can both register and use it; a registered descriptor is closed when
  // the Fds goes out of scope.
  int add(int fd) { return fds.push_back(fd), fd; }
  void close(int fd) {
    ::close(fd);
    fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
  }
  ~Fds() {
    for (int fd : fds) ::close(fd);
  }
};

// The names for tar, separated by zero bytes, in an unnamed temporary file read from its start.
int nameListFile(const PackList& list, std::string* err) {
  const char* t = std::getenv("TMPDIR");
  std::string pattern = std::string(t && *t ? t : "/tmp") + "/krvpackXXXXXX";
  // mkstemp replaces the XXXXXX in place and creates the file with owner-only access.
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    *err = "Cannot create a temporary file: " + std::string(std::strerror(errno));
    return -1;
  }
  ::unlink(pattern.c_str());
  std::string names;
  // Zero bytes separate the names, matching tar's --null, so a name may hold a blank or a newline.
  for (const std::string& f : list.files) names.append(f).push_back('\0');
  size_t done = 0;
  while (done < names.size()) {
    ssize_t n = ::write(fd, names.data() + done, names.size() - done);
    // A write interrupted by a signal is retried; a short write continues from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = "Cannot write a temporary file: " + std::string(std::strerror(errno));
      ::close(fd);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

bool writePackArchive(const PackList& list, const std::string& archive,
                      const std::string& tarCommand, const std::string& gzipCommand,
                      std::string* err) {
  std::vector<std::string> tar = commandWords(tarCommand), gzip = commandWords(gzipCommand);
  if (tar.empty() || gzip.empty()) {
    *err = "No tar or gzip command set (Trellisor*Pack*TarCommand, Trellisor*Pack*GzipCommand)";
    return false;
  }
  // GNU tar reads the names verbatim: a name with a blank, a newline or a leading dash is a name.
  for (const char* w :
       {"-c", "-f", "-", "-C", "", "--no-recursion", "--null", "--verbatim-files-from", "-T", "-"})
    tar.push_back(*w ? w : list.base);
  // -c writes to standard output; -n leaves the original name and time stamp out of the gzip
  // header.
  gzip.insert(gzip.end(), {"-c", "-n"});
  Fds fds;
  int names = fds.add(nameListFile(list, err));
  if (names < 0) return false;
  // The archive is written to a temporary file beside it, so an existing archive is replaced only
  // by a complete one.
  std::string temporary = archive + ".XXXXXX";
  int out = ::mkstemp(temporary.data());
  if (out < 0) {
    *err = "Cannot create " + temporary + ": " + std::strerror(errno);
    return false;
  }
  fds.add(out);
  int pipe[2];
  // O_CLOEXEC keeps the pipe ends out of the started programs except where they are passed on.
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    *err = std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  fds.add(pipe[0]), fds.add(pipe[1]);
  pid_t tarPid = 0, gzipPid = 0;
  bool started = startTool(tar, names, pipe[1], &tarPid, err);
  // The parent drops its write end, so that gzip sees end of input as soon as tar finishes;
  // otherwise gzip would wait forever.
  fds.close(pipe[1]);
  if (started && !startTool(gzip, pipe[0], out, &gzipPid, err)) {
    fds.close(pipe[0]);  // tar sees its reader gone and stops
    std::string ignored;
    (void)toolSucceeded(tarPid, tar[0], &ignored);
    started = false;
  }
  // After this only gzip holds the read end.
  fds.close(pipe[0]);
  bool ok = started;
  std::string tarErr, gzipErr;
  if (started) {
    // Both programs are waited for, even when one of them failed; tar's error is the one reported
    // when both fail.
    bool tarOk = toolSucceeded(tarPid, tar[0], &tarErr);
    bool gzipOk = toolSucceeded(gzipPid, gzip[0], &gzipErr);
    ok = tarOk && gzipOk;
    if (!ok) *err = !tarOk ? tarErr : gzipErr;
  }
  // mkstemp made it private; the archive gets the permissions of any new file.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(out, 0666 & ~mask);
  // The data reaches the disk before the rename makes the archive visible under its name.
  if (ok && ::fsync(out) != 0) ok = false, *err = std::strerror(errno);
  if (ok && ::rename(temporary.c_str(), archive.c_str()) != 0)
    ok = false, *err = "Cannot write " + archive + ": " + std::strerror(errno);
  // On any failure the temporary file is removed and an existing archive keeps its old contents.
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

namespace {

// -pack takes one optional word: the archive, or, when it names a system file and no other
// system file was given, the system (the archive is then the system's name with ".tgz").
void packTargets(const CommandLineResult& cmd, std::string* system, std::string* archive) {
  *system = cmd.systemFile;
  *archive = cmd.packArgument;
  // For example, "-pack dir/foo.krv" alone becomes the system dir/foo.krv, and the archive below
  // becomes dir/foo.tgz.
  if (system->empty() && archive->ends_with(".krv")) std::swap(*system, *archive);
  if (archive->empty() && !system->empty()) {
    fs::path p(*system);
    *archive = (p.parent_path() / p.stem()).string() + ".tgz";
  }
}

}  // namespace

int runPackCommand(const CommandLineResult& cmd, KWOutputStream& out, KWOutputStream& err) {
  std::string systemFile, archive, reason;
  packTargets(cmd, &systemFile, &archive);
  CurrentSystem* opened = openSystemForBatch("-pack", systemFile, out, err);
  // openSystemForBatch is given the output streams; nothing more is printed here when it fails.
  if (!opened) return 0;
  CurrentSystem& current = *opened;
  PackList list = collectPackFiles(current.system(), current.linkFileName(), current.packOptions());
  std::error_code ec;
  // The archive name is made absolute and normalized only for the messages; when that fails, ec
  // leaves it empty.
  archive = fs::absolute(archive, ec).lexically_normal().string();
  out.print(formatMessage(4101, "+ Packing %1 files into %2\n",
                          {std::to_string(list.files.size()), archive}));
  // Files that cannot be packed are reported, but the archive is still written from the rest.
  for (const std::string& problem : list.problems) err.print(problem + "\n", kLogError);
  bool ok = writePackArchive(list, archive, preferenceText("Trellisor*Pack*TarCommand", "tar"),
                             preferenceText("Trellisor*Pack*GzipCommand", "gzip"), &reason);
  if (!ok)
    err.print(formatMessage(4102, "Could not write %1:\n%2", {archive, reason}) + "\n", kLogError);
  // The problems make the result an error even though the archive was written.
  ok = ok && list.problems.empty();
  out.print(ok ? formatMessage(4103, "\n\n+ Pack archive completed\n")
               : formatMessage(4104, "\n\n+ Pack archive ended with errors\n"));
  return ok ? 2 : 0;
}

}  // namespace krv
