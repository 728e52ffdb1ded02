// The pictures of the tree rows, made once per display from the .xpm sources in icons/.
#pragma once

#include <X11/Intrinsic.h>

#include "project/TreeRows.h"

namespace krv {

struct IconPicture {
  Pixmap pixmap = 0;
  Pixmap mask = 0;
};

inline constexpr int kIconSize = 16;

// The picture for a row of iconClass; documents pick theirs by picture (the node's icon()).
IconPicture iconPicture(Widget anyWidget, IconClass iconClass, int picture);

}  // namespace krv
