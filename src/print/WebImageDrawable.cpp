#include "print/WebImageDrawable.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace krv {

WebImageDrawable::WebImageDrawable() = default;

WebImageDrawable::~WebImageDrawable() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

bool WebImageDrawable::beginDocument(const DocumentInfo& info, std::string*) {
  paper_ = info.paper;
  return true;
}

void WebImageDrawable::beginPage(const PageLabel&) {
  int w = std::max(static_cast<int>(std::lround(paper_.printableWidth() * kScale)), 1);
  int h = std::max(static_cast<int>(std::lround(std::abs(paper_.printableHeight()) * kScale)), 1);
  if (!surface_ || w != width_ || h != height_) {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cr_ = cairo_create(surface_);
    width_ = w, height_ = h;
  }
  cairo_reset_clip(cr_);
  cairo_identity_matrix(cr_);
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
  origin_.startPage(paper_.left, paper_.bottom, std::abs(paper_.printableHeight()));
  areaDepth_ = 0;
}

void WebImageDrawable::pageFrame(bool frame) {
  origin_.toPrintableArea();
  if (!frame) return;
  cairo_save(cr_);
  double dash[2] = {2 * kScale, 10 * kScale};
  cairo_set_dash(cr_, dash, 2, 0);
  cairo_set_line_width(cr_, 1);
  cairo_set_source_rgb(cr_, 0, 0, 0);
  cairo_rectangle(cr_, 0.5, 0.5, width_ - 1, height_ - 1);
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void WebImageDrawable::beginArea(int x, int y) {
  origin_.push(x, y);
  cairo_save(cr_);
  ++areaDepth_;
}

void WebImageDrawable::endArea() {
  origin_.pop();
  if (areaDepth_ > 0) {
    cairo_restore(cr_);
    --areaDepth_;
  }
}

void WebImageDrawable::clipTo(const PrintRect& r) {
  cairo_rectangle(cr_, dx(r.x), dy(r.y + r.height), r.width * kScale, r.height * kScale);
  cairo_clip(cr_);
}

void WebImageDrawable::stroke() {
  cairo_set_source_rgb(cr_, pen_.color.r, pen_.color.g, pen_.color.b);
  cairo_set_line_width(cr_, std::max(pen_.width * kScale, 1.0));
  static const std::vector<double> kDashes[] = {{}, {6}, {18, 6}, {12, 6}, {6, 6, 6, 18}};
  const std::vector<double>& d = kDashes[pen_.style >= 0 && pen_.style <= 4 ? pen_.style : 0];
  std::vector<double> scaled;
  for (double v : d) scaled.push_back(v * kScale * 2);
  cairo_set_dash(cr_, scaled.data(), static_cast<int>(scaled.size()), 0);
  cairo_stroke(cr_);
}

void WebImageDrawable::paint(FillMode mode, Rgb brush) {
  if (mode != FillMode::kOutline) {
    cairo_set_source_rgb(cr_, brush.r, brush.g, brush.b);
    if (mode == FillMode::kFill) {
      cairo_fill(cr_);
      return;
    }
    cairo_fill_preserve(cr_);
  }
  stroke();
}

void WebImageDrawable::line(int x1, int y1, int x2, int y2) {
  cairo_move_to(cr_, dx(x1), dy(y1));
  cairo_line_to(cr_, dx(x2), dy(y2));
  stroke();
}

void WebImageDrawable::arc(int cx, int cy, int rx, int ry, int startAngle, int endAngle,
                           FillMode mode, Rgb brush) {
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr_);
  cairo_translate(cr_, dx(cx), dy(cy));
  cairo_scale(cr_, rx * kScale, ry * kScale);
  // The y axis points down here, so counter-clockwise angles turn negative.
  double a1 = -startAngle * M_PI / 180, a2 = -endAngle * M_PI / 180;
  cairo_new_path(cr_);
  cairo_arc_negative(cr_, 0, 0, 1, a1, a2);
  cairo_restore(cr_);
  paint(mode, brush);
}

void WebImageDrawable::rectangle(const PrintRect& r, FillMode mode, Rgb brush) {
  cairo_rectangle(cr_, dx(r.x), dy(r.y + r.height), r.width * kScale, r.height * kScale);
  paint(mode, brush);
}

