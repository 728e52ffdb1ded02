// The drawing interface every output format implements: document, pages, header and footer
// areas, lines, arcs, rectangles, polygons, text, pen, font, page references and included EPS
// files. All lengths are integers in tenths of a millimetre, the origin at the lower left.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

class PrintOptions;

struct Rgb {
  double r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{1, 1, 1};

struct PrintPoint {
  int x = 0, y = 0;
};
struct PrintRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Paper format codes.
enum PaperFormatCode : int {
  kPaperA3 = 0,
  kPaperA4 = 1,
  kPaperLetter = 2,
  kPaperLegal = 3,
  kPaperUser = 4
};

struct PaperSetup {
  int width = 2100, height = 2970;  // portrait, tenths of mm
  int format = kPaperA4;
  int top = 100, bottom = 100, left = 100, right = 100;
  bool landscape = false;
  // The printable area's size, in the page's orientation.
  int printableWidth() const { return (landscape ? height : width) - left - right; }
  int printableHeight() const { return (landscape ? width : height) - top - bottom; }
};

// Line styles: 0 solid, 1 dotted, 2 long dashes, 3 dashes, 4 dash-dot.
struct Pen {
  int width = 2;
  Rgb color = kBlack;
  int style = 0;
};

// size is the height of the font in tenths of mm.
struct FontSpec {
  std::string family = "Times";
  int size = 35;
  bool operator==(const FontSpec&) const = default;
};

enum class FillMode { kOutline, kFill, kFillAndOutline };
enum class Shade { kDark, kLight };
// Where a page-reference mark points: the arrow's angle 90, 0, 270 or 180.
enum class ReferenceDirection { kUp, kRight, kDown, kLeft };

// What the driver tells a drawable about the next printed item, for formats that link or
// lay out items by their place in the tree.
struct PrintItemInfo {
  std::string name;
  int level = 0;                       // tree level, 0 at a root
  bool text = false;                   // a text document
  std::vector<std::string> pageNames;  // one per page; empty names where pages have none
};

struct DocumentInfo {
  std::string title;
  PaperSetup paper;
};

// What a page is called: its number, written in roman numerals when asked.
struct PageLabel {
  int number = 1;
  bool roman = false;
  std::string text() const;
};

// Lower-case roman numerals, built greedily; numbers below 1 give their decimal form.
std::string romanNumeral(int number);

class PrintDrawable {
 public:
  virtual ~PrintDrawable() = default;

  // The document: false with *err when it cannot be started or finished.
  [[nodiscard]] virtual bool beginDocument(const DocumentInfo& info, std::string* err) = 0;
  [[nodiscard]] virtual bool endDocument(std::string* err) = 0;
  // One printed item (a document of the selection); formats writing a file per item use it.
  [[nodiscard]] virtual bool beginItem(std::string_view /*name*/, std::string* /*err*/) {
    return true;
  }
  [[nodiscard]] virtual bool endItem(std::string* /*err*/) { return true; }
  // The job, given once before the document begins, for formats that take more of it than
  // the paper.
  virtual void configure(const PrintOptions& /*job*/) {}
  // Comes before beginItem with what is known of the item.
  virtual void describeItem(const PrintItemInfo& /*info*/) {}
  // Formats that keep a text document's lines as text take them here and answer true; the
  // view then draws nothing for them. Lines are those of the current page, in order.
  virtual bool textLines(std::span<const std::string> /*lines*/) { return false; }
  // A text the page shows collapsed, in full, for formats that can show it beside the page.
  virtual void expandedText(std::string_view /*text*/) {}
  // True for the formats that show expanded texts beside their page; for the others the view
  // prints them on pages of their own after it.
  virtual bool showsExpandedTexts() const { return false; }

  virtual void beginPage(const PageLabel& label) = 0;
  // Moves the origin to the printable area and clips to it; frame draws its outline dashed.
  virtual void pageFrame(bool frame) = 0;
  virtual void endPage() = 0;

  // A header or footer area with its origin at (x, y) of the page; items draw inside it.
  virtual void beginArea(int x, int y) = 0;
  virtual void endArea() = 0;

  virtual void line(int x1, int y1, int x2, int y2) = 0;
  // An elliptic arc round (cx, cy), angles in degrees counter-clockwise from the x axis.
  virtual void arc(int cx, int cy, int rx, int ry, int startAngle, int endAngle, FillMode mode,
                   Rgb brush) = 0;
  virtual void rectangle(const PrintRect& r, FillMode mode, Rgb brush) = 0;
  virtual void polygon(std::span<const PrintPoint> points, FillMode mode, Rgb brush) = 0;
  // Text with its baseline starting at (x, y), clipped to box.
  virtual void text(int x, int y, std::string_view text, const PrintRect& box) = 0;
  virtual void setPen(const Pen& pen) = 0;
  virtual void setFont(const FontSpec& font) = 0;
  const FontSpec& font() const { return font_; }
  // The paper of the document begun last; the printable area is the page less its margins.
  const PaperSetup& paper() const { return paper_; }

  // Keeps what follows inside r until the current area or page ends.
  virtual void clipTo(const PrintRect& /*r*/) {}
  // A line across the printable area at height y.
  virtual void separator(int y, int width);
  virtual void shadedBox(const PrintRect& r, Shade shade);
  // Horizontal lines every pitch from top down to bottom, between x1 and x2.
  virtual void ruledLines(int x1, int x2, int top, int bottom, int pitch);
  // A mark with its text at a cut edge of a page, pointing in direction.
  virtual void pageReference(std::string_view text, ReferenceDirection direction, int x, int y) = 0;
  // Copies the EPS file into the output with its lower left corner at (x, y). False with
  // *err (and nothing included) when the file cannot be read.
  [[nodiscard]] virtual bool includeEPS(const std::string& path, int x, int y,
                                        std::string* err) = 0;

  // The width of text in the current font, for layout; formats that know better override it.
  virtual int textWidth(std::string_view text) const;

  // The output written so far (formats that write to memory); the driver sends it on.
  virtual const std::string& output() const = 0;
  // True when the drawable writes its own files and output() is not sent anywhere.
  virtual bool writesOwnFiles() const { return false; }

 protected:
  FontSpec font_;
  PaperSetup paper_;
};

}  // namespace krv
