/*
 * Generates a DSC-structured PostScript document straight into out_. beginDocument writes a header
 * whose BoundingBox, Pages, PageOrder and DocumentFonts values are deferred "(atend)", followed by
 * the procedure prologue and a DocumentSetup call with the paper's margins and size. Each page is
 * bracketed by BeginPage and EndPage, which wrap it in save and restore, so pen and font are
 * written again at every page start. Drawing calls emit short operand lists for the prologue's
 * procedures, and beginArea/endArea nest gsave/grestore pairs that must balance. endDocument
 * writes the trailer that fills in the deferred values, including every font name collected in
 * fonts_.
 */
#include "print/PostScriptDrawable.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"
#include "app/Version.h"

namespace krv {

namespace {

// One statement a line: the procedures every page calls. Lengths arrive in tenths of a
// millimetre; BeginPage scales them to points once.
constexpr std::string_view kPrologueHead[] = {
    "/KRVDict 200 dict def",
    "/DocumentSetup { KRVDict begin /paperheight exch def /paperwidth exch def",
    "  /rmargin exch def /lmargin exch def /bmargin exch def /tmargin exch def end } bind def",
    "/BeginPage { KRVDict begin /landscape exch 1 eq def /pagesave save def",
    "  0.28346457 dup scale",
    "  gsave 1 setgray newpath 0 0 moveto paperwidth 0 rlineto 0 paperheight rlineto",
    "  paperwidth neg 0 rlineto closepath fill grestore",
    "  landscape { 90 rotate 0 paperwidth neg translate } if",
    "  landscape { /vpwidth paperheight lmargin sub rmargin sub def",
    "    /vpheight paperwidth tmargin sub bmargin sub def }",
    "  { /vpwidth paperwidth lmargin sub rmargin sub def",
    "    /vpheight paperheight tmargin sub bmargin sub def } ifelse",
    "  gsave 0 setgray 2 setlinewidth } bind def",
};
// Ends a page of a full document. It restores the page's saved state and prints the sheet with
// showpage.
constexpr std::string_view kEndPageDocument =
    "/EndPage { grestore pagesave restore end showpage } def";
// The EPS variant has no showpage, so the page's output can be embedded in another document
// without printing a sheet.
constexpr std::string_view kEndPageEPS = "/EndPage { grestore pagesave restore end } def";
constexpr std::string_view kPrologueTail[] = {
    "/BeginEPSF { /b4_Inc_state save def /dict_count countdictstack def",
    "  /op_count count 1 sub def userdict begin /showpage { } def",
    "  0 setgray 0 setlinecap 1 setlinewidth 0 setlinejoin 10 setmiterlimit [ ] 0 setdash",
    "  newpath /languagelevel where { pop languagelevel 1 ne",
    "  { false setstrokeadjust false setoverprint } if } if } bind def",
    "/EndEPSF { count op_count sub { pop } repeat",
    "  countdictstack dict_count sub { end } repeat b4_Inc_state restore } bind def",
    "/R { gsave moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto",
    "  closepath stroke grestore } bind def",
    "/F { % brushcolor width height x y",
    "  gsave moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto",
    "  closepath setrgbcolor fill grestore } bind def",
    "/FF { % pencolor brushcolor width height x y",
    "  gsave moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath",
    "  gsave setrgbcolor fill grestore setrgbcolor stroke grestore } bind def",
    "/PO { gsave newpath moveto { lineto } repeat closepath stroke grestore } bind def",
    "/PF { gsave newpath moveto { lineto } repeat closepath setrgbcolor fill grestore } bind def",
    "/PA { gsave newpath moveto { lineto } repeat closepath",
    "  gsave setrgbcolor fill grestore setrgbcolor stroke grestore } bind def",
    "/L { moveto lineto stroke } bind def",
    "/TMBP { moveto show } bind def",
    "/TMB { show } bind def",
    "/TAP { moveto show } bind def",
    "/TA { show } bind def",
    "/A { % cx cy rx ry angle1 angle2",
    "  6 dict begin /a2 exch def /a1 exch def /ry exch def /rx exch def /cy exch def",
    "  /cx exch def gsave newpath matrix currentmatrix cx cy translate rx ry scale",
    "  0 0 1 a1 a2 arc setmatrix stroke grestore end } bind def",
    "/FA { % brushcolor cx cy rx ry angle1 angle2",
    "  6 dict begin /a2 exch def /a1 exch def /ry exch def /rx exch def /cy exch def",
    "  /cx exch def gsave newpath matrix currentmatrix cx cy translate rx ry scale",
    "  0 0 moveto 0 0 1 a1 a2 arc closepath setmatrix setrgbcolor fill grestore end } bind def",
    "/M { newpath -20 30 moveto 0 50 lineto 20 30 lineto closepath",
    "  gsave 0.5 setgray fill grestore stroke } bind def",
    "/P { % text angle x y",
    "  gsave translate rotate newpath 0 0 moveto 0 50 lineto stroke M",
    "  dup stringwidth pop 2 div neg 60 moveto show grestore } bind def",
    "/P2 { % text angle x y",
    "  gsave translate rotate newpath 0 0 moveto 0 50 lineto stroke M",
    "  0 85 translate 180 rotate dup stringwidth pop 2 div neg -25 moveto show grestore } bind def",
    "/FindISOFont { % name nameISO",
    "  2 copy exch pop FontDirectory exch known",
    "  { exch pop findfont }",
    "  { exch findfont dup length dict begin",
    "    { 1 index /FID ne { def } { pop pop } ifelse } forall",
    "    /Encoding ISOLatin1Encoding def currentdict end definefont } ifelse } bind def",
};

std::string creationDate() {
  // The local time at the moment of the call, in a ctime-like layout.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", &local);
  return buf;
}

std::string number(double v) {
  char buf[32];
  // Uses up to six significant digits. Negative zero is written as plain "0", so colours never
  // come out as "-0".
  std::snprintf(buf, sizeof buf, "%.6g", v == 0 ? 0.0 : v);
  return buf;
}

// The numbers separated by blanks, without a string of their own each.
void appendInts(std::string& out, std::initializer_list<int> values) {
  // to_chars writes each number into a 16-byte buffer, enough for any int ("-2147483648" is 11
  // characters), with one blank between numbers and none at either end.
  bool first = true;
  for (int v : values) {
    if (!first) out += ' ';
    first = false;
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
  }
}

std::string colour(Rgb c) { return number(c.r) + " " + number(c.g) + " " + number(c.b); }

std::string rectOperands(const PrintRect& r) {
  // The operand order width height x y is the order the R, F and FF procedures take from the
  // stack.
  return std::to_string(r.width) + " " + std::to_string(r.height) + " " + std::to_string(r.x) +
         " " + std::to_string(r.y);
}

// Latin-1 text from UTF-8 where every character fits; false when some does not.
bool toLatin1(std::string_view text, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
               (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      out->push_back(static_cast<char>(((c & 0x03) << 6) | (text[i + 1] & 0x3F)));
      ++i;
    } else if (c >= 0xC4) {
      // Returning false makes text() write the raw bytes as a hex string instead.
      return false;  // beyond Latin-1
    } else {
      out->push_back(static_cast<char>(c));  // Latin-1 already
    }
  }
  return true;
}

std::string hexString(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Each byte becomes two uppercase hex digits; for example, "AB" becomes "<4142>".
  std::string out = "<";
  for (unsigned char c : text) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out + ">";
}

}  // namespace

