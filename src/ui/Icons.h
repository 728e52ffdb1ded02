// The pictures of the tree rows on the X server: the pixel images of project/TreeIcons.h turned
// into a pixmap and a clip mask once per picture and size, kept for as long as the tree area
// lives.
#pragma once

#include <X11/Intrinsic.h>

#include <map>
#include <unordered_map>
#include <utility>

#include "project/TreeIcons.h"
#include "project/TreeRows.h"

namespace krv {

struct IconPicture {
  Pixmap pixmap = 0;
  Pixmap mask = 0;  // 0 when the picture has no transparent pixel
  int width = 0;
  int height = 0;
};

class IconCache {
 public:
  explicit IconCache(Widget anyWidget) : widget_(anyWidget) {}
  ~IconCache();
  IconCache(const IconCache&) = delete;
  IconCache& operator=(const IconCache&) = delete;

  // The picture for a row of iconClass at size x size; documents pick theirs by picture (the
  // node's icon()).
  IconPicture picture(IconClass iconClass, int picture, int size);
  // The read-only marker drawn on a document icon of iconSize.
  IconPicture lock(int iconSize);

 private:
  IconPicture make(const PixelImage& image);
  unsigned long pixelOf(uint32_t rgb);
  Widget widget_;
  IconImages images_;
  std::map<const PixelImage*, IconPicture> made_;
  std::unordered_map<uint32_t, unsigned long> colours_;  // rgb to the screen's pixel
};

}  // namespace krv
