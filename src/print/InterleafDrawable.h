// Interleaf ASCII output (version 8.0): InterleafDrawable writes every printed page as an
// inline frame of one document's body, a text document as body text lines;
// InterleafDirDrawable writes one such document per printed item into a directory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "print/ExportSupport.h"
#include "print/PrintDrawable.h"

namespace krv {

class InterleafDrawable : public PrintDrawable {
 public:
  bool beginDocument(const DocumentInfo& info, std::string* err) override;
  bool endDocument(std::string* err) override;
  void beginPage(const PageLabel& label) override;
  void pageFrame(bool frame) override;
  void endPage() override;
  void beginArea(int x, int y) override { origin_.push(x, y); }
  void endArea() override { origin_.pop(); }
  void line(int x1, int y1, int x2, int y2) override;
  void arc(int cx, int cy, int rx, int ry, int startAngle, int endAngle, FillMode mode,
           Rgb brush) override;
  void rectangle(const PrintRect& r, FillMode mode, Rgb brush) override;
  void polygon(std::span<const PrintPoint> points, FillMode mode, Rgb brush) override;
  void text(int x, int y, std::string_view text, const PrintRect& box) override;
  void setPen(const Pen& pen) override { pen_ = pen; }
  void setFont(const FontSpec& font) override { font_ = font; }
  void shadedBox(const PrintRect& r, Shade shade) override;
  void pageReference(std::string_view text, ReferenceDirection direction, int x, int y) override;
  bool includeEPS(const std::string& path, int x, int y, std::string* err) override;
  bool textLines(std::span<const std::string> lines) override;
  void expandedText(std::string_view text) override { expanded_.emplace_back(text); }
  bool showsExpandedTexts() const override { return true; }
  const std::string& output() const override { return out_; }

  // Tenths of a millimetre in inches, three decimals: 2100 is "8.268".
  static std::string inches(int tenths);
  // text with blanks, commas, parentheses, angle brackets and backslashes escaped, and bytes
  // outside printable ASCII as "<#" codes.
  static std::string escape(std::string_view text);
  // The Interleaf name of a font family, with "b" for bold and "i" for italic.
  static std::string fontName(const FontSpec& font);
  // The colour number of a fill: 0 to 7 the basic colours, 8 to 13 the declared mixes.
  static int colourNumber(Rgb colour);

 protected:
  std::string out_;

 private:
  std::string xy(int x, int y) const;
  std::string edge(int x1, int y1, int x2, int y2) const;
  void closedShape(std::span<const PrintPoint> points, FillMode mode, Rgb brush);

  ExportTempFile body_;  // the body, frames and text in page order
  DrawOrigin origin_;
  Pen pen_;
  std::string page_;
  std::optional<std::vector<std::string>> pageText_;
  std::vector<std::string> expanded_;
};

class InterleafDirDrawable final : public InterleafDrawable {
 public:
  // directory receives "<item>.iaf" for every item.
  explicit InterleafDirDrawable(std::string directory) : directory_(std::move(directory)) {}
  bool beginDocument(const DocumentInfo& info, std::string* err) override;
  bool endDocument(std::string* err) override;
  bool beginItem(std::string_view name, std::string* err) override;
  bool endItem(std::string* err) override;
  bool writesOwnFiles() const override { return true; }

 private:
  std::string directory_;
  DocumentInfo info_;
  std::vector<std::string> used_;
  std::string itemFile_;
  bool itemOpen_ = false;
};

}  // namespace krv
