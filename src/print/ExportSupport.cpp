/*
 * Supplies file naming and a temporary text buffer to the exporters. exportFileStem and uniqueStem
 * turn item names into distinct stems that stay inside the export directory. ExportTempFile owns a
 * mkstemp file that is created, appended to and then read back whole, and discard closes and
 * unlinks it.
 */
#include "print/ExportSupport.h"

#include <unistd.h>
#include <algorithm>
#include <cstdlib>

namespace krv {

std::string exportFileStem(std::string_view name) {
  std::string stem;
  for (char c : name) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '.' || c == '-' || c == '_';
    stem += keep ? c : '_';
  }
  // A stem of dots alone would name the directory or its parent.
  if (stem.empty() || stem.find_first_not_of('.') == std::string::npos) stem = "unnamed";
  return stem;
}

std::string uniqueStem(const std::string& stem, std::vector<std::string>& used) {
  std::string name = stem;
  // Tries stem, then stem1, stem2 and so on until a name is unused: with used holding "a" and
  // "a1", the stem "a" gives "a2".
  for (int n = 1; std::find(used.begin(), used.end(), name) != used.end(); ++n)
    name = stem + std::to_string(n);
  used.push_back(name);
  return name;
}

bool ExportTempFile::create(std::string* path) {
  discard();
  const char* tmp = std::getenv("TMPDIR");
  path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/krvexportXXXXXX";
  failed_ = false;
  // mkstemp replaces the XXXXXX in path_ in place, so afterwards path_ names the real file.
  int fd = ::mkstemp(path_.data());
  if (fd >= 0) file_ = ::fdopen(fd, "w+");
  if (!file_) {
    if (fd >= 0) {
      ::close(fd);
      ::unlink(path_.c_str());
    }
    *path = path_;
    // Clearing path_ keeps a later discard from unlinking a name that this object does not hold
    // open.
    path_.clear();
    return false;
  }
  *path = path_;
  return true;
}

bool ExportTempFile::append(std::string_view text) {
  if (!file_ || failed_) return false;
  // A short write latches failed_, so every later append and takeAll fails as well.
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
  return !failed_;
}

bool ExportTempFile::takeAll(std::string* contents) {
  contents->clear();
  // Flushing before seeking back to the start makes the buffered writes visible to the reads that
  // follow.
  if (!file_ || failed_ || std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
    failed_ = true;
    return false;
  }
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) contents->append(buf, n);
  bool ok = !std::ferror(file_);
  discard();
  return ok;
}

void ExportTempFile::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace krv
