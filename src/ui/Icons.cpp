/*
 * Turns the pixel images from IconImages into X pixmaps and clip masks on first use and keeps them
 * by image address, freeing them all with the cache. picture() and lock() choose an image and pass
 * it to make(), which builds the pixmaps once and returns the stored IconPicture after that.
 * pixelOf keeps the screen pixel of each rgb value. The cache relies on the images keeping their
 * addresses for as long as it lives.
 */
#include "ui/Icons.h"

#include <X11/Xutil.h>

#include <cstdlib>
#include <vector>

#include "ui/ScreenColors.h"

namespace krv {

// Frees only pixmaps that were made; entries for empty or failed images hold 0 and are skipped.
IconCache::~IconCache() {
  Display* display = XtDisplay(widget_);
  for (auto& [image, pic] : made_) {
    if (pic.pixmap) XFreePixmap(display, pic.pixmap);
    if (pic.mask) XFreePixmap(display, pic.mask);
  }
}

IconPicture IconCache::picture(IconClass iconClass, int picture, int size) {
  return make(images_.icon(iconClass, picture, size));
}

IconPicture IconCache::lock(int iconSize) { return make(images_.marker(iconSize)); }

// Asks the screen once per distinct rgb, with black as the fallback pixel passed to screenPixel.
unsigned long IconCache::pixelOf(uint32_t rgb) {
  auto it = colours_.find(rgb);
  if (it != colours_.end()) return it->second;
  unsigned long pixel = screenPixel(widget_, rgb, BlackPixelOfScreen(XtScreen(widget_)));
  colours_[rgb] = pixel;
  return pixel;
}

// The empty picture is stored before any work, so an empty image or a failed XCreateImage is
// remembered and never tried again.
IconPicture IconCache::make(const PixelImage& image) {
  auto it = made_.find(&image);
  if (it != made_.end()) return it->second;
  IconPicture pic;
  made_[&image] = pic;
  if (image.empty()) return pic;
  Display* display = XtDisplay(widget_);
  Screen* screen = XtScreen(widget_);
  Window root = RootWindowOfScreen(screen);
  int depth = DefaultDepthOfScreen(screen);
  auto w = static_cast<unsigned>(image.width);
  auto h = static_cast<unsigned>(image.height);
  XImage* ximage = XCreateImage(display, DefaultVisualOfScreen(screen),
                                static_cast<unsigned>(depth), ZPixmap, 0, nullptr, w, h, 32, 0);
  if (!ximage) return pic;
  // Zero-filled, so pixels skipped as transparent have a defined value; XDestroyImage frees this
  // buffer together with the image.
  ximage->data = static_cast<char*>(std::calloc(static_cast<size_t>(ximage->bytes_per_line), h));
  // The mask is a bitmap in the XBM order: rows padded to whole bytes, low bit first.
  size_t maskStride = (w + 7) / 8;
  // One bit per opaque pixel. A 20-pixel row takes (20 + 7) / 8 = 3 bytes, and pixel x = 10 is bit
  // 2 of byte 1.
  std::vector<char> mask(maskStride * h, 0);
  bool anyTransparent = false;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      uint32_t p = image.at(x, y);
      if (PixelImage::transparent(p)) {
        anyTransparent = true;
        continue;
      }
      // The top byte, which marks transparency, is masked off; only the rgb picks the screen
      // pixel.
      XPutPixel(ximage, x, y, pixelOf(p & 0xffffff));
      mask[static_cast<size_t>(y) * maskStride + static_cast<size_t>(x) / 8] |=
          static_cast<char>(1 << (x % 8));
    }
  pic.pixmap = XCreatePixmap(display, root, w, h, static_cast<unsigned>(depth));
  GC gc = XCreateGC(display, pic.pixmap, 0, nullptr);
  XPutImage(display, pic.pixmap, gc, ximage, 0, 0, 0, 0, w, h);
  XFreeGC(display, gc);
  XDestroyImage(ximage);
  // A fully opaque image leaves mask at 0.
  if (anyTransparent) pic.mask = XCreateBitmapFromData(display, root, mask.data(), w, h);
  pic.width = image.width;
  pic.height = image.height;
  made_[&image] = pic;
  return pic;
}

}  // namespace krv
