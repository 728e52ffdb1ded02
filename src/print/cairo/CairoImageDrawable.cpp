/*
 * Draws one export page at a time into a cairo RGB24 image in memory, then hands its pixels to
 * WebImage::write. Each beginPage sizes the image to the paper's printable area and paints it
 * white, and every drawing call maps layout coordinates through origin_ and kScale (dx, dy) onto
 * the image. Shapes build a cairo path, then share paint() and stroke() to apply the brush and the
 * current pen. beginArea and endArea nest saved cairo states, so clips set inside an area end with
 * it.
 */
#include "print/cairo/CairoImageDrawable.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace krv {

CairoImageDrawable::CairoImageDrawable() = default;

// The context is destroyed before the surface it draws on.
CairoImageDrawable::~CairoImageDrawable() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

bool CairoImageDrawable::beginDocument(const DocumentInfo& info, std::string*) {
  paper_ = info.paper;
  return true;
}

void CairoImageDrawable::beginPage(const PageLabel&) {
  // For example, a printable width of 2100 tenths of a millimetre gives lround(2100 * 96 / 254) =
  // lround(793.7) = 794 pixels. The height goes through abs because its sign may be negative, and
  // both sides are at least 1, so an empty area still gives a 1×1 image.
  int w = std::max(static_cast<int>(std::lround(paper_.printableWidth() * kScale)), 1);
  int h = std::max(static_cast<int>(std::lround(std::abs(paper_.printableHeight()) * kScale)), 1);
  // The surface and context are kept from page to page and rebuilt only when the size changes.
  if (!surface_ || w != width_ || h != height_) {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cr_ = cairo_create(surface_);
    width_ = w, height_ = h;
  }
  // A reused context may still carry the last page's clip and transform; both are cleared before
  // the page is painted white.
  cairo_reset_clip(cr_);
  cairo_identity_matrix(cr_);
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
  origin_.startPage(paper_.left, paper_.bottom, std::abs(paper_.printableHeight()));
  // Areas opened on an earlier page no longer count for endArea.
  areaDepth_ = 0;
}

