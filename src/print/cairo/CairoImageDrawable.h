// The page images of the HTML export drawn with cairo into an image in memory (antialiased, no
// display needed). Linked into the window module, not into trellisor itself, so that a run that
// draws no pictures does not load cairo and its font stack.
#pragma once

#include <string>

#include "print/ExportSupport.h"
#include "print/WebImageDrawable.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace krv {

class CairoImageDrawable final : public WebImageDrawable {
 public:
  CairoImageDrawable();
  ~CairoImageDrawable() override;
  CairoImageDrawable(const CairoImageDrawable&) = delete;
  CairoImageDrawable& operator=(const CairoImageDrawable&) = delete;

  // The paper the pages are drawn on; an image is the printable area of one page.
  void setPaper(const PaperSetup& paper) { paper_ = paper; }
  bool beginDocument(const DocumentInfo& info, std::string* err) override;
  bool endDocument(std::string*) override { return true; }
  // Starts a white image of the printable area's size.
  void beginPage(const PageLabel& label) override;
  void pageFrame(bool frame) override;
  void beginArea(int x, int y) override;
  void endArea() override;
  void line(int x1, int y1, int x2, int y2) override;
  void arc(int cx, int cy, int rx, int ry, int startAngle, int endAngle, FillMode mode,
           Rgb brush) override;
  void rectangle(const PrintRect& r, FillMode mode, Rgb brush) override;
  void polygon(std::span<const PrintPoint> points, FillMode mode, Rgb brush) override;
  void text(int x, int y, std::string_view text, const PrintRect& box) override;
  void setPen(const Pen& pen) override { pen_ = pen; }
  void setFont(const FontSpec& font) override { font_ = font; }
  void shadedBox(const PrintRect& r, Shade shade) override;
  void clipTo(const PrintRect& r) override;
  void pageReference(std::string_view text, ReferenceDirection direction, int x, int y) override;
  bool includeEPS(const std::string& path, int x, int y, std::string* err) override;

  int width() const override { return width_; }
  int height() const override { return height_; }
  bool writePng(const std::string& path, std::string* err) const override;

 private:
  double dx(int x) const { return origin_.x(x) * kScale; }
  double dy(int y) const { return origin_.yDown(y) * kScale; }
  void stroke();
  void paint(FillMode mode, Rgb brush);

  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  int width_ = 0, height_ = 0;
  DrawOrigin origin_;
  int areaDepth_ = 0;
  Pen pen_;
};

// Makes this the drawing that WebImageDrawable::make gives.
void installCairoImages();

}  // namespace krv