std::string PostScriptDrawable::postScriptFontName(std::string_view family) {
  // Empty and "Times" both map to "Times-Roman". Any other name keeps only printable ASCII outside
  // the delimiter set, so "Courier New" becomes "CourierNew". A name with no such characters left
  // also falls back to "Times-Roman".
  if (family.empty() || family == "Times") return "Times-Roman";
  std::string name;
  for (char c : family)  // a PostScript name holds no delimiters or blanks
    if (c > ' ' && c < 127 && std::string_view("()<>[]{}/%").find(c) == std::string_view::npos)
      name += c;
  return name.empty() ? "Times-Roman" : name;
}

std::string PostScriptDrawable::postScriptString(std::string_view text) {
  std::string out = "(";
  for (unsigned char c : text) {
    // Parentheses and backslash are escaped with a backslash, and non-printable bytes become
    // three-digit octal escapes. For example, "a(b" plus byte 0xE9 gives "(a\(b\351)".
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < ' ' || c > '~') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + ")";
}

std::string PostScriptDrawable::mediaLine(const PaperSetup& paper) {
  // The four named formats get fixed point sizes. Every other format is labelled Plain and takes
  // its size from the paper converted with toPoints.
  switch (paper.format) {
    case kPaperA3:
      return "%%DocumentMedia: A3 842 1190 0 () ()";
    case kPaperA4:
      return "%%DocumentMedia: A4 595 842 0 () ()";
    case kPaperLetter:
      return "%%DocumentMedia: Letter 612 792 0 () ()";
    case kPaperLegal:
      return "%%DocumentMedia: Legal 612 1008 0 () ()";
    default:
      return "%%DocumentMedia: Plain " + std::to_string(toPoints(paper.width)) + " " +
             std::to_string(toPoints(paper.height)) + " 0 () ()";
  }
}

