/*
 * Produces the text of an Interleaf document from print drawing calls. beginDocument writes the
 * fixed declarations and the page geometry into out_ and opens a temporary file. Drawing calls add
 * diagram records to page_, with their coordinates passed through origin_. endPage appends the
 * page to the temporary file, either as an inline diagram frame or as escaped text lines, followed
 * by any expanded texts. endDocument then reads the temporary file back onto out_.
 * InterleafDirDrawable repeats this cycle per item and writes each item to its own .iaf file under
 * a unique stem.
 */
#include "print/InterleafDrawable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"
#include "app/Version.h"
#include "print/ExportTexts.h"

namespace krv {

namespace et = exporttexts;

namespace {

std::string say(const et::Text& t, std::initializer_list<std::string_view> args = {}) {
  return formatMessage(t.number, t.text, args);
}

void lines(std::string& out, std::initializer_list<std::string_view> ls) {
  for (std::string_view l : ls) {
    out += l;
    out += '\n';
  }
}

}  // namespace

// Turns tenths of a millimetre into inches, at 254 tenths to the inch, with three decimals: 2540
// gives "10.000".
std::string InterleafDrawable::inches(int tenths) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", tenths / 254.0);
  return buf;
}

// Characters that delimit markup get a backslash. Other bytes outside printable ASCII become
// "<#hh>", so a tab is "<#09>" and byte 0xE9 is "<#e9>".
std::string InterleafDrawable::escape(std::string_view text) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == ',' || c == '(' || c == ')' || c == '<' || c == '>' || c == '\\') {
      s += '\\';
      s += ch;
    } else if (c < 0x20 || c > 0x7e) {
      s += "<#";
      s += kHex[c >> 4];
      s += kHex[c & 15];
      s += '>';
    } else {
      s += ch;
    }
  }
  return s;
}

std::string InterleafDrawable::fontName(const FontSpec& font) {
  // The family is cut at the first '-' and looked up in the table, and unknown families fall back
  // to timsps. The b and i suffixes come from the full name, so "Helvetica-BoldOblique" gives
  // "helvpsbi".
  std::string family = font.family.substr(0, font.family.find('-'));
  struct Name {
    std::string_view family, name;
  };
  static constexpr Name kNames[] = {{"Times", "timsps"},     {"Courier", "courps"},
                                    {"Helvetica", "helvps"}, {"Century", "centbs"},
                                    {"Dutch", "dutch"},      {"Swiss", "swiss"}};
  std::string name = "timsps";
  for (const Name& n : kNames)
    if (family == n.family) name = std::string(n.name);
  if (font.family.find("Bold") != std::string::npos) name += "b";
  if (font.family.find("Italic") != std::string::npos ||
      font.family.find("Oblique") != std::string::npos)
    name += "i";
  return name;
}

int InterleafDrawable::colourNumber(Rgb c) {
  // Greys between black and white take the mixes; pure colours the basic numbers.
  bool grey = std::abs(c.r - c.g) < 0.1 && std::abs(c.g - c.b) < 0.1;
  // Near-greys above 0.2 and below 0.9 give 8 under 0.6 and 9 otherwise, so 0.5 gives 8 and 0.75
  // gives 9. Any other colour is rounded per channel to an index: {1,0,0} is index 4 and gives 1,
  // and black gives 7.
  if (grey && c.r > 0.2 && c.r < 0.9) return c.r < 0.6 ? 8 : 9;
  int r = c.r >= 0.5, g = c.g >= 0.5, b = c.b >= 0.5;
  static constexpr int kNumbers[8] = {7, 3, 2, 4, 1, 5, 6, 0};  // by r g b bits
  return kNumbers[r * 4 + g * 2 + b];
}

