/*
 * Runs a print job in a fixed order. check validates the selection and options, remaps printer
 * codes, creates the drawable and parses the header and footer files. paginate lays each item out
 * on the area left by paper, margins, header and footer, and counts the pages. printItems draws
 * the contents pages and each in-range page between its header and footer, and deliver writes the
 * output to a file or passes it to the printer command. Each step leaves member state that later
 * steps read, so run keeps this order.
 */
#include "print/PrintDriver.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/AtomicFile.h"
#include "app/Preferences.h"
#include "app/ShellQuote.h"
#include "app/StringCatalog.h"
#include "print/PrintTexts.h"

extern char** environ;

namespace krv {

namespace pt = printtexts;

namespace {

// Hands the text, its catalogue number and args to formatMessage, e.g. the directory that kBadPath
// names in its %1.
std::string say(const pt::Text& t, std::initializer_list<std::string_view> args = {}) {
  return formatMessage(t.number, t.text, args);
}

// The part of path before its last slash: "a/b.ps" gives "a", "/b.ps" gives "/", and a bare "b.ps"
// gives ".".
std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// False both when stat fails and when the path exists but is not a directory.
bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Points to tenths of a millimetre.
int pointsToTenths(int points) { return points * 254 / 72; }

// Uses local time; DateType "ISO" or empty gives %Y-%m-%d, and any other type gives day,
// abbreviated month and year.
std::string today(std::string_view dateType) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, dateType == "ISO" || dateType.empty() ? "%Y-%m-%d" : "%d %b %Y",
                &local);
  return buf;
}

// Runs command through the shell and waits for it; false with the reason.
bool runShell(const std::string& command, std::string* reason) {
  // -c runs command as a script, and -e stops the shell at the first failing command, so that
  // failure shows in the exit status.
  const char* argv[] = {"/bin/sh", "-ce", command.c_str(), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
  if (rc != 0) {
    *reason = std::strerror(rc);
    return false;
  }
  int status = 0;
  // A wait interrupted by a signal is retried; any other failure ends with its errno text.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) {
      *reason = std::strerror(errno);
      return false;
    }
  // Only a normal exit with status 0 succeeds; otherwise reason reads like "exit status 1" or
  // "ended by signal 15".
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  *reason = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                              : "ended by signal " + std::to_string(WTERMSIG(status));
  return false;
}

// The search order is the file's own directory, then the current directory, then
// krv/include/header under the quorvanix variable when it is set.
std::vector<std::string> headerSearchDirs(const std::string& file) {
  std::vector<std::string> dirs{directoryOf(file), "."};
  if (const char* q = std::getenv("quorvanix"))
    dirs.push_back(std::string(q) + "/krv/include/header");
  return dirs;
}

}  // namespace

// Built from the item's own virtual getters, so an item that overrides those getters gets its
// header fields without overriding this.
PrintInfo PrintServer::printInfo(int index) const {
  PrintInfo info;
  info.DiagramFile = fileName();
  info.DiagramName = itemName();
  info.DiagramType = diagramTypeCode();
  info.PageName = pageName(index);
  return info;
}

// Views without a ruler fail here with the programming-error text instead of printing nothing.
bool PrintServer::PrintTopRuler(PrintDrawable&, std::string* err) {
  *err = say(pt::kTopRuler);
  return false;
}

bool PrintServer::PrintText(PrintDrawable&, std::string* err) {
  *err = say(pt::kPrintText);
  return false;
}