// Only the EndPage definition differs between document and EPS output. The head and tail
// procedures are the same for both.
void PostScriptDrawable::writePrologue(bool eps) {
  writeLine("%%BeginProlog");
  for (std::string_view l : kPrologueHead) writeLine(l);
  writeLine(eps ? kEndPageEPS : kEndPageDocument);
  for (std::string_view l : kPrologueTail) writeLine(l);
  writeLine("%%EndProlog");
}

void PostScriptDrawable::writeSetup(const PaperSetup& paper, bool zeroMargins) {
  writeLine("%%BeginSetup");
  auto m = [&](int v) { return std::to_string(zeroMargins ? 0 : v); };
  int w = paper.width, h = paper.height;
  // The operands are pushed as top, bottom, left, right, width and height. DocumentSetup pops them
  // in the reverse order, starting with paperheight. With zeroMargins all four margins are written
  // as 0, while the paper size is kept.
  writeLine(m(paper.top) + " " + m(paper.bottom) + " " + m(paper.left) + " " + m(paper.right) +
            " " + std::to_string(w) + " " + std::to_string(h) + " DocumentSetup");
  writeLine("%%EndSetup");
}

bool PostScriptDrawable::beginDocument(const DocumentInfo& info, std::string*) {
  // Clears out_, the font list and the page count, so one object can write several documents.
  out_.clear();
  fonts_.clear();
  pagesWritten_ = 0;
  paper_ = info.paper;
  writeLine("%!PS-Adobe-3.0");
  writeLine("%%Creator: (Quorvanix MIP " + versionText() + ")");
  writeLine("%%CreationDate: (" + creationDate() + ")");
  writeLine("%%BoundingBox: (atend)");
  writeLine("%%Pages: (atend)");
  writeLine("%%PageOrder: (atend)");
  writeLine("%%DocumentFonts: (atend)");
  writeLine(mediaLine(paper_));
  writeLine("%%DocumentData: Clean7Bit");
  writeLine("%%EndComments");
  writePrologue(false);
  writeSetup(paper_, false);
  return true;
}

void PostScriptDrawable::writeFontResources() {
  std::string fonts = "%%DocumentNeededResources: font";
  for (const std::string& f : fonts_) fonts += " " + f;
  writeLine(fonts);
}

