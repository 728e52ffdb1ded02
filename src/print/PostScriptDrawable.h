// PostScript output: one document of many pages following the document structuring
// conventions, written to memory for the driver to send to the printer command or a file.
#pragma once

#include <string>
#include <vector>

#include "print/PrintDrawable.h"

namespace krv {

class PostScriptDrawable : public PrintDrawable {
 public:
  // The font forms follow the process's locale.
  PostScriptDrawable() : PostScriptDrawable(localeFontCodeSet()) {}
  // codeSet "shift-jis" or another Japanese code set switches to the composite font forms;
  // empty keeps the ISO Latin-1 re-encoded fonts.
  explicit PostScriptDrawable(std::string codeSet) : codeSet_(std::move(codeSet)) {}
  // The Japanese code set of the locale (MIPLOCALE, else LANG); empty in any other locale.
  static std::string localeFontCodeSet();

  bool beginDocument(const DocumentInfo& info, std::string* err) override;
  bool endDocument(std::string* err) override;
  void beginPage(const PageLabel& label) override;
  void pageFrame(bool frame) override;
  void endPage() override;
  void beginArea(int x, int y) override;
  void endArea() override;
  void line(int x1, int y1, int x2, int y2) override;
  void arc(int cx, int cy, int rx, int ry, int startAngle, int endAngle, FillMode mode,
           Rgb brush) override;
  void rectangle(const PrintRect& r, FillMode mode, Rgb brush) override;
  void polygon(std::span<const PrintPoint> points, FillMode mode, Rgb brush) override;
  void text(int x, int y, std::string_view text, const PrintRect& box) override;
  void setPen(const Pen& pen) override;
  void setFont(const FontSpec& font) override;
  void shadedBox(const PrintRect& r, Shade shade) override;
  void clipTo(const PrintRect& r) override;
  void pageReference(std::string_view text, ReferenceDirection direction, int x, int y) override;
  bool includeEPS(const std::string& path, int x, int y, std::string* err) override;
  void writeRaw(std::string_view text) {
    if (!discard_) out_ += text;
  }
  const std::string& output() const override { return out_; }

  int pagesWritten() const { return pagesWritten_; }
  const std::vector<std::string>& fontsUsed() const { return fonts_; }

  // The PostScript name of a font family ("Times" is "Times-Roman").
  static std::string postScriptFontName(std::string_view family);
  // text as a PostScript string in parentheses; bytes outside printable ASCII as octal.
  static std::string postScriptString(std::string_view text);
  // The "%%DocumentMedia:" line of paper.
  static std::string mediaLine(const PaperSetup& paper);
  // Tenths of a millimetre in points, rounded down.
  static int toPoints(int tenths) {
    return static_cast<int>(static_cast<long long>(tenths) * 72 / 254);
  }

 protected:
  // The prologue; eps leaves "showpage" out of the page end.
  void writePrologue(bool eps);
  void writeSetup(const PaperSetup& paper, bool zeroMargins);
  void writeFontResources();
  void writeLine(std::string_view text) {
    if (discard_) return;
    out_ += text;
    out_ += '\n';
  }
  std::string out_;
  std::string codeSet_;
  bool discard_ = false;
  std::string scratch_;  // drawing after the one page an EPS file holds
  std::vector<std::string> fonts_;
  PageLabel label_;
  int pagesWritten_ = 0;
  bool pageOpen_ = false;
  Pen pen_;
  bool penSet_ = false;
};

}  // namespace krv
