// The pictures of the tree rows, made from the .xpm sources in icons/ at the size the view
// scale asks for, and kept per display for as long as the tree area lives.
#pragma once

#include <X11/Intrinsic.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "project/TreeRows.h"

namespace krv {

struct IconPicture {
  Pixmap pixmap = 0;
  Pixmap mask = 0;
  int width = 0;
  int height = 0;
};

inline constexpr int kIconSize = 16;

// An .xpm source scaled to width x height by repeating or dropping pixels (nearest neighbour);
// the colour table is kept. Empty when the source's header cannot be read.
std::vector<std::string> scaleXpm(const char* const* data, int width, int height);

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
  IconPicture make(const char* const* data, int width, int height);
  Widget widget_;
  std::map<std::pair<const char* const*, int>, IconPicture> made_;
};

}  // namespace krv