bool PostScriptDrawable::endDocument(std::string*) {
  // Closes a page left open. Otherwise that page would lack its EndPage and the trailer would
  // follow unfinished page state.
  if (pageOpen_) endPage();
  writeLine("%%Trailer");
  // The trailer's BoundingBox always covers the whole sheet, whatever was drawn.
  writeLine("%%BoundingBox: 0 0 " + std::to_string(toPoints(paper_.width)) + " " +
            std::to_string(toPoints(paper_.height)));
  writeLine("%%PageOrder: Ascend");
  writeLine("%%Pages: " + std::to_string(pagesWritten_));
  writeFontResources();
  writeLine("%%EOF");
  return true;
}

void PostScriptDrawable::beginPage(const PageLabel& label) {
  // Closes the previous page first, so the page numbers in "%%Page" and "%%EndPage" always match.
  if (pageOpen_) endPage();
  label_ = label;
  ++pagesWritten_;
  pageOpen_ = true;
  writeLine("%%Page: \"" + label.text() + "\" " + std::to_string(pagesWritten_));
  // BeginPage takes 1 for landscape and 0 for portrait. In landscape it rotates the page and swaps
  // the roles of the margins in vpwidth and vpheight.
  writeLine(std::string(paper_.landscape ? "1" : "0") + " BeginPage");
  // The font state starts anew on every page, as a reader may take the pages one by one.
  if (!fonts_.empty()) setFont(font_);
  // The pen is written again only after at least one setPen call. Until then the page keeps
  // BeginPage's default of black with width 2.
  if (penSet_) setPen(pen_);
}

void PostScriptDrawable::pageFrame(bool frame) {
  // Moves the origin to the printable area's lower-left corner. A true frame flag then strokes a
  // dashed border around it. The clip that follows keeps all later drawing on the page inside the
  // area.
  writeLine("lmargin bmargin translate");
  if (frame) {
    writeLine("gsave [2 10] 0 setdash 1 setlinewidth");
    writeLine("0 0 moveto vpwidth 0 lineto vpwidth vpheight lineto 0 vpheight lineto");
    writeLine("closepath stroke grestore");
  }
  writeLine("0 0 moveto vpwidth 0 lineto");
  writeLine("vpwidth vpheight lineto 0 vpheight lineto");
  writeLine("0 0 lineto clip newpath");
}

void PostScriptDrawable::endPage() {
  // Calling endPage a second time does nothing.
  if (!pageOpen_) return;
  pageOpen_ = false;
  writeLine("EndPage");
  writeLine("%%EndPage: \"" + label_.text() + "\" " + std::to_string(pagesWritten_));
}

void PostScriptDrawable::beginArea(int x, int y) {
  // Each area is a gsave with its offset, and endArea's grestore undoes the offset. The pair also
  // limits any clipTo made inside the area.
  writeLine("gsave " + std::to_string(x) + " " + std::to_string(y) + " translate");
}

void PostScriptDrawable::endArea() { writeLine("grestore"); }

void PostScriptDrawable::line(int x1, int y1, int x2, int y2) {
  // While discard_ is set, lines and text are not written. The other drawing calls here do not
  // check it.
  if (discard_) return;
  appendInts(out_, {x1, y1, x2, y2});
  out_ += " L\n";
}

void PostScriptDrawable::arc(int cx, int cy, int rx, int ry, int a1, int a2, FillMode mode,
                             Rgb brush) {
  if (rx <= 0 || ry <= 0) return;  // a degenerate scale would break the page
  std::string ops = std::to_string(cx) + " " + std::to_string(cy) + " " + std::to_string(rx) + " " +
                    std::to_string(ry) + " " + std::to_string(a1) + " " + std::to_string(a2);
  // The fill is written before the outline, so with FillAndOutline the outline is drawn over the
  // fill.
  if (mode != FillMode::kOutline) writeLine(colour(brush) + " " + ops + " FA");
  if (mode != FillMode::kFill) writeLine(ops + " A");
}