PaperSetup paperFor(const PrintOptions& o) {
  PaperSetup p;
  struct Format {
    std::string_view name;
    int code, width, height;
  };
  // Sizes are in tenths of mm and portrait. A matching name overrides the user size set below it;
  // an unknown name keeps kPaperUser.
  static constexpr Format kFormats[] = {{"A3", kPaperA3, 2970, 4200},
                                        {"A4", kPaperA4, 2100, 2970},
                                        {"Letter", kPaperLetter, 2159, 2794},
                                        {"Legal", kPaperLegal, 2159, 3556}};
  p.format = kPaperUser;
  // User sizes come in whole mm and are clamped before scaling, e.g. 210 gives 2100 and 0 becomes
  // 10. Margins may be 0.
  p.width = std::clamp(o.UserPaperWidth, 1, 100000) * 10;
  p.height = std::clamp(o.UserPaperHeight, 1, 100000) * 10;
  for (const Format& f : kFormats)
    if (o.PaperFormat == f.name) p.format = f.code, p.width = f.width, p.height = f.height;
  p.top = std::clamp(o.MarginUpper, 0, 100000) * 10;
  p.bottom = std::clamp(o.MarginLower, 0, 100000) * 10;
  p.left = std::clamp(o.MarginLeft, 0, 100000) * 10;
  p.right = std::clamp(o.MarginRight, 0, 100000) * 10;
  // Width and height stay portrait; checkPaper swaps them for landscape.
  p.landscape = o.Orientation == PrintOptions::kLandscape;
  return p;
}

PrintDriver::PrintDriver(const PrintOptions& options, const PrintDrawableFactory& factory)
    : options_(options), factory_(factory) {}

// Returning a static empty string keeps the reference valid when no drawable exists yet.
const std::string& PrintDriver::output() const {
  static const std::string kNone;
  return drawable_ ? drawable_->output() : kNone;
}

bool PrintDriver::checkDestination(std::string* err) {
  int code = options_.DestinationFormat;
  // The remap happens before anything else reads DestinationFormat, so the factory, configure and
  // the file checks below all see PostScript sent to a command.
  if (code >= 9 && code <= 11) {
    // The printer formats of other installations print PostScript here.
    options_.DestinationFormat = kFormatPostScript;
    options_.PrintToFile = false;
    std::string command, reason;
    if (getPreferenceText("Print*PrinterCommand", &command, &reason) && !command.empty())
      options_.Execute = command;
    else
      options_.Execute = "lpr -h -r";
  }
  bool directory = formatWritesDirectory(options_.DestinationFormat);
  // EPS always goes to a file, like the directory formats, even when PrintToFile is off.
  bool toFile = options_.PrintToFile || directory || options_.DestinationFormat == kFormatEPS;
  // The drawable is created and configured before the file-name checks, so drawable_ is already
  // set when those checks fail.
  drawable_ = factory_.create(options_.DestinationFormat, options_.OutputFile);
  if (!drawable_) return *err = say(pt::kBadFormat), false;
  drawable_->configure(options_);
  if (toFile) {
    if (options_.OutputFile.empty()) return *err = say(pt::kNeedFileName), false;
    // Directory formats need OutputFile itself to be an existing directory; the others need its
    // parent, e.g. "out/job.ps" checks "out".
    std::string dir = directory ? options_.OutputFile : directoryOf(options_.OutputFile);
    if (!isDirectory(dir)) return *err = say(pt::kBadPath, {dir}), false;
    // Forced on so that run's status line and deliver treat EPS and directory output as file
    // output.
    options_.PrintToFile = true;
  } else if (options_.Execute.empty()) {
    return *err = say(pt::kNeedCommand), false;
  }
  return true;
}

bool PrintDriver::checkNumbers(std::string* err) const {
  // Applies only with PrintFromTo, and from equal to to prints one page. Whether the numbers fall
  // inside the document is left to paginate, which knows the page count.
  if (options_.PrintFromTo && options_.PrintTo < options_.PrintFrom)
    return *err = say(pt::kBadRange,
                      {std::to_string(options_.PrintFrom), std::to_string(options_.PrintTo)}),
           false;
  return true;
}

