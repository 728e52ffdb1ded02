/*
 * Writes Encapsulated PostScript into the out_ buffer. EPSDrawable makes one picture from the
 * first page it is given and drops any later page. EPSDirDrawable reuses that picture writer once
 * per page: describeItem must come before beginItem, because beginItem opens the first file at
 * once and its name and title depend on the announced page count. Each later beginPage of the item
 * closes the current file, writes it to disk, and starts the next one.
 */
#include "print/EPSDrawable.h"

#include <cstdlib>
#include <ctime>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"
#include "app/Version.h"

namespace krv {

bool EPSDrawable::beginDocument(const DocumentInfo& info, std::string*) {
  out_.clear();
  fonts_.clear();
  pagesWritten_ = 0;
  pageBegun_ = false;
  discard_ = false;
  paper_ = info.paper;
  // The picture is what the page would print; its size in the page's orientation.
  int w = paper_.printableWidth(), h = std::abs(paper_.printableHeight());
  paper_.width = paper_.landscape ? h : w;
  paper_.height = paper_.landscape ? w : h;
  // The margins are already left out of the printable size, so the page itself has none.
  paper_.top = paper_.bottom = paper_.left = paper_.right = 0;
  paper_.format = kPaperUser;
  writeLine("%!PS-Adobe-3.0 EPSF-3.0");
  writeLine("%%BoundingBox: 0 0 " + std::to_string(toPoints(paper_.landscape ? h : w)) + " " +
            std::to_string(toPoints(paper_.landscape ? w : h)));
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[64];
  std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", &local);
  writeLine("%%Creator: (Quorvanix MIP " + versionText() + ")");
  writeLine(std::string("%%CreationDate: (") + date + ")");
  writeLine("%%Title: " + info.title);
  writeLine("%%DocumentData: Clean7Bit");
  writeLine("%%EndComments");
  writePrologue(true);
  writeSetup(paper_, true);
  // The single page of the picture is opened here, not in beginPage, so a document with no pages
  // still forms a complete picture.
  writeLine(std::string(paper_.landscape ? "1" : "0") + " BeginPage");
  return true;
}

void EPSDrawable::beginPage(const PageLabel& label) {
  if (pageBegun_) {
    // Any second page turns on discard_ and draws nothing.
    discard_ = true;
    return;
  }
  pageBegun_ = true;
  label_ = label;
  pagesWritten_ = 1;
}

void EPSDrawable::endPage() {}

bool EPSDrawable::endDocument(std::string*) {
  // A later page may have set discard_, so it is cleared before the closing lines are written.
  discard_ = false;
  writeLine("EndPage");
  writeLine("%%Trailer");
  writeFontResources();
  writeLine("%%EOF");
  return true;
}

bool EPSDirDrawable::beginDocument(const DocumentInfo& info, std::string*) {
  info_ = info;
  paper_ = info.paper;
  return true;
}

bool EPSDirDrawable::endDocument(std::string* err) { return !itemOpen_ || endItem(err); }

std::string EPSDirDrawable::fileNameFor(std::string_view item) {
  std::string name;
  // For example "a/b" becomes "a_b.eps", and "." becomes "_..eps".
  for (char c : item) name += (c == '/' || c == '\0') ? '_' : c;
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name + ".eps";
}

std::string EPSDirDrawable::fileNameFor(std::string_view item, int ordinal, int pages) {
  std::string name = fileNameFor(item);
  if (pages <= 1) return name;
  // This strips ".eps" (four characters), so with item "net", ordinal 2 and 3 pages the result is
  // "net-2.eps".
  name.resize(name.size() - 4);
  return name + "-" + std::to_string(ordinal) + ".eps";
}

void EPSDirDrawable::describeItem(const PrintItemInfo& info) {
  describedPages_ = static_cast<int>(info.pageNames.size());
}

bool EPSDirDrawable::beginItem(std::string_view name, std::string* err) {
  // A previous item left open is ended first, and its write error stops this item from starting.
  if (itemOpen_ && !endItem(err)) return false;
  itemName_ = std::string(name);
  itemOpen_ = true;
  ordinal_ = 0;
  pendingError_.clear();
  // The first file is begun at once: an item that prints no page still leaves its picture.
  return openFile(err);
}

bool EPSDirDrawable::openFile(std::string* err) {
  ++ordinal_;
  DocumentInfo item = info_;
  item.title = itemName_;
  if (describedPages_ > 1) item.title += " " + std::to_string(ordinal_);
  itemFile_ = directory_ + "/" + fileNameFor(itemName_, ordinal_, describedPages_);
  fileOpen_ = true;
  pageDrawn_ = false;
  // The base beginDocument clears out_, so each file starts an empty picture.
  return EPSDrawable::beginDocument(item, err);
}

bool EPSDirDrawable::closeFile(std::string* err) {
  if (!fileOpen_) return true;
  fileOpen_ = false;
  if (!EPSDrawable::endDocument(err)) return false;
  std::string reason;
  // The whole picture reaches disk only after the base endDocument has added the trailer.
  if (!writeFileAtomically(itemFile_, out_, &reason)) {
    *err =
        formatMessage(7140, "Could not write to temporary file\n%1", {itemFile_}) + "\n" + reason;
    return false;
  }
  return true;
}

void EPSDirDrawable::beginPage(const PageLabel& label) {
  if (!itemOpen_) {
    // Pages outside an item (a table of contents) belong to no file.
    discard_ = true;
    return;
  }
  if (pageDrawn_) {
    // The next page of the item: a file of its own. A failure is told when the item ends.
    std::string err;
    // beginPage returns nothing, so only the first failure is kept for endItem to report. Drawing
    // still goes on into whatever file is open.
    if (!closeFile(&err) || !openFile(&err)) {
      if (pendingError_.empty()) pendingError_ = err;
    }
  }
  pageDrawn_ = true;
  EPSDrawable::beginPage(label);
}

bool EPSDirDrawable::endItem(std::string* err) {
  if (!itemOpen_) return true;
  itemOpen_ = false;
  // The count is cleared so that the next item's names depend only on its own describeItem.
  describedPages_ = 0;
  bool ok = closeFile(err);
  // A close that fails reports its own error. Otherwise an earlier failure between pages still
  // makes the item fail.
  if (ok && !pendingError_.empty()) {
    *err = pendingError_;
    ok = false;
  }
  pendingError_.clear();
  return ok;
}

}  // namespace krv