void PostScriptDrawable::rectangle(const PrintRect& r, FillMode mode, Rgb brush) {
  switch (mode) {
    case FillMode::kOutline:
      writeLine(rectOperands(r) + " R");
      break;
    case FillMode::kFill:
      writeLine(colour(brush) + " " + rectOperands(r) + " F");
      break;
    case FillMode::kFillAndOutline:
      // currentrgbcolor puts the pen colour on the stack under the brush colour. FF fills with the
      // brush and then restores the pen colour to stroke the outline.
      writeLine("currentrgbcolor " + colour(brush) + " " + rectOperands(r) + " FF");
      break;
  }
}

void PostScriptDrawable::polygon(std::span<const PrintPoint> points, FillMode mode, Rgb brush) {
  if (points.size() < 2) return;
  std::string ops;
  if (mode == FillMode::kFill) ops = colour(brush) + " ";
  if (mode == FillMode::kFillAndOutline) ops = "currentrgbcolor " + colour(brush) + " ";
  // Points are pushed from the last down to the second, followed by the count and the first point.
  // The procedure moves to the first point, then its lineto loop pops the second point first. For
  // example, three points give "x2 y2 x1 y1 2 x0 y0 PO".
  for (std::size_t i = points.size() - 1; i >= 1; --i)
    ops += std::to_string(points[i].x) + " " + std::to_string(points[i].y) + " ";
  ops += std::to_string(points.size() - 1) + " " + std::to_string(points[0].x) + " " +
         std::to_string(points[0].y);
  writeLine(ops + (mode == FillMode::kOutline ? " PO" : mode == FillMode::kFill ? " PF" : " PA"));
}

void PostScriptDrawable::text(int x, int y, std::string_view text, const PrintRect& box) {
  if (discard_) return;
  // The tree and text pages write one of these per line: built in place, not by concatenation.
  out_ += "gsave newpath ";
  appendInts(out_, {box.x, box.y});
  out_ += " moveto ";
  appendInts(out_, {box.width});
  out_ += " 0 rlineto 0 ";
  appendInts(out_, {box.height});
  out_ += " rlineto ";
  appendInts(out_, {-box.width});
  out_ += " 0 rlineto closepath clip newpath\n";
  // scratch_ is a member reused for every call, so the conversion does not allocate a fresh buffer
  // each time.
  bool latin = toLatin1(text, &scratch_);
  out_ += latin ? postScriptString(scratch_) : hexString(text);
  out_ += ' ';
  appendInts(out_, {x, y});
  // TAP shows a Latin-1 string and TMBP shows the raw bytes given in hex. Both procedures are
  // moveto followed by show.
  out_ += latin ? " TAP\ngrestore\n" : " TMBP\ngrestore\n";
}

void PostScriptDrawable::setPen(const Pen& pen) {
  static constexpr std::string_view kDashes[] = {"[]", "[6]", "[18 6]", "[12 6]", "[6 6 6 18]"};
  pen_ = pen;
  penSet_ = true;
  // Styles 0 to 4 choose a dash array, and any other value draws solid. For example, style 2 gives
  // "[18 6]". A negative width is written as 0.
  std::string_view dash = pen.style >= 0 && pen.style < 5 ? kDashes[pen.style] : kDashes[0];
  writeLine(std::to_string(std::max(pen.width, 0)) + " setlinewidth " + colour(pen.color) +
            " setrgbcolor " + std::string(dash) + " 0 setdash");
}

std::string PostScriptDrawable::localeFontCodeSet() {
  std::string locale = StringCatalog::localeName();
  // Only locale names beginning with "jp-" yield a code set. Every other locale returns empty,
  // which selects the Latin-1 path in setFont.
  if (locale.rfind("jp-", 0) != 0) return {};
  return std::string(StringCatalog::encodingOf(locale));
}

