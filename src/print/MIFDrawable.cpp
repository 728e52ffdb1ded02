/*
 * Writes MIF 4.00 text in two streams: drawn pages become frames appended directly to out_ inside
 * an AFrames block, and each page's text-flow paragraphs go to the temporary file flow_.
 * endDocument closes the frame block and then copies the whole flow after it. Drawing calls build
 * the current page's objects in page_, with every coordinate passed through origin_ and every
 * object tagged with the page's group ID. endPage then chooses between a frame and plain
 * paragraphs. beginDocument must come first; MIFDirDrawable repeats that begin/end cycle once per
 * item, and MIFFrameMakerDrawable adds a write and a converter run after endDocument.
 */
#include "print/MIFDrawable.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"
#include "options/PrintOptions.h"
#include "print/ExportTexts.h"

extern char** environ;

namespace krv {

namespace et = exporttexts;

namespace {

// Looks the message up by its catalogue number, with t.text as the fallback wording, and fills in
// args in order.
std::string say(const et::Text& t, std::initializer_list<std::string_view> args = {}) {
  return formatMessage(t.number, t.text, args);
}

// Builds a four-number MIF statement in millimetres; for example, rectText("BRect", 0, 0, 2100,
// 2970) gives "<BRect 0.0 mm 0.0 mm 210.0 mm 297.0 mm>".
std::string rectText(const char* tag, int x, int y, int w, int h) {
  return std::string("<") + tag + " " + MIFDrawable::millimetres(x) + " mm " +
         MIFDrawable::millimetres(y) + " mm " + MIFDrawable::millimetres(w) + " mm " +
         MIFDrawable::millimetres(h) + " mm>";
}

bool dark(Rgb c) { return c.r * 0.3 + c.g * 0.59 + c.b * 0.11 < 0.5; }

// The bounding box of an EPS file in points; false when the file cannot be read.
bool epsBoundingBox(const std::string& path, int box[4], bool* found) {
  // Returns false only when the file cannot be opened. A file with no usable BoundingBox line
  // still returns true, with *found left false and box left untouched.
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  *found = false;
  while (std::getline(in, line))
    if (line.rfind("%%BoundingBox:", 0) == 0 &&
        std::sscanf(line.c_str() + 14, "%d %d %d %d", &box[0], &box[1], &box[2], &box[3]) == 4) {
      *found = true;
      break;
    }
  return true;
}

}  // namespace

// Goes through long long so negating INT_MIN cannot overflow. The sign is split off first so that
// the tenths digit is never negative; for example, -25 gives "-2.5" rather than "-2.-5".
std::string MIFDrawable::millimetres(int tenths) {
  long long v = tenths;
  std::string sign = v < 0 ? "-" : "";
  if (v < 0) v = -v;
  return sign + std::to_string(v / 10) + "." + std::to_string(v % 10);
}

std::string MIFDrawable::escape(std::string_view text) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '`':
        s += "\\q";
        break;
      case '\'':
        s += "\\Q";
        break;
      case '>':
        s += "\\>";
        break;
      case '\\':
        s += "\\\\";
        break;
      default:
        if (c < 0x20 || c > 0x7e) {
          // The code is ended by a blank, which the reader takes as part of it.
          s += "\\x";
          // For example, byte 0xE9 becomes the five characters "\xe9 ", including the closing
          // blank.
          s += kHex[c >> 4];
          s += kHex[c & 15];
          s += ' ';
        } else {
          s += ch;
        }
    }
  }
  return s;
}

std::string MIFDrawable::colourName(Rgb c) {
  bool r = c.r >= 0.5, g = c.g >= 0.5, b = c.b >= 0.5;
  static const char* kNames[8] = {"Black", "Blue",    "Green",  "Cyan",
                                  "Red",   "Magenta", "Yellow", "White"};
  // Each channel at or above 0.5 sets one bit of the table index, red 4, green 2 and blue 1. For
  // example, (0.6, 0.2, 0.7) gives index 5, "Magenta".
  return std::string("<ObColor `") + kNames[(r ? 4 : 0) | (g ? 2 : 0) | (b ? 1 : 0)] + "'>";
}