void WebImageDrawable::shadedBox(const PrintRect& r, Shade shade) {
  double g = shade == Shade::kDark ? 0.5 : 0.75;
  rectangle(r, FillMode::kFill, Rgb{g, g, g});
}

void WebImageDrawable::polygon(std::span<const PrintPoint> points, FillMode mode, Rgb brush) {
  if (points.size() < 2) return;
  cairo_move_to(cr_, dx(points[0].x), dy(points[0].y));
  for (std::size_t i = 1; i < points.size(); ++i)
    cairo_line_to(cr_, dx(points[i].x), dy(points[i].y));
  cairo_close_path(cr_);
  paint(mode, brush);
}

void WebImageDrawable::text(int x, int y, std::string_view text, const PrintRect& box) {
  const std::string& family = font_.family;
  // The metric twins of the PostScript fonts, so that texts fit where the layout put them;
  // fontconfig falls back to a similar face where they are missing.
  const char* face = family.rfind("Courier", 0) == 0     ? "Nimbus Mono PS"
                     : family.rfind("Helvetica", 0) == 0 ? "Nimbus Sans"
                                                         : "Nimbus Roman";
  bool bold = family.find("Bold") != std::string::npos;
  bool italic =
      family.find("Italic") != std::string::npos || family.find("Oblique") != std::string::npos;
  cairo_save(cr_);
  if (box.width > 0 && box.height > 0) {
    cairo_rectangle(cr_, dx(box.x), dy(box.y + box.height), box.width * kScale,
                    box.height * kScale);
    cairo_clip(cr_);
  }
  cairo_select_font_face(cr_, face, italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, std::max(font_.size * kScale, 1.0));
  cairo_set_source_rgb(cr_, pen_.color.r, pen_.color.g, pen_.color.b);
  cairo_move_to(cr_, dx(x), dy(y));
  std::string s(text);
  cairo_show_text(cr_, s.c_str());
  cairo_restore(cr_);
}

void WebImageDrawable::pageReference(std::string_view text, ReferenceDirection, int x, int y) {
  int w = textWidth(text);
  cairo_save(cr_);
  cairo_arc(cr_, dx(x), dy(y), 40 * kScale, 0, 2 * M_PI);
  cairo_set_source_rgb(cr_, 0.5, 0.5, 0.5);
  cairo_fill(cr_);
  cairo_restore(cr_);
  this->text(x - w / 2, y - font_.size / 3, text, PrintRect{});
}

bool WebImageDrawable::includeEPS(const std::string& path, int x, int y, std::string* err) {
  // The picture cannot be rendered here; its place is marked with its bounding box.
  std::ifstream in(path);
  if (!in) return *err = "Cannot open " + path, false;
  std::string l;
  int box[4] = {0, 0, 0, 0};
  while (std::getline(in, l))
    if (l.rfind("%%BoundingBox:", 0) == 0 &&
        std::sscanf(l.c_str() + 14, "%d %d %d %d", &box[0], &box[1], &box[2], &box[3]) == 4)
      break;
  int w = (box[2] - box[0]) * 254 / 72, h = (box[3] - box[1]) * 254 / 72;
  if (w > 0 && h > 0) rectangle(PrintRect{x, y, w, h}, FillMode::kOutline, kWhite);
  return true;
}

bool WebImageDrawable::writePng(const std::string& path, std::string* err) const {
  if (!surface_) return *err = "no page drawn", false;
  cairo_surface_flush(surface_);
  return WebImage::write(path, cairo_image_surface_get_data(surface_), width_, height_,
                         cairo_image_surface_get_stride(surface_), err);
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

void pngError(png_structp png, png_const_charp message) {
  auto* err = static_cast<std::string*>(png_get_error_ptr(png));
  if (err) *err = message;
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

}  // namespace

bool WebImage::write(const std::string& path, const unsigned char* pixels, int width, int height,
                     int stride, std::string* err) {
  PngWriter w;
  std::string tmp = path + ".part";
  w.file = std::fopen(tmp.c_str(), "wb");
  if (!w.file) return *err = path + ": " + std::strerror(errno), false;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, err, pngError, pngWarning);
  if (w.png) w.info = png_create_info_struct(w.png);
  if (!w.png || !w.info) return *err = "out of memory", false;
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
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
  bool ok = std::fflush(w.file) == 0 && !std::ferror(w.file);
  std::fclose(w.file);
  w.file = nullptr;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    *err = path + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace krv