void PostScriptDrawable::setFont(const FontSpec& font) {
  font_ = font;
  std::string name = postScriptFontName(font.family);
  if (!codeSet_.empty()) {
    // Japanese text needs the composite font of the locale's code set, not a Latin-1 copy.
    // The trailer names the composite font, as that is what the page needs.
    name += codeSet_ == "shift-jis" ? "-RKSJ-H" : "-EUC-H";
    writeLine("/" + name + " findfont " + std::to_string(std::max(font.size, 1)) +
              " scalefont setfont");
    if (std::find(fonts_.begin(), fonts_.end(), name) == fonts_.end()) fonts_.push_back(name);
    return;
  }
  // FindISOFont reuses "<name>ISO" if it is already defined. Otherwise it copies the font with ISO
  // Latin-1 encoding, which matches what toLatin1 produces. The trailer lists the base name, and
  // each name appears only once, however many pages use it.
  writeLine("/" + name + " /" + name + "ISO FindISOFont " + std::to_string(std::max(font.size, 1)) +
            " scalefont setfont");
  if (std::find(fonts_.begin(), fonts_.end(), name) == fonts_.end()) fonts_.push_back(name);
}

void PostScriptDrawable::clipTo(const PrintRect& r) {
  // The area's gsave holds the clip; its grestore lifts it again.
  writeLine(std::to_string(r.x) + " " + std::to_string(r.y) + " moveto " + std::to_string(r.width) +
            " 0 rlineto 0 " + std::to_string(r.height) + " rlineto " + std::to_string(-r.width) +
            " 0 rlineto closepath clip newpath");
}

void PostScriptDrawable::shadedBox(const PrintRect& r, Shade shade) {
  // The shades are fixed greys, 0.5 for dark and 0.75 for light, filled with no outline.
  writeLine(std::string(shade == Shade::kDark ? "0.5 0.5 0.5 " : "0.75 0.75 0.75 ") +
            rectOperands(r) + " F");
}

void PostScriptDrawable::pageReference(std::string_view text, ReferenceDirection direction, int x,
                                       int y) {
  static constexpr int kAngles[] = {0, 270, 180, 90};  // arrow up, right, down, left
  // Direction indexes the table directly, so its value must be between 0 and 3.
  int angle = kAngles[static_cast<int>(direction)];
  // At 180 degrees P2 turns the label back by 180 degrees around the arrow's end, so the text
  // reads upright rather than upside down.
  writeLine(postScriptString(text) + " " + std::to_string(angle) + " " + std::to_string(x) + " " +
            std::to_string(y) + (angle == 180 ? " P2" : " P"));
}

bool PostScriptDrawable::includeEPS(const std::string& path, int x, int y, std::string* err) {
  std::string contents, reason;
  // Files above 64 MiB, or files that cannot be read, are reported as not openable.
  if (!readWholeFile(path, &contents, &reason, 64u << 20)) {
    *err = "Cannot open " + path;
    return false;
  }
  double box[4] = {0, 0, 0, 0};
  std::size_t at = contents.find("%%BoundingBox:");
  // Skips any BoundingBox line that lacks four numbers, such as "(atend)", and tries the next one.
  // Without any such line the box stays at zero and no offset is applied.
  while (at != std::string::npos &&
         std::sscanf(contents.c_str() + at, "%%%%BoundingBox: %lf %lf %lf %lf", &box[0], &box[1],
                     &box[2], &box[3]) != 4)
    at = contents.find("%%BoundingBox:", at + 1);  // "(atend)" names a later one
  writeLine("BeginEPSF");
  writeLine(std::to_string(x) + " " + std::to_string(y) + " translate");
  // The page is scaled to points, so this scale of about 254/72 makes one EPS point equal one
  // point on the page.
  writeLine("3.53 3.53 scale");
  // Moves the file's lower-left corner to (x, y). For example, a box starting at 18 36 is shifted
  // by -18 -36.
  writeLine(number(-box[0]) + " " + number(-box[1]) + " translate");
  writeLine("%%BeginDocument: <inline>");
  writeRaw(contents);
  // Adds a newline when the file does not end with one, so "%%EndDocument" starts on its own line.
  if (!contents.empty() && contents.back() != '\n') writeRaw("\n");
  writeLine("%%EndDocument");
  writeLine("EndEPSF");
  return true;
}

}  // namespace krv
