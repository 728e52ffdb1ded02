// What the MIF, Interleaf and HTML drawables share: file names for items, the temporary file
// that collects a document's text flow, and the origin that pages and areas move.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// A name as a file name in an export directory: letters, digits, ".", "-" and "_" are kept,
// every other byte becomes "_" (so links need no escaping and no name leaves the directory);
// an empty name is "unnamed".
std::string exportFileStem(std::string_view name);

// stem, or stem with the smallest running number from 1 appended that is not yet in used;
// the result is added to used.
std::string uniqueStem(const std::string& stem, std::vector<std::string>& used);

// A file under TMPDIR (else /tmp) that collects text and is removed when done.
class ExportTempFile {
 public:
  ExportTempFile() = default;
  ExportTempFile(const ExportTempFile&) = delete;
  ExportTempFile& operator=(const ExportTempFile&) = delete;
  ~ExportTempFile() { discard(); }
  // False with the file's name in *path when it cannot be created.
  bool create(std::string* path);
  // Appends text; false once any write has failed.
  bool append(std::string_view text);
  bool failed() const { return failed_; }
  // Everything written, and the file removed; false when it cannot be read back.
  bool takeAll(std::string* contents);
  void discard();
  const std::string& path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
};

// The running origin of drawing: pages start at the paper's corner, the page frame moves it
// to the printable area, header and footer areas move it further until they end. Coordinates
// come in with y upwards and go out measured down from the top of the printable area.
class DrawOrigin {
 public:
  void startPage(int leftMargin, int bottomMargin, int areaHeight) {
    x_ = -leftMargin, y_ = -bottomMargin, height_ = areaHeight;
    saved_.clear();
  }
  void toPrintableArea() { x_ = 0, y_ = 0; }
  void push(int dx, int dy) {
    saved_.push_back({x_, y_});
    x_ += dx, y_ += dy;
  }
  void pop() {
    if (saved_.empty()) return;
    x_ = saved_.back().first, y_ = saved_.back().second;
    saved_.pop_back();
  }
  int x(int x) const { return x_ + x; }
  // Down from the top of the printable area.
  int yDown(int y) const { return height_ - (y_ + y); }

 private:
  int x_ = 0, y_ = 0, height_ = 0;
  std::vector<std::pair<int, int>> saved_;
};

}  // namespace krv