bool PrintDriver::checkPaper(std::string* err) const {
  PaperSetup p = paperFor(options_);
  // Landscape swaps the sheet, so A4 landscape checks a height of 2100 and a width of 2970.
  int height = p.landscape ? p.width : p.height, width = p.landscape ? p.height : p.width;
  if (p.top + p.bottom >= height) return *err = say(pt::kHeightMargins), false;
  if (p.left + p.right >= width) return *err = say(pt::kWidthMargins), false;
  // Accepts 1 to 799, whatever ScaleMode says.
  if (options_.ScalePercent <= 0 || options_.ScalePercent >= 800)
    return *err = say(pt::kBadScale), false;
  return true;
}

bool PrintDriver::readHeaderFooter(bool header, std::string* err) {
  const std::string& file = header ? options_.HeaderFile : options_.FooterFile;
  // The matching has-flag is reset next, so a file that is switched off or fails leaves no header
  // or footer from an earlier check.
  bool on = header ? options_.HeaderFileOn : options_.FooterFileOn;
  (header ? hasHeader_ : hasFooter_) = false;
  if (!on || file.empty()) return true;
  std::string text, reason;
  // The last argument is 4u << 20, that is 4194304. On failure, "head.hf: No such file or
  // directory" becomes "No such file or directory".
  if (!readWholeFile(file, &text, &reason, 4u << 20)) {
    // The message names the file already; the reason is the system's word alone.
    if (reason.rfind(file + ": ", 0) == 0) reason.erase(0, file.size() + 2);
    return *err = say(pt::kCannotOpen, {file, reason}), false;
  }
  HFInfo& info = header ? header_ : footer_;
  if (!info.parse(text, file, headerSearchDirs(file), &reason))
    return *err = say(header ? pt::kHeaderParse : pt::kFooterParse, {file, reason}), false;
  (header ? hasHeader_ : hasFooter_) = true;
  return true;
}

bool PrintDriver::check(std::size_t itemCount, std::string* err) {
  // The && chain stops at the first false and leaves that check's message in err; the checks after
  // it don't run.
  if (itemCount == 0) return *err = say(pt::kNothingToPrint), false;
  if (options_.DestinationFormat == kFormatEPS && itemCount != 1)
    return *err = say(pt::kExactlyOneForEPS), false;
  return checkDestination(err) && checkNumbers(err) && checkPaper(err) &&
         readHeaderFooter(true, err) && readHeaderFooter(false, err);
}

// Reads hasHeader_, hasFooter_ and drawable_, so check must have succeeded first.
bool PrintDriver::paginate(PrintItems& items, std::string* err) {
  PaperSetup paper = paperFor(options_);
  // Header and footer take their height and a gap of 2 mm from the printable area.
  headerSpace_ = hasHeader_ ? header_.height() * 10 + 20 : 0;
  footerSpace_ = hasFooter_ ? footer_.height() * 10 + 20 : 0;
  area_.width = paper.printableWidth();
  // The content area never drops below 100, even when the header and footer fill the page.
  area_.height = std::max(paper.printableHeight() - headerSpace_ - footerSpace_, 100);
  // 0 tells each item to fit its page to the area.
  area_.scalePercent = options_.ScaleMode == PrintOptions::kPercent ? options_.ScalePercent : 0;
  area_.fontFamily = options_.FontFamily.empty() ? "Times" : options_.FontFamily;
  // Clamped to 1 to 72 points, then converted: 10 pt gives 10*254/72 = 35.
  area_.textHeight = pointsToTenths(std::clamp(options_.TextHeight, 1, 72));
  area_.blackAndWhite = options_.BlackAndWhite;
  area_.poster = options_.Poster;
  area_.sheetMarks = options_.PageMarkers;
  area_.printCollapsed = options_.PrintCollapsed;
  area_.expandedBeside = drawable_ && drawable_->showsExpandedTexts();
  // Contents pages have their own roman numbering and don't shift this number.
  firstNumber_ = options_.FirstPage ? options_.FirstPageNo : 1;
  totalPages_ = 0;
  for (auto& item : items) {
    // Each item lays itself out before its pageCount is read; one failing item stops the whole run
    // with its message.
    if (!item->paginate(area_, err)) return false;
    totalPages_ += item->pageCount();
  }
  // e.g. first number 5 and 10 pages give last 14, so a PrintFrom of 4 or 15 fails. PrintTo is not
  // bounded here.
  int last = firstNumber_ + totalPages_ - 1;
  if (options_.PrintFromTo && (options_.PrintFrom < firstNumber_ || options_.PrintFrom > last))
    return *err = say(pt::kFirstOutside), false;
  // One contents line per item; the contents pages are numbered in roman numerals.
  int perPage = std::max(area_.height / (area_.textHeight * 3 / 2) - 2, 1);
  // Contents of chapters only still take a page, with its heading, when there is none.
  int entries = static_cast<int>(contentsEntries(items).size());
  // Rounds up: 47 entries at 46 a page give 2 pages.
  contentsPages_ = options_.TableOfContents ? std::max((entries + perPage - 1) / perPage, 1) : 0;
  return true;
}