std::string MIFDrawable::penStatements(const Pen& pen) {
  // A negative pen width is clamped to 0. Styles 1 to 4 choose fixed dash patterns, and every
  // other style value draws solid.
  std::string s = "<PenWidth " + millimetres(std::max(pen.width, 0)) + " mm>";
  s += " <DashedPattern <DashedStyle ";
  switch (pen.style) {
    case 1:
      s += "Dashed> <NumSegments 2> <DashSegment 0.6 mm> <DashSegment 0.6 mm>>";
      break;
    case 2:
      s += "Dashed> <NumSegments 2> <DashSegment 1.8 mm> <DashSegment 0.6 mm>>";
      break;
    case 3:
      s += "Dashed> <NumSegments 2> <DashSegment 1.2 mm> <DashSegment 0.6 mm>>";
      break;
    case 4:
      s += "Dashed> <NumSegments 4> <DashSegment 0.6> <DashSegment 0.6> <DashSegment 0.6> "
           "<DashSegment 1.8>>";
      break;
    default:
      s += "Solid>>";
  }
  return s;
}

std::string MIFDrawable::fontStatement(const FontSpec& font) {
  // Bold and italic are read from words in the family name, and the name is then cut at its first
  // '-'. For example, "Helvetica-BoldOblique" becomes family "Helvetica", weight Bold and angle
  // Italic.
  std::string family = font.family.empty() ? "Times" : font.family;
  bool bold = family.find("Bold") != std::string::npos;
  bool italic =
      family.find("Italic") != std::string::npos || family.find("Oblique") != std::string::npos;
  family = family.substr(0, family.find('-'));
  // The size is the font's height in points.
  int points = std::max(font.size * 72 / 254, 1);
  return "<Font <FFamily `" + escape(family) + "'> <FWeight " + (bold ? "`Bold'" : "`Regular'") +
         "> <FAngle " + (italic ? "`Italic'" : "`Regular'") + "> <FSize " + std::to_string(points) +
         ">>";
}

bool MIFDrawable::beginDocument(const DocumentInfo& info, std::string* err) {
  // Resets every per-document counter so the same object can write several documents, as
  // MIFDirDrawable does once per item.
  out_.clear();
  paper_ = info.paper;
  frameId_ = groupId_ = 1;
  frames_ = 0;
  // Opens the AFrames block without closing it. Each endPage appends a frame inside it, and
  // endDocument writes the closing '>'.
  out_ += "<MIFFile 4.00>\n<Units Umm>\n<AFrames\n";
  std::string path;
  if (!flow_.create(&path)) return *err = say(et::kCreateTemporary, {path}), false;
  return true;
}

bool MIFDrawable::fail(std::string* err) const {
  *err = say(et::kWriteTemporary, {flow_.path()});
  return false;
}

bool MIFDrawable::endDocument(std::string* err) {
  // First closes the AFrames block, then opens the single text flow that holds every page's
  // paragraphs in page order.
  out_ += ">\n<TextFlow <TFTag `A'> <TFAutoConnect Yes>\n";
  std::string path = flow_.path(), flow;
  // Any failed append during the pages is reported here, because endPage itself has no way to
  // return an error.
  if (flow_.failed() || !flow_.takeAll(&flow))
    return *err = say(et::kWriteTemporary, {path}), false;
  out_ += flow;
  out_ += ">\n";
  return true;
}

void MIFDrawable::beginPage(const PageLabel&) {
  width_ = paper_.printableWidth();
  height_ = paper_.printableHeight();
  // The origin is set up for the printable area, with y turned to run downward, because MIF
  // coordinates grow down the page while the caller's grow up.
  origin_.startPage(paper_.left, paper_.bottom, height_);
  page_.clear();
  pageText_.reset();
  expanded_.clear();
}

// Only the printable-area origin is applied. The frame flag has no effect here, because every page
// frame is written with the invisible pen 15.
void MIFDrawable::pageFrame(bool) { origin_.toPrintableArea(); }