bool InterleafDrawable::beginDocument(const DocumentInfo& info, std::string* err) {
  out_.clear();
  paper_ = info.paper;
  std::string path;
  // If the temporary file cannot be created, the document fails and the message names its path.
  if (!body_.create(&path)) return *err = say(et::kCreateTemporary, {path}), false;
  // In landscape, the paper's width and height swap for the page size.
  int w = paper_.landscape ? paper_.height : paper_.width;
  int h = paper_.landscape ? paper_.width : paper_.height;
  out_ += "<!OPS, --from Quorvanix MIP " + versionText() + "--\n    Version = 8.0>\n\n";
  lines(out_, {"<!Page Number Stream,", "    Name = page,", "    Starting Page # = Inherit>", ""});
  lines(out_,
        {"<!Document,", "    Final Output Device = ileaf,", "    Default Printer = nearest-ileaf,",
         "    Measurement Precision = 2,", "    Float Precision = 2,", "    Points Precision = 1,",
         "    Default Page Stream Name = page>", ""});
  out_ += "<!Page,\n";
  out_ += "    Height = " + inches(h) + " inches,\n";
  out_ += "    Width = " + inches(w) + " inches,\n";
  out_ += "    Bottom Margin = " + inches(paper_.bottom) + " inches,\n";
  out_ += "    Left Margin = " + inches(paper_.left) + " inches,\n";
  out_ += "    Right Margin = " + inches(paper_.right) + " inches,\n";
  out_ += "    Top Margin = " + inches(paper_.top) + " inches,\n";
  lines(out_, {"    Columns = 1,",
               "    Gutter = 0.330 inches,",
               "    Hyphenation = On,",
               "    Baseline to Baseline = No,",
               "    Allow Break After Hyphen = Yes,",
               "    Consecutive Hyphens = 3,",
               "    Margin Stretch = 200,",
               "    Margin Shrink = 50,",
               "    Frame Margin Stretch = 10,",
               "    Feathering = Off,",
               "    Vert. Just. Pages = On,",
               "    Revision Bar Placement = Left,",
               "    Vertical Justify = On,",
               "    Inner Margin = 1.000 inches,",
               "    Outer Margin = 1.000 inches,",
               "    Bleed = Yes,",
               "    Margins = Left/Right,",
               "    Depth At Page Break = 95,",
               "    Depth No Page Break = 90,",
               "    Balance Columns = Off,",
               "    Frozen Number Streams = Off>",
               ""});
  lines(out_, {"<!Color Definitions,", "    C8  =  50,  50,   0, 0,", "    C9  =  50,   0,  50, 0,",
               "    C10 = 100,   0,   0, 0,", "    C11 =   0,  50,  50, 0,",
               "    C12 =   0, 100,   0, 0,", "    C13 =   0,   0, 100, 0>", ""});
  lines(out_, {"<!Class, Body,", "    Line Spacing = 0.027670 Inches,",
               "    Fixed Line Spacing = Yes,", "    Tab Origin = Column>", ""});
  lines(out_, {"<!MasterFrame,", "    Name = Inline,", "    Size Contents to Height = No,",
               "    Size Contents to Width = No,", "    Diagram =", "V11,", "(g9,0,0,",
               " (E16,0,0,,5,1.000000,1,0.053333,1,15.000000,0,0,1.000000,0.000000,0.000000,0,1",
               "  .000000,5,127,7,0,0.000000,7,0,1,1,0.066667,0.066667,6,6,0,0.066667,6))>", ""});
  lines(out_, {"<!End Declarations>", "", "<Body,", "    Tab Origin = Column>"});
  return true;
}

bool InterleafDrawable::endDocument(std::string* err) {
  std::string path = body_.path(), body;
  // The path is read before takeAll, which discards the file and clears its name. A write failure
  // from any earlier append is also reported here.
  if (body_.failed() || !body_.takeAll(&body))
    return *err = say(et::kWriteTemporary, {path}), false;
  out_ += body;
  return true;
}

// Each page restarts the origin at the paper corner and drops the previous page's drawing, text
// lines and expanded texts.
void InterleafDrawable::beginPage(const PageLabel&) {
  origin_.startPage(paper_.left, paper_.bottom, paper_.printableHeight());
  page_.clear();
  pageText_.reset();
  expanded_.clear();
}

void InterleafDrawable::pageFrame(bool) { origin_.toPrintableArea(); }

void InterleafDrawable::endPage() {
  std::string body;
  // When text lines were given, they replace the diagram for the whole page, and each becomes an
  // escaped paragraph.
  if (pageText_) {
    for (const std::string& l : *pageText_) body += escape(l) + "<HR>\n";
  } else {
    body +=
        "<Frame, Name = Inline, Placement = AtAnchor, Same Page = yes, Vertical Alignment = "
        "Baseline, Width = Contents, Height = Contents, Diagram = V11, (g9,0,0,\n";
    body += page_;
    body += ")><HR>\n";
  }
  for (const std::string& text : expanded_) {
    body += escape(say(et::kExpandedMark)) + "<HR>\n";
    std::size_t start = 0;
    // Each line of an expanded text becomes its own paragraph; a trailing newline, or an empty
    // text, gives one empty paragraph.
    while (start <= text.size()) {
      std::size_t nl = text.find('\n', start);
      body += escape(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start)) +
              "<HR>\n";
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
  // Append errors are latched inside body_ and reported by endDocument.
  body_.append(body);
  page_.clear();
}

// Coordinates pass through the origin, so y comes out measured down from the top of the printable
// area.
std::string InterleafDrawable::xy(int x, int y) const {
  return inches(origin_.x(x)) + "," + inches(origin_.yDown(y));
}

std::string InterleafDrawable::edge(int x1, int y1, int x2, int y2) const {
  return "(v7,1,0,," + xy(x1, y1) + "," + xy(x2, y2) + ",127,1,0)\n";
}

void InterleafDrawable::line(int x1, int y1, int x2, int y2) {
  page_ += "(v7,1,0,," + xy(x1, y1) + "," + xy(x2, y2) + ")\n";
}

void InterleafDrawable::arc(int cx, int cy, int rx, int ry, int startAngle, int endAngle,
                            FillMode mode, Rgb brush) {
  if (rx <= 0 || ry <= 0) return;
  // The extent is wrapped into the range 1 to 360: 90 to 0 gives 270, and equal angles give 360, a
  // full ellipse.
  int extent = endAngle - startAngle;
  while (extent <= 0) extent += 360;
  std::string codes = mode == FillMode::kOutline ? ",127,5"
                      : mode == FillMode::kFill  ? "," + std::to_string(colourNumber(brush)) + ",5"
                                                 : ",5,7,127";
  std::string geometry = xy(cx, cy) + "," + inches(rx) + "," + inches(ry);
  if (extent >= 360)
    page_ += "(e9,1,0," + geometry + codes + ")\n";
  else
    page_ += "(a9,1,0,,1," + geometry + "," + std::to_string(startAngle) + "," +
             std::to_string(startAngle + extent) + codes + ")\n";
}

void InterleafDrawable::closedShape(std::span<const PrintPoint> points, FillMode mode, Rgb brush) {
  // Outlines use 127 as the fill code, while fills map the brush through colourNumber.
  int fill = mode == FillMode::kOutline ? 127 : colourNumber(brush);
  page_ += "(p8,1,0," + std::to_string(fill) + ",5,7,127,\n(g9,1,0,\n(g9,1,0,\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PrintPoint& a = points[i];
    // The last edge wraps back to the first point, so the shape is closed.
    const PrintPoint& b = points[(i + 1) % points.size()];
    page_ += edge(a.x, a.y, b.x, b.y);
  }
  page_ += ")))\n";
}