bool PrintDriver::run(PrintItems& items, PrintReporter& reporter, std::string* err) {
  // run repeats check itself, so callers need not call check first.
  if (!check(items.size(), err)) return false;
  reporter.status(say(pt::kInitializing));
  reporter.status(say(pt::kCalculating));
  // The date is taken once, so every page of the run shows the same date.
  date_ = today(options_.DateType);
  if (!paginate(items, err)) return false;
  if (options_.PrintToFile) reporter.status(say(pt::kPrintingToFile, {options_.OutputFile}));
  DocumentInfo info;
  // A single item names the document; several items share the fixed title "Trellisor".
  info.title = items.size() == 1 ? items.front()->itemName() : "Trellisor";
  info.paper = paperFor(options_);
  if (!drawable_->beginDocument(info, err)) return false;
  if (!printItems(items, reporter, err)) return false;
  if (!drawable_->endDocument(err)) return false;
  return deliver(err);
}

bool PrintDriver::inRange(int number) const {
  // These are displayed page numbers, so PrintFrom and PrintTo count from firstNumber_, not from
  // 1.
  return !options_.PrintFromTo || (number >= options_.PrintFrom && number <= options_.PrintTo);
}

bool PrintDriver::printItems(PrintItems& items, PrintReporter& reporter, std::string* err) {
  // Contents pages come first, labelled with roman numbers apart from the item pages.
  if (contentsPages_ > 0) printContents(items);
  int number = firstNumber_;
  bool first = true;
  for (auto& item : items) {
    PrintItemInfo described;
    described.name = item->itemName();
    described.level = item->treeDepth();
    described.text = item->diagramType() == "Text";
    // Every page is named, including pages outside the printed range.
    for (int i = 0; i < item->pageCount(); ++i) described.pageNames.push_back(item->pageName(i));
    drawable_->describeItem(described);
    if (!drawable_->beginItem(item->itemName(), err)) return false;
    // number advances for skipped pages too, so a page keeps its number whether or not it prints.
    // An item with no page in range still gets beginItem and endItem.
    for (int i = 0; i < item->pageCount(); ++i, ++number) {
      PageLabel label{number, false};
      if (!inRange(number)) continue;
      // Abort is checked only before a page that would print. The open item is ended with its
      // error ignored, so the reported message is the abort.
      if (reporter.abortRequested()) {
        std::string ignored;
        (void)drawable_->endItem(&ignored);
        return *err = say(pt::kAborted), false;
      }
      reporter.progress(progressText(*item, label));
      printPage(item.get(), i, label, first, item->pageCount());
      // firstPage for header and footer is true only for the first page printed in the whole run,
      // not for each item's first page.
      first = false;
    }
    if (!drawable_->endItem(err)) return false;
  }
  return true;
}

std::string PrintDriver::progressText(const PrintServer& item, const PageLabel& page) const {
  return say(pt::kPrintingPage, {item.itemName(), page.text()});
}

