/*
 * Turns an 0xRRGGBB colour into a pixel of a widget's screen. On a true-colour default visual the
 * pixel is built from the visual's masks; otherwise the default colour map allocates the colour,
 * and fallback stands if that fails.
 */
#include "ui/ScreenColors.h"

#include <X11/Xlib.h>

#include <bit>

namespace krv {
namespace {

// One channel of 16 bits into the field of mask, rounded to the nearest of its levels.
unsigned long channel(unsigned short value, unsigned long mask) {
  // Example for a mask of 0xf800: shift 11, levels 31; 0xffff gives (0xffff*31+0x8000)>>16 = 31,
  // which makes 0xf800, and 0 gives 0.
  const int shift = std::countr_zero(mask);
  const unsigned long levels = (mask >> shift);  // 2^bits - 1
  return ((value * levels + 0x8000UL) >> 16) << shift;
}

}  // namespace

Pixel screenPixel(Widget w, std::uint32_t rgb, Pixel fallback) {
  Screen* screen = XtScreen(w);
  XColor colour{};
  // Multiplying by 0x101 widens 8 bits to 16: 0xff becomes 0xffff and 0x80 becomes 0x8080.
  colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xff) * 0x101);
  colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xff) * 0x101);
  colour.blue = static_cast<unsigned short>((rgb & 0xff) * 0x101);
  colour.flags = DoRed | DoGreen | DoBlue;
  Visual* visual = DefaultVisualOfScreen(screen);
  // All three masks must be nonzero before they are used.
  if (visual->c_class == TrueColor && visual->red_mask && visual->green_mask && visual->blue_mask)
    return channel(colour.red, visual->red_mask) | channel(colour.green, visual->green_mask) |
           channel(colour.blue, visual->blue_mask);
  if (XAllocColor(XtDisplay(w), DefaultColormapOfScreen(screen), &colour)) return colour.pixel;
  return fallback;
}

}  // namespace krv