void InterleafDrawable::rectangle(const PrintRect& r, FillMode mode, Rgb brush) {
  PrintPoint corners[4] = {
      {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
  closedShape(corners, mode, brush);
}

void InterleafDrawable::shadedBox(const PrintRect& r, Shade shade) {
  rectangle(r, FillMode::kFill, shade == Shade::kDark ? Rgb{0.5, 0.5, 0.5} : Rgb{0.75, 0.75, 0.75});
}

void InterleafDrawable::polygon(std::span<const PrintPoint> points, FillMode mode, Rgb brush) {
  // Fewer than two points draw nothing.
  if (points.size() < 2) return;
  closedShape(points, mode, brush);
}

void InterleafDrawable::text(int x, int y, std::string_view text, const PrintRect&) {
  // Converts the font size from tenths of a millimetre to whole points, at least 1: a size of 35
  // gives 9.
  int points = std::max(font_.size * 72 / 254, 1);
  page_ += "(t14,1,0,," + xy(x, y) + ",0,7,0,0,,<F" + fontName(font_) + std::to_string(points) +
           ">" + escape(text) + ")\n";
}

void InterleafDrawable::pageReference(std::string_view text, ReferenceDirection, int x, int y) {
  // Centres the text on x; the direction is not used.
  this->text(x - textWidth(text) / 2, y, text, PrintRect{});
}

bool InterleafDrawable::includeEPS(const std::string& path, int, int, std::string* err) {
  // The diagram format has no inclusion; the picture is left out, the page still written.
  std::ifstream in(path);
  // The file is only opened to test it, and one that cannot be opened gives false with a message.
  if (!in) return *err = "Cannot open " + path, false;
  return true;
}

bool InterleafDrawable::textLines(std::span<const std::string> ls) {
  // The first call starts the page's text list, and later calls append to it.
  if (!pageText_) pageText_.emplace();
  pageText_->insert(pageText_->end(), ls.begin(), ls.end());
  return true;
}

// Only stores the info, because each item's document begins in beginItem.
bool InterleafDirDrawable::beginDocument(const DocumentInfo& info, std::string*) {
  info_ = info;
  paper_ = info.paper;
  used_.clear();
  return true;
}

bool InterleafDirDrawable::endDocument(std::string* err) { return !itemOpen_ || endItem(err); }

bool InterleafDirDrawable::beginItem(std::string_view name, std::string* err) {
  // Starting a new item first finishes the open one, so only one item's document is built at a
  // time.
  if (itemOpen_ && !endItem(err)) return false;
  // Names are made file-safe and unique: two items named "A B" become "A_B.iaf" and "A_B1.iaf".
  itemFile_ = directory_ + "/" + uniqueStem(exportFileStem(name), used_) + ".iaf";
  itemOpen_ = true;
  DocumentInfo item = info_;
  item.title = std::string(name);
  return InterleafDrawable::beginDocument(item, err);
}

bool InterleafDirDrawable::endItem(std::string* err) {
  if (!itemOpen_) return true;
  // The item is marked closed before writing, so a failed write is not tried again by endDocument.
  itemOpen_ = false;
  if (!InterleafDrawable::endDocument(err)) return false;
  std::string reason;
  // The finished document in out_ is written to the item's file in one piece.
  if (!writeFileAtomically(itemFile_, out_, &reason))
    return *err = say(et::kWriteTemporary, {itemFile_}) + "\n" + reason, false;
  return true;
}

}  // namespace krv