// item may be null; then only the run-wide fields are filled, and the file, type and page fields
// stay empty.
HFFields PrintDriver::fieldsFor(const PrintServer* item, int index, const PageLabel& label) const {
  HFFields f;
  f.chapterName = options_.ChapterName;
  f.chapterNumber = options_.ChapterNumber;
  f.date = date_;
  f.page = label;
  f.totalPages = totalPages_;
  // e.g. a header height of 12 pt gives 42, and the title font 63 in a fixed bold face.
  f.font = FontSpec{area_.fontFamily, pointsToTenths(std::clamp(options_.HeaderTextHeight, 1, 72))};
  f.titleFont = FontSpec{"Helvetica-Bold", f.font.size * 3 / 2};
  if (item) {
    PrintInfo info = item->printInfo(index);
    f.file = info.DiagramFile;
    f.directory = f.file.empty() ? "" : directoryOf(f.file);
    f.diagramName = info.DiagramName;
    f.diagramType = item->diagramType();
    f.pageName = info.PageName;
    f.mscPage = f.pageName;
  }
  return f;
}

void PrintDriver::printPage(PrintServer* item, int index, const PageLabel& label, bool firstPage,
                            int pageCount) {
  // Areas open and close one at a time in the order header, content, footer, all between beginPage
  // and endPage.
  PrintDrawable& out = *drawable_;
  out.beginPage(label);
  out.pageFrame(false);
  int height = out.paper().printableHeight();
  HFFields fields = fieldsFor(item, index, label);
  if (hasHeader_) {
    out.beginArea(0, height);
    header_.draw(out, firstPage, fields);
    out.endArea();
  }
  // Content starts footerSpace_ above the bottom, matching the height paginate reserved.
  out.beginArea(0, footerSpace_);
  if (item) item->printPage(out, index, area_);
  out.endArea();
  if (hasFooter_) {
    // footerSpace_ - 20 is the footer's own height, so the 2 mm gap lies between footer and
    // content.
    out.beginArea(0, footerSpace_ - 20);
    footer_.draw(out, firstPage, fields);
    out.endArea();
  }
  // Pages without an item get no marks or page references.
  if (item) drawMarkers(label, index, pageCount);
  out.endPage();
}

void PrintDriver::drawMarkers(const PageLabel& label, int index, int pageCount) {
  PrintDrawable& out = *drawable_;
  int w = out.paper().printableWidth(), h = out.paper().printableHeight();
  if (options_.PageMarkers) {
    // Cut marks in the corners of the printable area.
    out.setPen(Pen{1, kBlack, 0});
    // Each corner gets two strokes of length 50 pointing inward: dx and dy are +1 at the 0 edges
    // and -1 at w or h.
    for (int x : {0, w})
      for (int y : {0, h}) {
        int dx = x == 0 ? 1 : -1, dy = y == 0 ? 1 : -1;
        out.line(x, y, x + dx * 50, y);
        out.line(x, y, x, y + dy * 50);
      }
  }
  FontSpec before = out.font();
  // The previous font is restored afterwards, so later drawing keeps its font.
  out.setFont(FontSpec{area_.fontFamily, 25});
  // References stay within one item: the last page has no forward one and the first no backward
  // one. Page 7 points to 8 at the right edge.
  if (options_.ForwardReferences && index + 1 < pageCount)
    out.pageReference(PageLabel{label.number + 1, label.roman}.text(), ReferenceDirection::kRight,
                      w - 80, h / 2);
  if (options_.BackwardReferences && index > 0)
    out.pageReference(PageLabel{label.number - 1, label.roman}.text(), ReferenceDirection::kLeft,
                      80, h / 2);
  out.setFont(before);
}

