/*
 * Lays out the pages of a diagram file as printable sheets and draws them. paginate reads the
 * heading, the page order and each page's symbols. For each page it then places the symbols,
 * chooses a scale, marks symbol texts too big for their boxes, and appends that page's sheets. A
 * page gives rows × columns sheets, plus sheets of its expanded text when the format cannot show
 * that text beside the page. printPage draws one sheet by index from the state paginate leaves in
 * pages_, sheets_, heading_ and expandedPerSheet_, so paginate must run before pageName, printInfo
 * or printPage.
 */
#include "print/DiagramPrintServer.h"

#include <algorithm>
#include <cstring>

#include "app/StringCatalog.h"
#include "diagram/DiagramHeading.h"
#include "diagram/PageOrderReader.h"
#include "diagram/SDLObject.h"
#include "print/ExportTexts.h"

namespace krv {

namespace {

constexpr int kTitleBand = 80;  // tenths of mm above the page's frame for the heading

// Finds the first attribute with this tag that has at least 8 bytes and reads two signed 32-bit
// values from it. Shorter attributes with the tag are skipped, and the result is false when none
// qualifies.
bool pairAttribute(const SDLSymbolNode& s, int tag, int* a, int* b) {
  for (const auto& attr : s.drawingAttributes()) {
    if (attr.tag != tag || attr.value.size() < 8) continue;
    std::int32_t v[2];
    for (int i = 0; i < 2; ++i) {
      std::uint32_t u = 0;
      // Bytes are taken least significant first: bytes 44, 1, 0, 0 give 300.
      for (int k = 3; k >= 0; --k) u = (u << 8) | attr.value[i * 4 + k];
      // The unsigned bits are copied into the signed value, so bytes 255, 255, 255, 255 give −1.
      std::memcpy(&v[i], &u, 4);
    }
    *a = v[0];
    *b = v[1];
    return true;
  }
  return false;
}

// A symbol's text in lines that fit width characters.
std::vector<std::string> wrapText(const std::string& text, std::size_t width,
                                  std::size_t maxLines = 40) {
  // Each newline starts a new paragraph. A paragraph longer than width is cut at the last space at
  // or before width, or hard at width when there is no such space or it is at index 0. Example:
  // "aaa bbb ccc" at width 5 gives "aaa", "bbb", "ccc". maxLines is checked only before a
  // paragraph starts, so the last paragraph begun is wrapped in full. Empty text gives one empty
  // line.
  std::vector<std::string> lines;
  // A width below 4 is raised to 4, so even a tiny box gets a few characters per line.
  width = std::max<std::size_t>(width, 4);
  std::size_t start = 0;
  while (start <= text.size() && lines.size() < maxLines) {
    std::size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    while (para.size() > width) {
      std::size_t cut = para.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = width;
      lines.push_back(para.substr(0, cut));
      // A space at the cut is dropped; a hard cut keeps every character.
      para = para.substr(cut + (para[cut] == ' ' ? 1 : 0));
    }
    lines.push_back(para);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// A symbol's font never goes below this, so what is drawn stays readable.
constexpr int kSmallestSymbolFont = 12;

// How a symbol's text is laid out inside its box: the lines, the font size they are drawn in,
// and whether all of them fit. charWidth gives the width of a character at a font size.
struct SymbolTextLayout {
  std::vector<std::string> lines;
  // size is the font size, pitch the baseline spacing (size × 6/5) and pad the inner margin (size
  // / 2).
  int size = 0, pitch = 0, pad = 0;
  // False when even the smallest font leaves the lines taller than the box.
  bool fits = true;
};

// Tries at most 8 sizes. Each try wraps the text to (width − 2·pad) / cw characters per line, at
// least one character, and checks the height of the resulting lines.
template <typename CharWidth>
SymbolTextLayout layoutSymbolText(const std::string& text, const PrintRect& r, int size,
                                  CharWidth charWidth) {
  // The text keeps to its symbol: a smaller font where the symbol is too small for it, down to
  // a size that is still readable.
  SymbolTextLayout layout;
  layout.size = size;
  for (int attempt = 0; attempt < 8; ++attempt) {
    layout.pad = layout.size / 2;
    int cw = charWidth(layout.size);
    layout.lines =
        wrapText(text, static_cast<std::size_t>(std::max(r.width - 2 * layout.pad, cw) / cw));
    layout.pitch = layout.size * 6 / 5;
    // Example: 3 lines at size 30 need 3 × 36 + 15 = 123 units of height.
    layout.fits = static_cast<int>(layout.lines.size()) * layout.pitch + layout.pad <= r.height;
    if (layout.fits || layout.size <= kSmallestSymbolFont) break;
    // Each try shrinks the size by a sixth with a floor of 12: 30, 25, 20, 16, 13, 12. At 12 the
    // loop stops, whether or not the text fits.
    layout.size = std::max(layout.size * 5 / 6, kSmallestSymbolFont);
  }
  return layout;
}

// Page coordinates (tenths of mm, y down) to the content area.
struct Mapping {
  double scale = 1;
  int originX = 0, top = 0;
  int x(int px) const { return originX + static_cast<int>(px * scale); }
  // Example: scale 0.5 and top 2000 put page y 400 at 1800.
  int y(int py) const { return top - static_cast<int>(py * scale); }
  int len(int v) const { return static_cast<int>(v * scale); }
};

// r is in drawing coordinates, with r.y as the lower edge. cut is a quarter of the shorter side
// (400 × 200 gives 50) and sets the bevels, side bars, inner inset, folded corner and bracket
// arms.
void drawShape(PrintDrawable& out, SymbolShape shape, const PrintRect& r) {
  int cut = std::min(r.width, r.height) / 4;
  switch (shape) {
    case SymbolShape::kOctagon: {
      PrintPoint p[] = {{r.x + cut, r.y},
                        {r.x + r.width - cut, r.y},
                        {r.x + r.width, r.y + cut},
                        {r.x + r.width, r.y + r.height - cut},
                        {r.x + r.width - cut, r.y + r.height},
                        {r.x + cut, r.y + r.height},
                        {r.x, r.y + r.height - cut},
                        {r.x, r.y + cut}};
      out.polygon(p, FillMode::kFillAndOutline, kWhite);
      break;
    }
    case SymbolShape::kProcedure:
      out.rectangle(r, FillMode::kFillAndOutline, kWhite);
      out.line(r.x + cut / 2, r.y, r.x + cut / 2, r.y + r.height);
      out.line(r.x + r.width - cut / 2, r.y, r.x + r.width - cut / 2, r.y + r.height);
      break;
    case SymbolShape::kTypeBox:
      out.rectangle(r, FillMode::kFillAndOutline, kWhite);
      if (r.width > 2 * cut && r.height > 2 * cut)
        out.rectangle(PrintRect{r.x + cut / 3, r.y + cut / 3, r.width - 2 * (cut / 3),
                                r.height - 2 * (cut / 3)},
                      FillMode::kOutline, kWhite);
      break;
    case SymbolShape::kText: {
      // The upper-right corner is cut off, and the two lines below draw its fold.
      PrintPoint p[] = {{r.x, r.y},
                        {r.x + r.width, r.y},
                        {r.x + r.width, r.y + r.height - cut},
                        {r.x + r.width - cut, r.y + r.height},
                        {r.x, r.y + r.height}};
      out.polygon(p, FillMode::kFillAndOutline, kWhite);
      out.line(r.x + r.width - cut, r.y + r.height, r.x + r.width - cut, r.y + r.height - cut);
      out.line(r.x + r.width - cut, r.y + r.height - cut, r.x + r.width, r.y + r.height - cut);
      break;
    }
    case SymbolShape::kComment:
      // Only an open bracket on the left is drawn; nothing is filled.
      out.line(r.x + cut, r.y, r.x, r.y);
      out.line(r.x, r.y, r.x, r.y + r.height);
      out.line(r.x, r.y + r.height, r.x + cut, r.y + r.height);
      break;
    case SymbolShape::kDashedBox:
      // Pen{2, kBlack, 0} afterwards restores the pen printPage sets, so later shapes are not
      // drawn with this box's pen.
      out.setPen(Pen{2, kBlack, 3});
      out.rectangle(r, FillMode::kOutline, kWhite);
      out.setPen(Pen{2, kBlack, 0});
      break;
    case SymbolShape::kLine:
      // Drawn by drawPolyline instead; printPage never passes kLine here.
      break;
    case SymbolShape::kBox:
      out.rectangle(r, FillMode::kFillAndOutline, kWhite);
      break;
  }
}

// The lines of a collapsed text that its symbol shows: as many as fit, the last ending in dots.
void collapseLines(SymbolTextLayout& layout, int height) {
  // Lines that fit are (height − pad) / pitch, at least 1; the pitch is guarded against 0.
  // Example: height 100, pad 6 and pitch 14 leave room for 6 lines.
  std::size_t room =
      static_cast<std::size_t>(std::max((height - layout.pad) / std::max(layout.pitch, 1), 1));
  if (layout.lines.size() <= room) return;
  layout.lines.resize(room);
  std::string& last = layout.lines.back();
  // The last kept line loses its last three characters to "..."; a line of 3 or fewer characters
  // becomes just "...".
  last = last.size() > 3 ? last.substr(0, last.size() - 3) + "..." : "...";
}

void drawSymbolText(PrintDrawable& out, const std::string& text, const PrintRect& r,
                    SymbolShape shape, bool collapsed) {
  if (text.empty()) return;
  FontSpec before = out.font();
  // The width of "n" at the current size is scaled linearly to other sizes. Example: "n" 10 wide
  // at size 20 gives 7 at size 15.
  int unit = std::max(before.size, 1);
  int n = std::max(out.textWidth("n"), 1);
  SymbolTextLayout layout = layoutSymbolText(
      text, r, before.size, [&](int size) { return std::max(n * size / unit, 1); });
  if (collapsed) collapseLines(layout, r.height);
  FontSpec font = before;
  font.size = layout.size;
  // The font changes only when the layout shrank it, and the original is restored at the end, so
  // the next symbol starts from the page's symbol font.
  if (!(font == before)) out.setFont(font);
  int size = font.size;
  int blockHeight = static_cast<int>(layout.lines.size()) * layout.pitch;
  bool centred = shape != SymbolShape::kText && shape != SymbolShape::kComment;
  // Centred shapes start the block half its height above the middle. Text and comment shapes start
  // from the top, below the pad.
  int y =
      centred ? r.y + r.height / 2 + blockHeight / 2 - size : r.y + r.height - layout.pad - size;
  // Lines that still overflow, for example after the size reached its floor, are cut at the box.
  PrintRect clip{r.x, r.y, r.width, r.height};
  for (const std::string& l : layout.lines) {
    int w = out.textWidth(l);
    int x = centred ? r.x + (r.width - w) / 2 : r.x + layout.pad;
    out.text(x, y, l, clip);
    y -= layout.pitch;
  }
  if (!(font == before)) out.setFont(before);
}

// Each tag-2 attribute of at least 16 bytes is read as signed 32-bit values, least significant
// byte first, up to 2000 values. The values are taken as x, y pairs joined by segments: six values
// give three points and two segments. An odd trailing value is ignored.
void drawPolyline(PrintDrawable& out, const SDLSymbolNode& s, const Mapping& m) {
  for (const auto& attr : s.drawingAttributes()) {
    if (attr.tag != 2 || attr.value.size() < 16) continue;
    std::vector<int> v;
    for (std::size_t i = 0; i + 4 <= attr.value.size() && v.size() < 2000; i += 4) {
      std::uint32_t u = attr.value[i] | (attr.value[i + 1] << 8) | (attr.value[i + 2] << 16) |
                        (static_cast<std::uint32_t>(attr.value[i + 3]) << 24);
      std::int32_t sv;
      std::memcpy(&sv, &u, 4);
      v.push_back(sv);
    }
    for (std::size_t i = 0; i + 3 < v.size(); i += 2)
      out.line(m.x(v[i]), m.y(v[i + 1]), m.x(v[i + 2]), m.y(v[i + 3]));
  }
}

}  // namespace

// Maps symbol kinds to outlines; any kind not listed is drawn as a plain box.
SymbolShape shapeOfSymbol(int kind) {
  switch (kind) {
    case 40:
    case 45:
    case 62:
      return SymbolShape::kOctagon;
    case 63:
      return SymbolShape::kOctagon;
    case 36:
    case 67:
      return SymbolShape::kProcedure;
    case 60:
    case 61:
    case 153:
      return SymbolShape::kTypeBox;
    case 57:
      return SymbolShape::kText;
    case 54:
      return SymbolShape::kComment;
    case 3:
    case 4:
      return SymbolShape::kDashedBox;
    case 14:
    case 58:
    case 59:
    case 96:
      return SymbolShape::kLine;
    default:
      return SymbolShape::kBox;
  }
}

// False when the symbol has no tag-54 pair, which leaves its placement to the caller. A missing
// tag-10 pair gives 300 × 150. Negative sizes are taken as their absolute value, and a size of 0
// becomes 1, so scaled boxes are never empty.
bool symbolGeometry(const SDLSymbolNode& symbol, PrintRect* r) {
  int x = 0, y = 0, w = 0, h = 0;
  if (!pairAttribute(symbol, 54, &x, &y)) return false;
  if (!pairAttribute(symbol, 10, &w, &h)) w = 300, h = 150;
  // Sizes beyond a few metres are damage, not drawings.
  constexpr int kLimit = 1000000;
  *r = PrintRect{std::clamp(x, -kLimit, kLimit), std::clamp(y, -kLimit, kLimit),
                 std::clamp(std::abs(w), 1, kLimit), std::clamp(std::abs(h), 1, kLimit)};
  return true;
}

// Example: ('X', 3) gives "X3".
std::string sheetMarkText(char axis, int number) {
  return std::string(1, axis) + std::to_string(number);
}

// 16 per digit plus 32: 7 gives 48, 12 gives 64, 100 gives 80; numbers above 999 still count as
// three digits.
int sheetMarkShift(int number) {
  int digits = number >= 100 ? 3 : number >= 10 ? 2 : 1;
  return 16 * digits + 32;
}

// index is a sheet index, so every poster sheet and expanded-text sheet of a page gives that
// page's name. An index out of range gives "".
std::string DiagramPrintServer::pageName(int index) const {
  if (index < 0 || index >= pageCount()) return "";
  return pages_[static_cast<std::size_t>(sheets_[static_cast<std::size_t>(index)].page)].name;
}

namespace {

// Places the page's symbols and finds the extent they cover: the page's drawing area when it
// names one, else what its symbols cover.
void placeSymbols(DiagramPrintServer::Page& page) {
  // A page with a problem or no root keeps no placed symbols, and its width and height are not set
  // here.
  page.placed.clear();
  if (!page.problem.empty() || !page.root) return;
  int pw = 0, ph = 0;
  // The named drawing area only sets a starting extent; symbols beyond it still grow the extent.
  if (page.info.value7 && page.info.value7->first > 0 && page.info.value7->second > 0) {
    pw = page.info.value7->first;
    ph = page.info.value7->second;
  }
  // Symbols without a position are stacked at x 100, starting at y 100 and 300 apart.
  int nextX = 100, nextY = 100;
  page.root->visitDescendants([&](const SDLSymbolNode& s) {
    PrintRect r;
    if (!symbolGeometry(s, &r)) {
      // A line with neither position nor text would draw nothing, so it is not placed.
      if (s.text().empty() && shapeOfSymbol(s.kind()) == SymbolShape::kLine) return;
      r = PrintRect{nextX, nextY, 400, 200};  // no position: a row of its own
      nextY += 300;
    }
    page.placed.emplace_back(&s, r);
    // 100 is kept beyond each symbol: one at 500, 200 sized 300 × 150 makes the extent at least
    // 900 × 450.
    pw = std::max(pw, r.x + r.width + 100);
    ph = std::max(ph, r.y + r.height + 100);
  });
  // At least 1, because chooseScale divides by these.
  page.width = std::max(pw, 1);
  page.height = std::max(ph, 1);
}

// More sheets than this for one page is a damaged size rather than a poster anyone wants.
constexpr int kMaxSheetsAcross = 16;

// fit is the largest scale that keeps the whole page in one frame. A scalePercent of 0 or less
// means fit. Example: a page of 4000 × 2000 in a 1800 × 1200 frame has fit = min(0.45, 0.6) =
// 0.45. At 100% with poster on, the scale stays 1.0 (below 16 × fit) and the page takes 3 columns
// × 2 rows.
void chooseScale(DiagramPrintServer::Page& page, const PrintArea& area, int frameHeight) {
  double fit = std::min(static_cast<double>(area.width) / page.width,
                        static_cast<double>(frameHeight) / page.height);
  page.columns = page.rows = 1;
  if (area.scalePercent <= 0) {
    page.scale = fit;
    return;
  }
  page.scale = area.scalePercent / 100.0;
  if (!area.poster) {
    // Without poster sheets a page never goes beyond its paper.
    page.scale = std::min(page.scale, fit);
    return;
  }
  // Caps the scale so neither axis needs more than 16 sheets.
  page.scale = std::min(page.scale, fit * kMaxSheetsAcross);
  auto sheetsFor = [](double length, int room) {
    // Example: a length of 3600 in room 1800 gives (3599 / 1800) + 1 = 2 sheets, not 3.
    int n = static_cast<int>((length - 1) / room) + 1;  // a rounding error of a unit is no sheet
    return std::clamp(n, 1, kMaxSheetsAcross);
  };
  page.columns = sheetsFor(page.width * page.scale, area.width);
  page.rows = sheetsFor(page.height * page.scale, frameHeight);
}

// The size of the symbols' texts on a page drawn at scale.
int symbolFontFor(const PrintArea& area, double scale) {
  // Example: textHeight 40 at scale 0.2 gives 40 × 0.5 = 20; from scale 0.4 up it is the full 40.
  // It is never below 12.
  return std::max(static_cast<int>(area.textHeight * std::min(scale * 2.5, 1.0)),
                  kSmallestSymbolFont);
}

// Shared by paginate, which counts lines per sheet, and printExpanded, which draws them, so the
// split and the drawing agree: textHeight 40 gives 50.
int expandedPitch(const PrintArea& area) { return area.textHeight * 5 / 4; }

// Formats a catalog text by its number, with no arguments.
std::string sayText(const printtexts::Text& t) { return formatMessage(t.number, t.text, {}); }

}  // namespace

// Failures never stop pagination. A file that cannot be opened gives one page whose problem text
// printPage prints in its frame, and the result is always true.
bool DiagramPrintServer::paginate(const PrintArea& area, std::string*) {
  pages_.clear();
  sheets_.clear();
  SDLObject object;
  std::string name, err;
  int type = 0, version = 0;
  if (!object.openForReading(path_, &name, &type, &version, &err)) {
    Page page;
    page.problem = "Cannot open " + path_ + "\n" + err;
    pages_.push_back(std::move(page));
  } else {
    bool has = false;
    // Falls back to the type and name when the heading cannot be read or is absent.
    if (!readHeading(object, &heading_, &has, &err) || !has) heading_ = typeName_ + " " + name_;
    std::vector<PageOrderEntry> order;
    // An unreadable order leaves no pages from it, and the emplace below then supplies one.
    if (!readPageOrder(object, type, &order, &err)) order.clear();
    for (const PageOrderEntry& entry : order) {
      Page page;
      page.name = entry.name;
      page.root = std::make_unique<SDLSymbolNode>(kSymbolPageRoot, 0, false);
      PageSymbolReader reader(object, page.root.get(), &page.info);
      bool missing = false;
      std::string why;
      // A missing page keeps an empty problem and is drawn with whatever symbols were read; any
      // other failure keeps its reason.
      if (!reader.readPage(entry.name, &missing, &why)) page.problem = missing ? "" : why;
      pages_.push_back(std::move(page));
    }
    // A default page has no root, so printPage draws only its heading, frame and empty problem
    // text.
    if (pages_.empty()) pages_.emplace_back();
    std::string ignored;
    (void)object.close(&ignored);
  }
  // Example: area height 2800 and textHeight 40 give frameHeight 2720, a title size of 60,
  // headingRoom 180, and (2720 − 180 − 80) / 50 = 49 expanded lines per sheet. printExpanded
  // starts its lines below three title sizes, which is what headingRoom reserves.
  int frameHeight = std::max(area.height - kTitleBand, 1);
  // Below the heading "Expanded Text" and its space.
  int headingRoom = std::min(area.textHeight * 3 / 2, kTitleBand - 10) * 3;
  expandedPerSheet_ =
      std::max((frameHeight - headingRoom - area.textHeight * 2) / expandedPitch(area), 1);
  // The order within a page matters: chooseScale needs the extent from placeSymbols, and
  // findCollapsed needs the scale.
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    Page& page = pages_[i];
    placeSymbols(page);
    chooseScale(page, area, frameHeight);
    findCollapsed(page, area);
    // Row by row, as the sheets are laid out to be joined.
    for (int row = 0; row < page.rows; ++row)
      for (int column = 0; column < page.columns; ++column)
        sheets_.push_back(Sheet{static_cast<int>(i), column, row});
    // The page's expanded texts follow it where the format cannot show them beside it.
    if (area.expandedBeside) continue;
    int lines = static_cast<int>(page.expandedLines.size());
    // Example: 120 lines at 49 per sheet give parts 0, 1 and 2; a page with no expanded lines adds
    // no sheet.
    for (int part = 0; part * expandedPerSheet_ < lines; ++part)
      sheets_.push_back(Sheet{static_cast<int>(i), 0, 0, part});
  }
  return true;
}

// Runs without a drawable, so character widths are estimated from the size: 0.6 of it for Courier,
// half of it otherwise. The boxes are scaled as printPage will draw them, and the font is the one
// printPage sets. A text that does not fit even at the smallest font is collapsed, and its full
// text is queued for the expanded list.
void DiagramPrintServer::findCollapsed(Page& page, const PrintArea& area) const {
  page.collapsed.assign(page.placed.size(), false);
  page.expanded.clear();
  page.expandedLines.clear();
  // With printCollapsed off nothing is collapsed, and the page gets no expanded lines or sheets.
  if (!area.printCollapsed) return;
  int font = symbolFontFor(area, page.scale);
  // The widths of the drawables that measure no better than the size tells.
  bool courier = area.fontFamily == "Courier";
  auto charWidth = [&](int size) { return std::max(courier ? size * 6 / 10 : size / 2, 1); };
  for (std::size_t i = 0; i < page.placed.size(); ++i) {
    const auto& [s, r] = page.placed[i];
    if (s->text().empty() || shapeOfSymbol(s->kind()) == SymbolShape::kLine) continue;
    PrintRect box{0, 0, std::max(static_cast<int>(r.width * page.scale), 1),
                  std::max(static_cast<int>(r.height * page.scale), 1)};
    if (layoutSymbolText(s->text(), box, font, charWidth).fits) continue;
    page.collapsed[i] = true;
    page.expanded.push_back(s->text());
  }
  // Listed after the page in Courier, each text under its mark.
  std::size_t columns =
      static_cast<std::size_t>(std::max(area.width / std::max(area.textHeight * 6 / 10, 1), 8));
  for (const std::string& text : page.expanded) {
    // Each text becomes its mark line, its wrapped lines, then an empty separator line. The wrap
    // limit is large enough that no text is cut.
    page.expandedLines.push_back(sayText(exporttexts::kExpandedMark));
    for (std::string& l : wrapText(text, columns, std::size_t{1} << 20))
      page.expandedLines.push_back(std::move(l));
    page.expandedLines.emplace_back();
  }
}

// ExpandedTexts is true for every sheet of a page that has any collapsed text, including that
// page's expanded-text sheets.
PrintInfo DiagramPrintServer::printInfo(int index) const {
  PrintInfo info = PrintServer::printInfo(index);
  if (index >= 0 && index < pageCount())
    info.ExpandedTexts =
        !pages_[static_cast<std::size_t>(sheets_[static_cast<std::size_t>(index)].page)]
             .expanded.empty();
  return info;
}

// Repeats the page heading and label without sheet marks, then prints this part's slice of
// expandedLines in Courier.
void DiagramPrintServer::printExpanded(PrintDrawable& out, const Sheet& sheet,
                                       const PrintArea& area) const {
  const Page& page = pages_[static_cast<std::size_t>(sheet.page)];
  int titleSize = std::min(area.textHeight * 3 / 2, kTitleBand - 10);
  out.setPen(Pen{2, kBlack, 0});
  out.setFont(FontSpec{"Helvetica-Bold", titleSize});
  int titleY = area.height - titleSize;
  std::string title = heading_.empty() ? name_ : heading_;
  out.text(0, titleY, title,
           PrintRect{0, titleY - titleSize / 2, area.width * 2 / 3, titleSize * 2});
  std::string label =
      page.name + " " + std::to_string(sheet.page + 1) + "(" + std::to_string(pages_.size()) + ")";
  int lw = out.textWidth(label);
  out.text(area.width - lw, titleY, label,
           PrintRect{area.width * 2 / 3, titleY - titleSize / 2, area.width / 3, titleSize * 2});
  // What the page holds, under the heading where a page shows its frame.
  int headY = area.height - kTitleBand - titleSize * 2;
  out.text(0, headY, sayText(exporttexts::kExpandedText),
           PrintRect{0, headY - titleSize / 2, area.width, titleSize * 2});
  out.setFont(FontSpec{"Courier", area.textHeight});
  int pitch = expandedPitch(area);
  std::size_t begin =
      static_cast<std::size_t>(sheet.expandedPart) * static_cast<std::size_t>(expandedPerSheet_);
  std::size_t end =
      std::min(page.expandedLines.size(), begin + static_cast<std::size_t>(expandedPerSheet_));
  // The first baseline is one pitch below the band, titleSize × 3 down from the frame top. Empty
  // separator lines are not drawn but still move y down a pitch.
  int y = area.height - kTitleBand - titleSize * 3 - pitch;
  for (std::size_t i = begin; i < end; ++i, y -= pitch)
    if (!page.expandedLines[i].empty())
      out.text(0, y, page.expandedLines[i], PrintRect{0, y - pitch / 3, area.width, pitch});
}

// index must lie in [0, pageCount()), and paginate must have run first.
void DiagramPrintServer::printPage(PrintDrawable& out, int index, const PrintArea& area) {
  const Sheet& sheet = sheets_[static_cast<std::size_t>(index)];
  if (sheet.expandedPart >= 0) return printExpanded(out, sheet, area);
  const Page& page = pages_[static_cast<std::size_t>(sheet.page)];
  bool split = page.columns > 1 || page.rows > 1;
  int titleSize = std::min(area.textHeight * 3 / 2, kTitleBand - 10);
  out.setPen(Pen{2, kBlack, 0});
  out.setFont(FontSpec{"Helvetica-Bold", titleSize});
  std::string title = heading_.empty() ? name_ : heading_;
  int titleY = area.height - titleSize;
  out.text(0, titleY, title,
           PrintRect{0, titleY - titleSize / 2, area.width * 2 / 3, titleSize * 2});
  std::string number =
      page.name + " " + std::to_string(sheet.page + 1) + "(" + std::to_string(pages_.size()) + ")";
  // Poster sheets add their column and row, such as "X2 Y1", to the page label.
  if (split)
    number += " " + sheetMarkText('X', sheet.column + 1) + " " + sheetMarkText('Y', sheet.row + 1);
  int nw = out.textWidth(number);
  out.text(area.width - nw, titleY, number,
           PrintRect{area.width * 2 / 3, titleY - titleSize / 2, area.width / 3, titleSize * 2});
  int frameHeight = area.height - kTitleBand;
  PrintRect frame{0, 0, area.width, frameHeight};
  out.rectangle(frame, FillMode::kOutline, kWhite);
  out.setFont(FontSpec{area.fontFamily, area.textHeight});
  // A page with a problem, or with no root, shows only the problem text in its frame.
  if (!page.problem.empty() || !page.root) {
    out.text(50, frameHeight - area.textHeight * 2, page.problem,
             PrintRect{0, 0, area.width, frameHeight});
    return;
  }
  Mapping m;
  m.scale = page.scale;
  // A sheet shows its part of the page: the page moves left by the columns and up by the rows
  // before it, and what lies outside the sheet's frame is cut off.
  m.originX = -sheet.column * area.width;
  // top is frameHeight × (row + 1). Example: frameHeight 1200 at scale 1 on row 1 puts page y 1500
  // at drawing y 900. With width 1800, column 1 puts page x 2000 at 200.
  m.top = frameHeight + sheet.row * frameHeight;
  // Only poster sheets clip; an unsplit page is scaled to fit its frame.
  if (split) out.clipTo(frame);
  out.setFont(FontSpec{area.fontFamily, symbolFontFor(area, m.scale)});
  for (std::size_t i = 0; i < page.placed.size(); ++i) {
    const auto& [s, r] = page.placed[i];
    SymbolShape shape = shapeOfSymbol(s->kind());
    if (shape == SymbolShape::kLine) {
      drawPolyline(out, *s, m);
      continue;
    }
    // The box's y comes from the symbol's lower edge, r.y + r.height, because the mapping flips y.
    PrintRect box{m.x(r.x), m.y(r.y + r.height), std::max(m.len(r.width), 1),
                  std::max(m.len(r.height), 1)};
    // Symbols wholly on other sheets are left out rather than drawn under the clip.
    if (split && (box.x > area.width || box.x + box.width < 0 || box.y > frameHeight ||
                  box.y + box.height < 0))
      continue;
    drawShape(out, shape, box);
    // Comment text starts an eighth of the height to the right, clear of the bracket.
    if (shape == SymbolShape::kComment) box.x += box.height / 8;
    // The size check keeps a page whose collapsed list was never filled from being read past its
    // end.
    drawSymbolText(out, s->text(), box, shape, i < page.collapsed.size() && page.collapsed[i]);
  }
  // Formats that show expanded texts beside the page get them with its first sheet.
  if (area.expandedBeside && sheet.column == 0 && sheet.row == 0)
    for (const std::string& text : page.expanded) out.expandedText(text);
  // X marks go centred at the top of the first-row sheets, and Y marks centred at the left of the
  // first-column sheets. sheetMarkShift moves each mark back by about its own length.
  if (split && area.sheetMarks) {
    // The first row names the columns at its top edge, the first column the rows at its left.
    out.setFont(FontSpec{area.fontFamily, 25});
    if (sheet.row == 0) {
      int n = sheet.column + 1;
      out.pageReference(sheetMarkText('X', n), ReferenceDirection::kUp,
                        area.width / 2 - sheetMarkShift(n), frameHeight - 110);
    }
    if (sheet.column == 0) {
      int n = sheet.row + 1;
      out.pageReference(sheetMarkText('Y', n), ReferenceDirection::kLeft, 110,
                        frameHeight / 2 - sheetMarkShift(n));
    }
  }
}

}  // namespace krv
