// The sizes of the tree display at a view scale, the font that suits a scale, and the zoom
// steps. They know no toolkit, so tests call them without a display.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace krv {

inline constexpr int kMinScale = 20;
inline constexpr int kMaxScale = 800;

// Every size of a row at scale (percent); at 100 these are the sizes the display was drawn
// with before it could be scaled.
struct TreeMetrics {
  int scale = 100;
  int margin = 6;
  int boxSize = 9;  // the open/close box
  int gap = 4;
  int iconSize = 16;
  int padding = 4;    // added to the taller of icon and text
  int lineWidth = 0;  // 0: the server's thin line
  int dash = 2;       // the length of a dash and of its gap
  int fontPixels = 13;

  // value scaled, at least 1.
  int scaled(int value) const;
  // The indentation of one tree level for a section's own indentation.
  int indentation(int base) const { return scaled(base); }
  int rowHeight(int fontHeight) const;
};

// scale is taken into 20..800 first.
TreeMetrics treeMetrics(int scale);

// Picks the font for text of targetPixels among the names an X server lists (full XLFD names):
// the bitmap font nearest in pixel size, unless it is more than an eighth off and a scalable
// font (pixel size 0) is listed, which is then asked for at exactly that size. Ties go to the
// smaller size, so text stays inside its row. The answer is an XLFD pattern for the server;
// nothing when no name is usable.
std::optional<std::string> chooseFont(std::span<const std::string> names, int targetPixels);

// The scale one zoom step in or out from scale, along fixed steps between 20 and 800; a scale
// between two steps goes to the next one in that direction.
int zoomedScale(int scale, bool in);

}  // namespace krv
