// The pixel values of colours on a screen.
#pragma once

#include <X11/Intrinsic.h>

#include <cstdint>

namespace krv {

// The pixel of rgb (0xRRGGBB) on w's screen. On a true-colour screen the pixel is worked out
// from the visual's masks as the server would (asking it costs a round trip per colour, a
// visible share of a window's start); elsewhere the colour map gives the nearest cell, and
// fallback stands when it has none left.
Pixel screenPixel(Widget w, std::uint32_t rgb, Pixel fallback);

}  // namespace krv
