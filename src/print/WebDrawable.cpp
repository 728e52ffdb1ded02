/*
 * Exports the pages of a print as HTML files in a directory. While printing, it records items and
 * pages, sends drawing calls to a WebImageDrawable, and writes each drawn page as a PNG when the
 * page ends. Text pages keep their lines instead. endDocument then writes one page file per page,
 * linked to its neighbours, its item's pages and the items above and below, followed by the
 * contents file. Calls are expected in the order beginDocument, then for each item an optional
 * describeItem, beginItem, its pages and endItem, and finally endDocument.
 */
#include "print/WebDrawable.h"

#include <chrono>

#include "app/StringCatalog.h"
#include "print/ExportTexts.h"
#include "print/WebPages.h"
#include "project/ErrorLog.h"

namespace krv {

namespace et = exporttexts;

WebDrawable::WebDrawable(std::string directory, Reporter report)
    : directory_(std::move(directory)), report_(std::move(report)) {}

WebDrawable::~WebDrawable() = default;

// Without a reporter, messages go to the error log, one per line.
void WebDrawable::report(const std::string& message) {
  if (report_)
    report_(message);
  else
    ErrorLog::instance().print(message + "\n", kLogError);
}

// All page and item state is reset so the drawable can export again. The image drawable, once
// made, is kept for later documents.
bool WebDrawable::beginDocument(const DocumentInfo& info, std::string* err) {
  paper_ = info.paper;
  items_.clear();
  pages_.clear();
  written_.clear();
  // The contents file's name is taken first, so no page file gets it.
  used_ = {"index"};
  encoding_ = 0;
  // If the image drawable cannot be made, beginDocument fails with make's message.
  if (!image_) image_ = WebImageDrawable::make(err);
  return image_ && image_->beginDocument(info, err);
}

void WebDrawable::describeItem(const PrintItemInfo& info) {
  // When describeItem has run, the next beginItem adds no second entry for the same item.
  items_.push_back(Item{info.name, info.level, info.pageNames, {}});
  described_ = true;
}

bool WebDrawable::beginItem(std::string_view name, std::string*) {
  if (!described_) items_.push_back(Item{std::string(name), 0, {}, {}});
  described_ = false;
  inItem_ = true;
  return true;
}

bool WebDrawable::endItem(std::string*) {
  inItem_ = false;
  return true;
}

void WebDrawable::beginPage(const PageLabel& label) {
  // Pages outside the items (a printed table of contents) are left out: the export's own
  // contents file stands for them.
  inPage_ = inItem_ && !items_.empty();
  pageIsText_ = false;
  if (!inPage_) return;
  Item& item = items_.back();
  Page p;
  p.item = items_.size() - 1;
  p.number = static_cast<int>(item.pages.size()) + 1;
  std::size_t index = item.pages.size();
  // Page names from describeItem are matched to pages by position. Pages past their count have no
  // name.
  if (index < item.pageNames.size()) p.pageName = item.pageNames[index];
  p.stem = uniqueStem(exportFileStem(item.name), used_);
  item.pages.push_back(pages_.size());
  pages_.push_back(std::move(p));
  if (image_) image_->beginPage(label);
}

void WebDrawable::endPage() {
  if (!inPage_) return;
  inPage_ = false;
  Page& p = pages_.back();
  // A text page writes no PNG, and neither does a page when no image drawable exists.
  if (p.isText || !image_) return;
  std::string path = directory_ + "/" + p.stem + ".png", err;
  auto start = std::chrono::steady_clock::now();
  bool ok = image_->writePng(path, &err);
  // Only the time spent in writePng adds to the encoding total.
  encoding_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A failed image is reported, and the export goes on.
  if (ok)
    written_.push_back(path);
  else
    report(err);
}

bool WebDrawable::textLines(std::span<const std::string> lines) {
  // It returns true even outside a page, so the caller does not draw those lines itself. Marking
  // the page as text makes drawing() false for the rest of the page.
  if (!inPage_) return true;
  Page& p = pages_.back();
  p.isText = pageIsText_ = true;
  p.text.insert(p.text.end(), lines.begin(), lines.end());
  return true;
}

void WebDrawable::expandedText(std::string_view text) {
  if (inPage_) pages_.back().expanded.emplace_back(text);
}

// A label reads like "Spec, page 2", with the page number only for items that have more than one
// page.
std::string WebDrawable::pageLabel(const Page& p) const {
  const Item& item = items_[p.item];
  std::string label = item.name.empty() ? "no name" : item.name;
  if (item.pages.size() > 1) label += ", page " + std::to_string(p.number);
  return label;
}

bool WebDrawable::endDocument(std::string*) {
  auto fileOf = [&](std::size_t page) { return pages_[page].stem + ".html"; };
  // An item's own file is its first page's file.
  auto firstFile = [&](std::size_t item) -> std::string {
    return items_[item].pages.empty() ? std::string() : fileOf(items_[item].pages.front());
  };
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    const Page& p = pages_[i];
    const Item& item = items_[p.item];
    PageLinks links;
    links.top = kContentsFile;
    // The item above is the nearest earlier one less deep; the items below follow it, one
    // level deeper, until one at its own depth or above.
    for (std::size_t k = p.item; k-- > 0;)
      if (items_[k].level < item.level) {
        // An earlier, shallower item without pages gives no up link but still ends the search.
        if (!items_[k].pages.empty()) links.up = {firstFile(k), items_[k].name};
        break;
      }
    for (std::size_t k = p.item + 1; k < items_.size() && items_[k].level > item.level; ++k)
      if (items_[k].level == item.level + 1 && !items_[k].pages.empty())
        links.down.emplace_back(firstFile(k), items_[k].name);
    // Previous and next run over all pages in order, across item boundaries.
    if (i > 0) links.previous = {fileOf(i - 1), pageLabel(pages_[i - 1])};
    if (i + 1 < pages_.size()) links.next = {fileOf(i + 1), pageLabel(pages_[i + 1])};
    if (item.pages.size() > 1)
      for (std::size_t q : item.pages)
        links.pages.emplace_back(fileOf(q), std::to_string(pages_[q].number));

    std::unique_ptr<HTMLPage> page;
    // A text page shows its lines. Any other page shows its PNG, with alt text from the page name
    // or the item name.
    if (p.isText) {
      page = std::make_unique<WebDocument>(p.text);
    } else {
      auto web =
          std::make_unique<WebPage>(p.stem + ".png", p.pageName.empty() ? item.name : p.pageName);
      for (const std::string& t : p.expanded) web->addExpandedText(t);
      page = std::move(web);
    }
    std::string title = item.name;
    // The page name joins the title only when it differs from the item name.
    if (!p.pageName.empty() && p.pageName != item.name)
      title += title.empty() ? p.pageName : " " + p.pageName;
    page->setTitle(title);
    page->addMeta("generator", "Trellisor");
    page->addMeta("page", std::to_string(p.number));
    std::string path = directory_ + "/" + fileOf(i), err;
    if (PageElement(*page, links).write(path, &err))
      written_.push_back(path);
    else
      report(err);
  }
  // Items without pages are left out of the contents.
  std::vector<TOCElement::Entry> entries;
  for (std::size_t k = 0; k < items_.size(); ++k)
    if (!items_[k].pages.empty())
      entries.push_back({firstFile(k), items_[k].name, items_[k].level});
  std::string path = directory_ + "/" + kContentsFile, err;
  TOCElement contents(formatMessage(et::kTableOfContents.number, et::kTableOfContents.text, {}),
                      std::move(entries));
  if (contents.write(path, &err))
    written_.push_back(path);
  else
    report(err);
  // Failed files have already been reported, so the document still ends with success.
  return true;
}

