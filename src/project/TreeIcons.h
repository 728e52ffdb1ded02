// The pictures of the tree rows as plain pixel images: the .xpm sources in icons/ decoded once
// by a small reader of our own, and scaled nearest-neighbour to the size a view scale asks for.
// The window turns them into server pictures; a printer can draw the same pixels.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "project/TreeRows.h"

namespace krv {

// width x height pixels, row by row, each 0xAARRGGBB; alpha is 0 (transparent) or 255.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  static bool transparent(uint32_t pixel) { return (pixel >> 24) == 0; }
  bool empty() const { return width <= 0 || height <= 0; }
};

inline constexpr int kIconSize = 16;

// Reads XPM picture data (the strings of an .xpm file's array: the header "width height
// colours characters-per-pixel", the colour lines, then the pixel rows). Colours are "None",
// #rgb, #rrggbb, #rrrrggggbbbb or one of a few X colour names. Nothing, with *err set, when
// any part is malformed or missing.
std::optional<PixelImage> decodeXpm(std::span<const char* const> lines, std::string* err);

// image scaled to width x height by repeating or dropping pixels (nearest neighbour); empty
// when a size is not positive.
PixelImage scaledImage(const PixelImage& image, int width, int height);

// The picture of a row of iconClass at its own 16 x 16 size; documents pick theirs by picture
// (the node's icon()). Decoded on first use and kept.
const PixelImage& rowIconImage(IconClass iconClass, int picture);
// The read-only marker at its own size, and the size it takes on an icon of iconSize.
const PixelImage& readOnlyMarkerImage();
std::pair<int, int> readOnlyMarkerSize(int iconSize);

// The pictures at the sizes a display asks for, scaled once per size and kept as long as the
// cache lives. The returned references stay valid as long as the cache does.
class IconImages {
 public:
  const PixelImage& icon(IconClass iconClass, int picture, int size);
  const PixelImage& marker(int iconSize);

 private:
  const PixelImage& sized(const PixelImage& source, int width, int height);
  std::map<std::pair<const PixelImage*, int>, std::unique_ptr<PixelImage>> scaled_;
};

}  // namespace krv
