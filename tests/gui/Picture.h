// Reads a screenshot's pixels (through ImageMagick's PPM output) and finds what the tree area
// drew: the area is the white field of the window, the drawing is what is not white in it.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>

#include "gui/GuiSession.h"

namespace krv::test {

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  bool empty() const { return right < left || bottom < top; }
};

class Picture {
 public:
  // Empty when path cannot be read as a picture.
  explicit Picture(const std::string& path) {
    std::string ppm = shell("convert " + quote(path) + " -depth 8 ppm:- 2>/dev/null");
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> width_ >> height_ >> maxValue) || magic != "P6" || maxValue != 255) return;
    in.get();
    size_t offset = static_cast<size_t>(in.tellg());
    size_t size = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3;
    if (width_ <= 0 || height_ <= 0 || ppm.size() < offset + size) return;
    rgb_ = ppm.substr(offset, size);
  }

  bool ok() const { return !rgb_.empty(); }
  bool white(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
    return rgb_.compare(i, 3, "\xff\xff\xff") == 0;
  }

  // Whether area holds a dark pixel (text or a line) anywhere.
  bool darkIn(const Box& area) const {
    for (int y = std::max(area.top, 0); y <= std::min(area.bottom, height_ - 1); ++y)
      for (int x = std::max(area.left, 0); x <= std::min(area.right, width_ - 1); ++x) {
        size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
        auto level = [&](size_t k) { return static_cast<unsigned char>(rgb_[i + k]); };
        if (level(0) < 0x60 && level(1) < 0x60 && level(2) < 0x60) return true;
      }
    return false;
  }
  int width() const { return width_; }
  int height() const { return height_; }

  // The colour at (x, y) as 0xRRGGBB.
  unsigned pixel(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
    auto level = [&](size_t k) {
      return static_cast<unsigned>(static_cast<unsigned char>(rgb_[i + k]));
    };
    return level(0) << 16 | level(1) << 8 | level(2);
  }

  // The tree area: from the first line that is white across more than half the window, down
  // as long as that line's left end stays white (the margin left of every row).
  Box treeArea() const {
    Box area;
    for (int y = 0; y < height_ && area.empty(); ++y) {
      int run = 0;
      for (int x = 0; x < width_; ++x) {
        run = white(x, y) ? run + 1 : 0;
        if (run > width_ / 2) area = {x - run + 1, y, x, y};
      }
    }
    if (area.empty()) return area;
    while (area.right + 1 < width_ && white(area.right + 1, area.top)) ++area.right;
    while (area.bottom + 1 < height_ && white(area.left, area.bottom + 1)) ++area.bottom;
    return area;
  }

  // Whether area holds the same pixels in both pictures.
  bool sameIn(const Picture& other, const Box& area) const {
    if (other.width_ != width_ || other.height_ != height_ || area.empty()) return false;
    for (int y = area.top; y <= area.bottom; ++y) {
      size_t at =
          (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(area.left)) *
          3;
      size_t n = static_cast<size_t>(area.width()) * 3;
      if (rgb_.compare(at, n, other.rgb_, at, n) != 0) return false;
    }
    return true;
  }

  // The first band of lines with drawing in them inside area: the first row of the tree.
  Box firstDrawnBand(const Box& area) const {
    Box band;
    for (int y = area.top; y <= area.bottom; ++y) {
      int left = area.right + 1, right = -1;
      for (int x = area.left; x <= area.right; ++x) {
        if (white(x, y)) continue;
        left = std::min(left, x);
        right = x;
      }
      if (right < 0) {
        if (!band.empty()) break;
        continue;
      }
      if (band.empty()) band = {left, y, right, y};
      band.left = std::min(band.left, left);
      band.right = std::max(band.right, right);
      band.bottom = y;
    }
    return band;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::string rgb_;
};

}  // namespace krv::test