// drawing() drops drawing calls outside a page and on text pages. setPen and setFont still reach
// the image drawable, so its state is current when drawing resumes.
void WebDrawable::pageFrame(bool frame) {
  if (drawing()) image_->pageFrame(frame);
}
void WebDrawable::beginArea(int x, int y) {
  if (drawing()) image_->beginArea(x, y);
}
void WebDrawable::endArea() {
  if (drawing()) image_->endArea();
}
void WebDrawable::line(int x1, int y1, int x2, int y2) {
  if (drawing()) image_->line(x1, y1, x2, y2);
}
void WebDrawable::arc(int cx, int cy, int rx, int ry, int a1, int a2, FillMode mode, Rgb brush) {
  if (drawing()) image_->arc(cx, cy, rx, ry, a1, a2, mode, brush);
}
void WebDrawable::rectangle(const PrintRect& r, FillMode mode, Rgb brush) {
  if (drawing()) image_->rectangle(r, mode, brush);
}
void WebDrawable::polygon(std::span<const PrintPoint> points, FillMode mode, Rgb brush) {
  if (drawing()) image_->polygon(points, mode, brush);
}
void WebDrawable::text(int x, int y, std::string_view text, const PrintRect& box) {
  if (drawing()) image_->text(x, y, text, box);
}
void WebDrawable::setPen(const Pen& pen) {
  if (image_) image_->setPen(pen);
}
void WebDrawable::setFont(const FontSpec& font) {
  font_ = font;
  if (image_) image_->setFont(font);
}
void WebDrawable::shadedBox(const PrintRect& r, Shade shade) {
  if (drawing()) image_->shadedBox(r, shade);
}
void WebDrawable::clipTo(const PrintRect& r) {
  if (drawing()) image_->clipTo(r);
}
void WebDrawable::pageReference(std::string_view text, ReferenceDirection d, int x, int y) {
  if (drawing()) image_->pageReference(text, d, x, y);
}
// EPS that is not drawn counts as included.
bool WebDrawable::includeEPS(const std::string& path, int x, int y, std::string* err) {
  return !drawing() || image_->includeEPS(path, x, y, err);
}

}  // namespace krv
