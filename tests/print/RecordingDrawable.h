// A drawable that writes each call as a line of text, for tests that check what was drawn.
#pragma once

#include <string>

#include "print/PrintDrawable.h"

namespace krv::test {

// Each call appends one line to the log in call order, and output returns that log, so a test can
// compare a whole drawing as text; pageFrame and setPen record nothing, arc records no values, and
// a polygon logs only its point count.
class RecordingDrawable final : public PrintDrawable {
 public:
  bool beginDocument(const DocumentInfo& info, std::string*) override {
    paper_ = info.paper;
    log += "document\n";
    return true;
  }
  bool endDocument(std::string*) override {
    log += "end document\n";
    return true;
  }
  void beginPage(const PageLabel& label) override { log += "page " + label.text() + "\n"; }
  void pageFrame(bool) override {}
  void endPage() override { log += "end page\n"; }
  void beginArea(int x, int y) override { log += "area " + n(x) + " " + n(y) + "\n"; }
  void endArea() override { log += "end area\n"; }
  void line(int x1, int y1, int x2, int y2) override {
    log += "line " + n(x1) + " " + n(y1) + " " + n(x2) + " " + n(y2) + "\n";
  }
  void arc(int, int, int, int, int, int, FillMode, Rgb) override { log += "arc\n"; }
  void rectangle(const PrintRect& r, FillMode mode, Rgb) override {
    // The fill mode is logged as its integer value.
    log += "rect " + n(r.x) + " " + n(r.y) + " " + n(r.width) + " " + n(r.height) + " " +
           n(static_cast<int>(mode)) + "\n";
  }
  void polygon(std::span<const PrintPoint> p, FillMode, Rgb) override {
    log += "polygon " + n(static_cast<int>(p.size())) + "\n";
  }
  void text(int x, int y, std::string_view t, const PrintRect&) override {
    log += "text " + n(x) + " " + n(y) + " " + std::string(t) + "\n";
  }
  void setPen(const Pen&) override {}
  void setFont(const FontSpec& f) override {
    font_ = f;
    log += "font " + f.family + " " + n(f.size) + "\n";
  }
  void shadedBox(const PrintRect& r, Shade s) override {
    log += "shaded " + n(r.x) + " " + n(r.y) + " " + n(r.width) + " " + n(r.height) +
           (s == Shade::kDark ? " dark" : " light") + "\n";
  }
  void pageReference(std::string_view t, ReferenceDirection, int, int) override {
    log += "reference " + std::string(t) + "\n";
  }
  // The file is never opened; the call is logged and always succeeds.
  bool includeEPS(const std::string& path, int x, int y, std::string*) override {
    log += "eps " + path + " " + n(x) + " " + n(y) + "\n";
    return true;
  }
  // The recorded log doubles as the document output, so code that reads a drawable's output gets
  // the call log.
  const std::string& output() const override { return log; }

  std::string log;

 private:
  // A short name for std::to_string that keeps the log lines readable.
  static std::string n(int v) { return std::to_string(v); }
};

}  // namespace krv::test