void MIFDrawable::endPage() {
  std::string flow;
  // Once textLines has been called for a page, the page becomes paragraphs with PageTop placement.
  // Whatever was drawn into page_ on that page is dropped, and no frame ID is used up.
  if (pageText_) {
    flow += "<Para <Pgf <PgfPlacement PageTop>>\n";
    for (const std::string& l : *pageText_)
      flow += " <ParaLine <String `" + escape(l) + "'> <Char HardReturn>>\n";
    flow += ">\n";
  } else {
    // The frame covers the whole printable area and crops everything drawn in it. Its closing line
    // adds the Group object that matches the GroupID carried by every object on the page.
    out_ += "<Frame <ID " + std::to_string(frameId_) + "> " +
            rectText("ShapeRect", 0, 0, width_, height_) + " " +
            rectText("BRect", 0, 0, width_, height_) +
            " <FrameType Below> <AnchorAlign Left> <Cropped Yes> <Float No> <Pen 15>\n";
    out_ += page_;
    out_ += "<Group <ID " + std::to_string(groupId_) + ">>\n>\n";
    // Anchors the frame in the text flow by its ID. Frame and group IDs therefore advance only for
    // drawn pages, so they stay unique and equal to each other across the document.
    flow += "<Para <ParaLine <AFrame " + std::to_string(frameId_) + ">>>\n";
    ++frameId_;
    ++groupId_;
    ++frames_;
  }
  // Each expanded text becomes one paragraph that opens with the catalogue's mark line. The text
  // is split at '\n', so "a\n" gives the lines "a" and "" and an empty text gives one empty line.
  for (const std::string& text : expanded_) {
    flow +=
        "<Para <ParaLine <String `" + escape(say(et::kExpandedMark)) + "'> <Char HardReturn>>\n";
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t nl = text.find('\n', start);
      std::string l = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      flow += " <ParaLine <String `" + escape(l) + "'> <Char HardReturn>>\n";
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    flow += ">\n";
  }
  flow_.append(flow);
  page_.clear();
}

std::string MIFDrawable::point(int x, int y) const {
  // Both axes go through origin_ to the printable area, with y counted downward.
  return "<Point " + millimetres(origin_.x(x)) + " mm " + millimetres(origin_.yDown(y)) + " mm>";
}

std::string MIFDrawable::fill(FillMode mode, Rgb brush) const {
  // Fill 15 draws no fill. Every other mode fills solid with the brush's nearest named colour.
  if (mode == FillMode::kOutline) return "<Fill 15>";
  return "<Fill 0> " + colourName(brush);
}

void MIFDrawable::line(int x1, int y1, int x2, int y2) {
  page_ += "<PolyLine <GroupID " + std::to_string(groupId_) + "> " + " <NumPoints 2> " +
           "<HeadCap Butt> <TailCap Butt> " + penStatements(pen_) + " " + colourName(pen_.color) +
           " " + point(x1, y1) + " " + point(x2, y2) + ">\n";
}

void MIFDrawable::arc(int cx, int cy, int rx, int ry, int startAngle, int endAngle, FillMode mode,
                      Rgb brush) {
  // Zero or negative radii draw nothing.
  if (rx <= 0 || ry <= 0) return;
  int extent = endAngle - startAngle;
  while (extent <= 0) extent += 360;
  extent = std::min(extent, 360);
  // Angles here turn clockwise from twelve o'clock, the caller's counter-clockwise from three.
  int theta = ((90 - endAngle) % 360 + 360) % 360;
  page_ += "<Arc <GroupID " + std::to_string(groupId_) + "> " + " " +
           rectText("ArcRect", origin_.x(cx - rx), origin_.yDown(cy + ry), 2 * rx, 2 * ry) +
           " <ArcTheta " + std::to_string(theta) + "> <ArcDTheta -" + std::to_string(extent) + ">" +
           " <HeadCap Butt> <TailCap Butt> " + penStatements(pen_);
  // A fill-only arc gets the invisible pen 15, so no outline shows around it.
  if (mode == FillMode::kFill) page_ += " <Pen 15>";
  page_ += " " + fill(mode, brush) + ">\n";
}

// Outline draws no fill and uses the current pen and colour. Fill hides the pen. Fill-and-outline
// fills with the brush and outlines with the pen style.
void MIFDrawable::closedShape(const std::string& head, FillMode mode, Rgb brush) {
  page_ += head;
  if (mode == FillMode::kOutline)
    page_ += " <Fill 15> <Pen 0> " + penStatements(pen_) + " " + colourName(pen_.color);
  else if (mode == FillMode::kFill)
    page_ += " " + fill(mode, brush) + " <Pen 15>";
  else
    page_ += " " + fill(mode, brush) + " <Pen 0> " + penStatements(pen_);
  page_ += ">\n";
}

