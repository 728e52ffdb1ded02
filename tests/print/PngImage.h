// Reads a PNG picture into RGB pixels and compares two pictures with a tolerance, for the
// reference renderings of printed pages.
#pragma once

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace krv::test {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;  // RGB, row by row
};

inline bool readPng(const std::string& path, RgbImage* image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->pixels.assign(PNG_IMAGE_SIZE(png), 0);
  if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  return true;
}

// The share of pixels (0 to 1) whose channels differ by more than tolerance; 1 when the sizes
// differ.
inline double differingShare(const RgbImage& a, const RgbImage& b, int tolerance) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 1.0;
  std::size_t differ = 0;
  for (std::size_t i = 0; i + 2 < a.pixels.size(); i += 3)
    for (int c = 0; c < 3; ++c)
      if (std::abs(a.pixels[i + c] - b.pixels[i + c]) > tolerance) {
        ++differ;
        break;
      }
  return static_cast<double>(differ) / (a.pixels.size() / 3);
}

// The share of pixels that are not near white.
inline double inkedShare(const RgbImage& a) {
  std::size_t inked = 0;
  for (std::size_t i = 0; i + 2 < a.pixels.size(); i += 3)
    if (a.pixels[i] < 200 || a.pixels[i + 1] < 200 || a.pixels[i + 2] < 200) ++inked;
  return a.pixels.empty() ? 0 : static_cast<double>(inked) / (a.pixels.size() / 3);
}

}  // namespace krv::test