std::vector<std::pair<const PrintServer*, int>> PrintDriver::contentsEntries(
    const PrintItems& items) const {
  std::vector<std::pair<const PrintServer*, int>> entries;
  int number = firstNumber_;
  for (const auto& item : items) {
    // number counts the pages of every item, so a listed item still shows its real page number
    // when OnlyChaptersInTOC leaves others out.
    if (!options_.OnlyChaptersInTOC || item->isChapter()) entries.emplace_back(item.get(), number);
    number += item->pageCount();
  }
  return entries;
}

void PrintDriver::printContents(const PrintItems& items) {
  PrintDrawable& out = *drawable_;
  // Uses the same pitch and perPage as paginate; changing one without the other makes
  // contentsPages_ too many or too few for the entries.
  int pitch = area_.textHeight * 3 / 2;
  int perPage = std::max(area_.height / pitch - 2, 1);
  std::vector<std::pair<const PrintServer*, int>> entries = contentsEntries(items);
  std::size_t next = 0;
  for (int page = 1; page <= contentsPages_; ++page) {
    out.beginPage(PageLabel{page, true});
    out.pageFrame(false);
    // Contents pages keep the header space free, although no header is drawn on them.
    int top = out.paper().printableHeight() - headerSpace_;
    int width = out.paper().printableWidth();
    out.setFont(FontSpec{area_.fontFamily, area_.textHeight * 3 / 2});
    // The heading fills the first two pitches below top, and entries start at the third.
    out.text(0, top - pitch, say(pt::kContents), PrintRect{0, top - 2 * pitch, width, 2 * pitch});
    out.setFont(FontSpec{area_.fontFamily, area_.textHeight});
    int y = top - 3 * pitch;
    for (int line = 0; line < perPage && next < entries.size(); ++line, ++next) {
      const auto& [item, number] = entries[next];
      // Indent is 50 per tree level, and the name box stops 200 short of the edge to leave room
      // for the page number.
      int indent = item->treeLevel() * 50;
      std::string name = item->itemName();
      out.text(indent, y, name,
               PrintRect{indent, y - pitch / 2, width - indent - 200, pitch * 3 / 2});
      if (options_.ToCShowPages) {
        std::string n = std::to_string(number);
        // Right-aligned: the number starts at the width minus its measured width.
        int nx = width - out.textWidth(n);
        out.text(nx, y, n, PrintRect{nx - 10, y - pitch / 2, width - nx + 20, pitch * 3 / 2});
      }
      y -= pitch;
    }
    out.endPage();
  }
}

bool PrintDriver::deliver(std::string* err) {
  // Formats that write their own files have nothing left to deliver.
  if (drawable_->writesOwnFiles()) return true;
  std::string reason;
  if (options_.PrintToFile) {
    if (!writeFileAtomically(options_.OutputFile, drawable_->output(), &reason))
      return *err = say(pt::kWriteFailed, {options_.OutputFile, reason}), false;
    return true;
  }
  // The printer command gets the output as a temporary file named after it.
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/krvprintXXXXXX";
  // mkstemp replaces XXXXXX in place and creates the file, which is why it needs the writable
  // buffer.
  int fd = ::mkstemp(path.data());
  if (fd < 0) return *err = say(pt::kWriteFailed, {path, std::strerror(errno)}), false;
  const std::string& data = drawable_->output();
  std::size_t done = 0;
  // Loops over partial writes and retries EINTR. Any other failure closes and removes the
  // temporary file.
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = std::strerror(errno);
      ::close(fd);
      ::unlink(path.c_str());
      return *err = say(pt::kWriteFailed, {path, reason}), false;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // The path is shell-quoted because TMPDIR may contain spaces or shell characters.
  std::string command = options_.Execute + " " + shellQuote(path);
  bool ok = runShell(command, &reason);
  // With RemoveTempFiles on, the file is removed whether or not the command succeeded; otherwise
  // it stays.
  if (options_.RemoveTempFiles) ::unlink(path.c_str());
  if (!ok) return *err = say(pt::kCommandFailed, {command, reason}), false;
  return true;
}

}  // namespace krv