void MIFDrawable::rectangle(const PrintRect& r, FillMode mode, Rgb brush) {
  // The caller's y is the bottom edge with y growing up, so the top edge r.y + r.height is the one
  // that maps to the MIF corner after the flip.
  int x = origin_.x(r.x), y = origin_.yDown(r.y + r.height);
  closedShape("<Rectangle <GroupID " + std::to_string(groupId_) + "> " + " " +
                  rectText("ShapeRect", x, y, r.width, r.height) + " " +
                  rectText("BRect", x, y, r.width, r.height),
              mode, brush);
}

void MIFDrawable::shadedBox(const PrintRect& r, Shade shade) {
  int x = origin_.x(r.x), y = origin_.yDown(r.y + r.height);
  // Dark and light shades use two different fill pattern numbers in black, with no outline.
  page_ += "<Rectangle <GroupID " + std::to_string(groupId_) + "> " + " " +
           rectText("ShapeRect", x, y, r.width, r.height) + " " +
           rectText("BRect", x, y, r.width, r.height) + " <Fill " +
           (shade == Shade::kDark ? "3" : "5") + "> <ObColor `Black'> <Pen 15>>\n";
}

void MIFDrawable::polygon(std::span<const PrintPoint> points, FillMode mode, Rgb brush) {
  // Fewer than two points draw nothing.
  if (points.size() < 2) return;
  std::string head = "<Polygon <GroupID " + std::to_string(groupId_) + "> " +
                     " <Smoothed No> <NumPoints " + std::to_string(points.size()) + ">";
  for (const PrintPoint& p : points) head += " " + point(p.x, p.y);
  closedShape(head, mode, brush);
}

void MIFDrawable::text(int x, int y, std::string_view text, const PrintRect& box) {
  // The box's top-left corner becomes the frame corner. The text origin is then given relative to
  // that corner.
  int bx = origin_.x(box.x), by = origin_.yDown(box.y + box.height);
  // A text frame of its own clips the text to its box, as the page does elsewhere.
  page_ += "<Frame <GroupID " + std::to_string(groupId_) + "> <FrameType NotAnchored> " +
           rectText("ShapeRect", bx, by, box.width, box.height) + " " +
           rectText("BRect", bx, by, box.width, box.height) + " <Pen 15> <Fill 15> <Cropped Yes> " +
           "<TextLine <GroupID " + std::to_string(groupId_) + "> <TLOrigin " +
           millimetres(origin_.x(x) - bx) + " mm " + millimetres(origin_.yDown(y) - by) +
           " mm> <TLAlignment Left> " + fontStatement(font_) + " " +
           (dark(pen_.color) ? "<Pen 0>" : "<Pen 7>") + " <String `" + escape(text) + "'>>>\n";
}

void MIFDrawable::pageReference(std::string_view text, ReferenceDirection, int x, int y) {
  // The label box is textWidth's value wide and as tall as the font, each at least 10 tenths. It
  // is centred on (x, y), and the baseline sits a third of the height below the centre.
  int w = std::max(textWidth(text), 10), h = std::max(font_.size, 10);
  this->text(x - w / 2, y - h / 3, text, PrintRect{x - w / 2, y - h / 2, w, h});
}

bool MIFDrawable::includeEPS(const std::string& path, int x, int y, std::string* err) {
  int box[4] = {0, 0, 0, 0};
  bool found = false;
  if (!epsBoundingBox(path, box, &found)) return *err = "Cannot open " + path, false;
  // The BoundingBox points are converted to tenths of a millimetre; for example, "0 0 72 72" gives
  // 254 by 254. Without a BoundingBox the size falls back to 1 by 1.
  int w = std::max((box[2] - box[0]) * 254 / 72, 1), h = std::max((box[3] - box[1]) * 254 / 72, 1);
  page_ += "<ImportObject <GroupID " + std::to_string(groupId_) + "> <ImportObFile `" +
           escape(path) + "'> " + rectText("ShapeRect", origin_.x(x), origin_.yDown(y + h), w, h) +
           ">\n";
  return true;
}

