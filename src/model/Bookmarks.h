// The user's bookmark list (~/.krvbookmarks) and file history (~/.krvfiles).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

struct BookmarkRecord {
  std::string name;
  std::string location;  // a URL or a "#KRVREF" document reference
  std::string systemFile;
};

class BookmarkList {
 public:
  std::vector<BookmarkRecord>& records() { return records_; }
  const std::vector<BookmarkRecord>& records() const { return records_; }

  // "$HOME/.krvbookmarks"; empty when HOME is not set or empty.
  static std::string defaultPath();
  // Clears the list and reads the file; false when HOME is unset or the file cannot be opened.
  bool loadBookmarks();
  bool loadFrom(const std::string& path);
  void parse(std::string_view text);
  // Writes the whole list. On failure *title is "Error saving bookmarks" and *err the reason.
  [[nodiscard]] bool saveBookmarks(std::string* title, std::string* err) const;
  [[nodiscard]] bool saveTo(const std::string& path, std::string* err) const;
  std::string text() const;

 private:
  std::vector<BookmarkRecord> records_;
};

class FileHistory {
 public:
  std::vector<std::string>& files() { return files_; }
  static std::string defaultPath();  // "$HOME/.krvfiles"; empty without HOME
  bool loadFileHistory();
  bool loadFrom(const std::string& path);
  [[nodiscard]] bool saveFileHistory(std::string* err) const;
  [[nodiscard]] bool saveTo(const std::string& path, std::string* err) const;

 private:
  std::vector<std::string> files_;
};

}  // namespace krv