void CairoImageDrawable::pageFrame(bool frame) {
  origin_.toPrintableArea();
  if (!frame) return;
  cairo_save(cr_);
  double dash[2] = {2 * kScale, 10 * kScale};
  cairo_set_dash(cr_, dash, 2, 0);
  cairo_set_line_width(cr_, 1);
  cairo_set_source_rgb(cr_, 0, 0, 0);
  // Offsetting by half a pixel with a 1-pixel line puts the frame on pixel centres, just inside
  // the image's edges.
  cairo_rectangle(cr_, 0.5, 0.5, width_ - 1, height_ - 1);
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void CairoImageDrawable::beginArea(int x, int y) {
  origin_.push(x, y);
  cairo_save(cr_);
  ++areaDepth_;
}

void CairoImageDrawable::endArea() {
  origin_.pop();
  // Only states saved by beginArea since the page began are restored, so an extra endArea leaves
  // cairo's state stack alone.
  if (areaDepth_ > 0) {
    cairo_restore(cr_);
    --areaDepth_;
  }
}

void CairoImageDrawable::clipTo(const PrintRect& r) {
  // The image's y axis points down, so the rectangle's upper edge, y + height, becomes its top.
  cairo_rectangle(cr_, dx(r.x), dy(r.y + r.height), r.width * kScale, r.height * kScale);
  cairo_clip(cr_);
}

void CairoImageDrawable::stroke() {
  cairo_set_source_rgb(cr_, pen_.color.r, pen_.color.g, pen_.color.b);
  cairo_set_line_width(cr_, std::max(pen_.width * kScale, 1.0));
  static const std::vector<double> kDashes[] = {{}, {6}, {18, 6}, {12, 6}, {6, 6, 6, 18}};
  // A style outside 0–4 is drawn solid. Dash lengths double before scaling: style 1's 6 becomes 6
  // * 2 * 0.378 ≈ 4.5 pixels. An empty pattern turns dashing off.
  const std::vector<double>& d = kDashes[pen_.style >= 0 && pen_.style <= 4 ? pen_.style : 0];
  std::vector<double> scaled;
  for (double v : d) scaled.push_back(v * kScale * 2);
  cairo_set_dash(cr_, scaled.data(), static_cast<int>(scaled.size()), 0);
  cairo_stroke(cr_);
}

void CairoImageDrawable::paint(FillMode mode, Rgb brush) {
  // Outline strokes only. Fill consumes the path. Any other mode fills, keeping the path, and then
  // strokes it in the pen's colour.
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

void CairoImageDrawable::line(int x1, int y1, int x2, int y2) {
  cairo_move_to(cr_, dx(x1), dy(y1));
  cairo_line_to(cr_, dx(x2), dy(y2));
  stroke();
}

void CairoImageDrawable::arc(int cx, int cy, int rx, int ry, int startAngle, int endAngle,
                             FillMode mode, Rgb brush) {
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr_);
  // The unit circle, scaled by the two radii, becomes the ellipse.
  cairo_translate(cr_, dx(cx), dy(cy));
  cairo_scale(cr_, rx * kScale, ry * kScale);
  // The y axis points down here, so counter-clockwise angles turn negative.
  double a1 = -startAngle * M_PI / 180, a2 = -endAngle * M_PI / 180;
  // Drops any earlier path, so no line joins the previous point to the arc's start.
  cairo_new_path(cr_);
  cairo_arc_negative(cr_, 0, 0, 1, a1, a2);
  // The path keeps the ellipse's shape after restore, while the pen width in stroke() is no longer
  // scaled by the radii.
  cairo_restore(cr_);
  paint(mode, brush);
}

void CairoImageDrawable::rectangle(const PrintRect& r, FillMode mode, Rgb brush) {
  cairo_rectangle(cr_, dx(r.x), dy(r.y + r.height), r.width * kScale, r.height * kScale);
  paint(mode, brush);
}

void CairoImageDrawable::shadedBox(const PrintRect& r, Shade shade) {
  double g = shade == Shade::kDark ? 0.5 : 0.75;
  rectangle(r, FillMode::kFill, Rgb{g, g, g});
}

void CairoImageDrawable::polygon(std::span<const PrintPoint> points, FillMode mode, Rgb brush) {
  // With fewer than two points nothing is drawn. Otherwise the outline is closed back to the first
  // point.
  if (points.size() < 2) return;
  cairo_move_to(cr_, dx(points[0].x), dy(points[0].y));
  for (std::size_t i = 1; i < points.size(); ++i)
    cairo_line_to(cr_, dx(points[i].x), dy(points[i].y));
  cairo_close_path(cr_);
  paint(mode, brush);
}

void CairoImageDrawable::text(int x, int y, std::string_view text, const PrintRect& box) {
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
  // An empty box means the text is not clipped. The clip lasts only until the restore below.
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
  // cairo_show_text needs a NUL-terminated string, which the view does not guarantee.
  std::string s(text);
  cairo_show_text(cr_, s.c_str());
  cairo_restore(cr_);
}

void CairoImageDrawable::pageReference(std::string_view text, ReferenceDirection, int x, int y) {
  int w = textWidth(text);
  cairo_save(cr_);
  // A grey disc 40 tenths of a millimetre across the radius, about 15 pixels, lies under the
  // reference text. The text is centred on x and lowered by a third of the font size.
  cairo_arc(cr_, dx(x), dy(y), 40 * kScale, 0, 2 * M_PI);
  cairo_set_source_rgb(cr_, 0.5, 0.5, 0.5);
  cairo_fill(cr_);
  cairo_restore(cr_);
  this->text(x - w / 2, y - font_.size / 3, text, PrintRect{});
}

bool CairoImageDrawable::includeEPS(const std::string& path, int x, int y, std::string* err) {
  // The picture cannot be rendered here; its place is marked with its bounding box.
  std::ifstream in(path);
  if (!in) return *err = "Cannot open " + path, false;
  std::string l;
  int box[4] = {0, 0, 0, 0};
  // Offset 14 is the length of "%%BoundingBox:". The first such line with four integers is used.
  while (std::getline(in, l))
    if (l.rfind("%%BoundingBox:", 0) == 0 &&
        std::sscanf(l.c_str() + 14, "%d %d %d %d", &box[0], &box[1], &box[2], &box[3]) == 4)
      break;
  // Points become tenths of a millimetre: a box of 0 0 144 72 gives 508 × 254. Without a usable
  // box nothing is drawn, but the call still succeeds.
  int w = (box[2] - box[0]) * 254 / 72, h = (box[3] - box[1]) * 254 / 72;
  if (w > 0 && h > 0) rectangle(PrintRect{x, y, w, h}, FillMode::kOutline, kWhite);
  return true;
}

bool CairoImageDrawable::writePng(const std::string& path, std::string* err) const {
  if (!surface_) return *err = "no page drawn", false;
  // Makes cairo finish its drawing into the memory that is read next. RGB24 keeps each pixel as 32
  // bits, 0x00RRGGBB, as WebImage::write expects.
  cairo_surface_flush(surface_);
  return WebImage::write(path, cairo_image_surface_get_data(surface_), width_, height_,
                         cairo_image_surface_get_stride(surface_), err);
}

void installCairoImages() {
  // Each image wanted gets a fresh drawable.
  setWebImageFactory([] { return std::make_unique<CairoImageDrawable>(); });
}

}  // namespace krv