bool MIFDrawable::textLines(std::span<const std::string> lines) {
  // The first call on a page creates the list. Later calls on the same page append to it, so
  // several blocks of lines on one page form a single paragraph.
  if (!pageText_) pageText_.emplace();
  pageText_->insert(pageText_->end(), lines.begin(), lines.end());
  return true;
}

// Only stores the settings. Each item's document is started by beginItem, which copies info_ with
// the item's name as its title.
bool MIFDirDrawable::beginDocument(const DocumentInfo& info, std::string*) {
  info_ = info;
  paper_ = info.paper;
  used_.clear();
  return true;
}

// Closes the last item, if one is still open.
bool MIFDirDrawable::endDocument(std::string* err) { return !itemOpen_ || endItem(err); }

bool MIFDirDrawable::beginItem(std::string_view name, std::string* err) {
  if (itemOpen_ && !endItem(err)) return false;
  // uniqueStem checks the stem against used_, so items whose names reduce to the same stem are
  // given distinct file names.
  itemFile_ = directory_ + "/" + uniqueStem(exportFileStem(name), used_) + ".mif";
  itemOpen_ = true;
  DocumentInfo item = info_;
  item.title = std::string(name);
  return MIFDrawable::beginDocument(item, err);
}

bool MIFDirDrawable::endItem(std::string* err) {
  if (!itemOpen_) return true;
  // The flag is cleared before the write, so an item that failed to write is not written again by
  // a later endItem or endDocument.
  itemOpen_ = false;
  if (!MIFDrawable::endDocument(err)) return false;
  std::string reason;
  // The complete document is replaced in one step, and the atomic write's reason is added on its
  // own line of the message.
  if (!writeFileAtomically(itemFile_, out_, &reason))
    return *err = say(et::kWriteTemporary, {itemFile_}) + "\n" + reason, false;
  return true;
}

std::string MIFFrameMakerDrawable::converterProgram() {
  std::string dir;
  // $quorvanixbin wins when it is set and not empty. Otherwise $quorvanix gets "/bin" appended.
  // With neither set, no program is looked for.
  if (const char* b = std::getenv("quorvanixbin"); b && *b)
    dir = b;
  else if (const char* q = std::getenv("quorvanix"); q && *q)
    dir = std::string(q) + "/bin";
  if (dir.empty()) return {};
  std::string program = dir + "/krvfmimp";
  // The program is returned only if the current process may execute it.
  return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
}

void MIFFrameMakerDrawable::configure(const PrintOptions& job) {
  // An empty command in the job keeps the one given to the constructor.
  if (!job.FrameMakerCommand.empty()) command_ = job.FrameMakerCommand;
}

bool MIFFrameMakerDrawable::endDocument(std::string* err) {
  if (!MIFDrawable::endDocument(err)) return false;
  std::string reason;
  // The whole document is written before the converter starts, because the converter reads it from
  // file_.
  if (!writeFileAtomically(file_, out_, &reason))
    return *err = formatMessage(7126, "Could not write %1\n%2", {file_, reason}), false;
  std::string program = converterProgram();
  if (program.empty()) return *err = say(et::kNoConverter, {file_, "krvfmimp"}), false;
  // The program and its arguments go straight to exec: no shell reads the file name or the
  // FrameMaker command.
  std::string command = command_.empty() ? std::string("imaker") : command_;
  // The argument vector is the program path, the command (which defaults to "imaker") and the
  // document file. The data() pointers stay valid because the strings are not changed before the
  // spawn.
  std::vector<char*> argv{program.data(), command.data(), file_.data(), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  std::string shown = program + " " + command + " " + file_;
  if (rc != 0) return *err = say(et::kConverterFailed, {shown, std::strerror(rc)}), false;
  int status = 0;
  // The wait is retried when a signal interrupts it, and any other wait error is reported.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      return *err = say(et::kConverterFailed, {shown, std::strerror(errno)}), false;
  // Only a normal exit with status 0 counts as success. Otherwise the message gives the exit
  // status or the number of the signal that ended the program.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  reason = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                             : "ended by signal " + std::to_string(WTERMSIG(status));
  return *err = say(et::kConverterFailed, {shown, reason}), false;
}

}  // namespace krv
