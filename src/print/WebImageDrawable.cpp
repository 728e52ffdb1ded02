/*
 * Keeps the process-wide means of making image drawables: a factory, and a loader that can install
 * one. make() asks the loader at most once per setWebImageLoader call and then uses whatever
 * factory is set. WebImage::write encodes a 32-bit-per-pixel buffer as an 8-bit RGB PNG through
 * libpng. It writes to path + ".part" and renames that to path only after every step succeeds.
 */
#include "print/WebImageDrawable.h"

#include <png.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace krv {

namespace {

struct ImageMaking {
  // Recursive: the loader installs its factory while make() holds the lock.
  std::recursive_mutex lock;
  WebImageFactory factory;
  WebImageLoader loader;
  bool loaderAsked = false;
  std::string loaderError;
};

ImageMaking& imageMaking() {
  // A function-local static, made on first use, shared by all callers.
  static ImageMaking m;
  return m;
}

}  // namespace

void setWebImageFactory(WebImageFactory factory) {
  ImageMaking& m = imageMaking();
  std::lock_guard<std::recursive_mutex> hold(m.lock);
  m.factory = std::move(factory);
}

void setWebImageLoader(WebImageLoader loader) {
  ImageMaking& m = imageMaking();
  std::lock_guard<std::recursive_mutex> hold(m.lock);
  m.loader = std::move(loader);
  // Clearing the flag lets the next make() try the new loader.
  m.loaderAsked = false;
}

std::unique_ptr<WebImageDrawable> WebImageDrawable::make(std::string* err) {
  ImageMaking& m = imageMaking();
  WebImageFactory factory;
  {
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    if (!m.factory && !m.loaderAsked && m.loader) {
      // Once: a module that could not be loaded stays missing for the whole run.
      m.loaderAsked = true;
      std::string why;
      if (!m.loader(&why)) m.loaderError = why;
    }
    // The factory is copied so it runs after the lock is released.
    factory = m.factory;
    if (!factory) {
      *err = "Cannot draw the pictures of the pages: " +
             (m.loaderError.empty() ? std::string("no drawing of images in this program")
                                    : m.loaderError);
      return nullptr;
    }
  }
  return factory();
}

namespace {

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  ~PngWriter() {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (file) std::fclose(file);
  }
};

// The message goes into the string given to png_create_write_struct, and png_longjmp returns
// control to the setjmp in write.
void pngError(png_structp png, png_const_charp message) {
  auto* err = static_cast<std::string*>(png_get_error_ptr(png));
  if (err) *err = message;
  png_longjmp(png, 1);
}

// Warnings are dropped.
void pngWarning(png_structp, png_const_charp) {}

}  // namespace

bool WebImage::write(const std::string& path, const unsigned char* pixels, int width, int height,
                     int stride, std::string* err) {
  PngWriter w;
  std::string tmp = path + ".part";
  w.file = std::fopen(tmp.c_str(), "wb");
  // The comma expression sets err and then returns false.
  if (!w.file) return *err = path + ": " + std::strerror(errno), false;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, err, pngError, pngWarning);
  if (w.png) w.info = png_create_info_struct(w.png);
  if (!w.png || !w.info) return *err = "out of memory", false;
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  // After a libpng error, control lands here with err already set. The partial file is closed and
  // removed, and the PngWriter destructor frees the libpng structures.
  if (setjmp(png_jmpbuf(w.png))) {
    std::fclose(w.file);
    w.file = nullptr;
    std::remove(tmp.c_str());
    return false;
  }
  png_init_io(w.png, w.file);
  // Pages are mostly white: the fastest compression with the one-byte filter keeps them small
  // and leaves the time to the drawing.
  png_set_compression_level(w.png, 1);
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_write_info(w.png, w.info);
  for (int y = 0; y < height; ++y) {
    // Each pixel is a 32-bit word with red in bits 16 to 23, green in bits 8 to 15 and blue in
    // bits 0 to 7. The top byte is ignored, so 0x00FF8000 becomes 255, 128, 0.
    const auto* src =
        reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = src[x];
      row[3 * x] = static_cast<unsigned char>(p >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(p >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(p);
    }
    png_write_row(w.png, row.data());
  }
  png_write_end(w.png, nullptr);
  // Flush and stream errors count as failures, so a short write is never renamed into place.
  bool ok = std::fflush(w.file) == 0 && !std::ferror(w.file);
  std::fclose(w.file);
  w.file = nullptr;
  // Only a complete file replaces path. On a failed flush or rename, err gets errno's text and the
  // temporary file is removed.
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    *err = path + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace krv
