/*
 * Reads and writes two line-based files in the user's home directory: a bookmark list of name,
 * location and system-file records, and a plain list of file paths. Each load clears its list
 * first, so a failed read leaves the list empty. Each save rebuilds the whole text and hands it to
 * writeFileAtomically. An unset or empty HOME makes both load and save fail without touching the
 * disk.
 */
#include "model/Bookmarks.h"

#include <cstdlib>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"
#include "model/TokenScanner.h"

namespace krv {

namespace {

std::string homeFile(const char* name) {
  const char* home = std::getenv("HOME");
  // An empty result is how callers learn there is no home file; they test for it before any file
  // access.
  if (!home || !*home) return std::string();
  return std::string(home) + "/" + name;
}

std::string_view valueOf(std::string_view line) {
  size_t eq = line.find('=');
  // Everything after the first '=' is the value, untrimmed; a line without '=' yields an empty
  // value.
  return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

// A value is written as it stands; a line break in it would split the record, so it becomes a
// blank.
std::string oneLine(std::string_view value) {
  std::string out(value);
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

}  // namespace

std::string BookmarkList::defaultPath() { return homeFile(".krvbookmarks"); }

bool BookmarkList::loadBookmarks() {
  records_.clear();
  std::string path = defaultPath();
  // Clearing here matters when HOME is empty, since loadFrom, which clears too, is then never
  // called.
  return !path.empty() && loadFrom(path);
}

bool BookmarkList::loadFrom(const std::string& path) {
  records_.clear();
  std::string text;
  std::string err;
  if (!readWholeFile(path, &text, &err)) return false;
  parse(text);
  return true;
}

// A "Name" line starts a record; the next two lines are its location and system file.
void BookmarkList::parse(std::string_view text) {
  records_.clear();
  int pending = 0;
  forEachLine(text, [this, &pending](std::string_view line) {
    // pending counts the lines still owed to the last record: 2 means the location line comes
    // next, 1 the system-file line. Those lines are taken by position whatever their key, so
    // 'Name=A', 'Location=x', 'Systemfile=y' gives the record {A, x, y}.
    if (pending == 2) {
      records_.back().location = valueOf(line);
      --pending;
      return;
    }
    if (pending == 1) {
      records_.back().systemFile = valueOf(line);
      --pending;
      return;
    }
    size_t eq = line.find('=');
    // Only a line whose trimmed key is exactly Name opens a record; the header lines and blank
    // separators written by text() fall through here.
    if (eq == std::string_view::npos || trimView(line.substr(0, eq)) != "Name") return;
    records_.push_back({std::string(line.substr(eq + 1)), {}, {}});
    pending = 2;
  });
}

std::string BookmarkList::text() const {
  std::string out = "KRV-BOOKMARKS-1.0\n[BOOKMARKS]\n";
  for (const auto& r : records_) {
    out += "Name=" + oneLine(r.name) + "\n";
    out += "Location=" + oneLine(r.location) + "\n";
    out += "Systemfile=" + oneLine(r.systemFile) + "\n\n";
  }
  return out;
}

bool BookmarkList::saveTo(const std::string& path, std::string* err) const {
  std::string reason;
  if (writeFileAtomically(path, text(), &reason)) return true;
  // Only the part after the last ': ' of the writer's reason is shown, so a reason such as
  // 'rename: Permission denied' becomes 'Permission denied'.
  size_t colon = reason.rfind(": ");
  std::string sysErr = colon == std::string::npos ? reason : reason.substr(colon + 2);
  *err = formatMessage(0, "Can not save file name\n%1:\n%2", {path, sysErr});
  return false;
}

bool BookmarkList::saveBookmarks(std::string* title, std::string* err) const {
  *title = "Error saving bookmarks";
  std::string path = defaultPath();
  if (path.empty()) {
    *err = "HOME environment variable not set or empty";
    return false;
  }
  return saveTo(path, err);
}

std::string FileHistory::defaultPath() { return homeFile(".krvfiles"); }

bool FileHistory::loadFileHistory() {
  std::string path = defaultPath();
  files_.clear();
  return !path.empty() && loadFrom(path);
}

bool FileHistory::loadFrom(const std::string& path) {
  files_.clear();
  std::string text;
  std::string err;
  if (!readWholeFile(path, &text, &err)) return false;
  forEachLine(text, [this](std::string_view line) {
    // Empty or all-blank lines are dropped; the others are kept as they stand, surrounding spaces
    // included.
    if (!trimView(line).empty()) files_.emplace_back(line);
  });
  return true;
}

bool FileHistory::saveFileHistory(std::string* err) const {
  std::string path = defaultPath();
  if (path.empty()) {
    *err = "HOME environment variable not set or empty";
    return false;
  }
  return saveTo(path, err);
}

bool FileHistory::saveTo(const std::string& path, std::string* err) const {
  std::string out;
  for (const auto& f : files_) out += oneLine(f) + "\n";
  return writeFileAtomically(path, out, err);
}

}  // namespace krv
