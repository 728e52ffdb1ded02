/*
 * Turns a system into printable items and prints Trellisor's own views: an indented tree of the
 * nodes, text documents broken into pages, and chapter title pages. itemsFor visits the selection
 * in tree order. Collector numbers the area chapters as it goes, and itemFor picks the server for
 * each node. Each server's paginate must run before pageCount and printPage, because it fills the
 * rows or lines and sets the per-page count that printPage slices by. Vertical positions run from
 * the top of the area downward, starting at area.height - pitch.
 */
#include "print/TrellisorPrintDriver.h"

#include <algorithm>

#include "app/AtomicFile.h"
#include "app/OutputStreams.h"
#include "app/Preferences.h"
#include "links/TextAnchors.h"
#include "model/DocumentTypes.h"
#include "model/NodeKinds.h"
#include "model/NodeOperations.h"
#include "model/SystemPaths.h"
#include "print/DiagramPrintServer.h"

namespace krv {

namespace {

// The row pitch is a quarter more than the text height; for example, a textHeight of 40 gives 50.
int rowPitch(const PrintArea& area) { return area.textHeight * 5 / 4; }

// A row: the name, the document type and the file as the system file names it, relative to
// the system's directory.
std::string rowText(const KRVNode& node, const std::string& base) {
  std::string text = node.name();
  if (const auto* file = dynamic_cast<const OFileNode*>(&node)) {
    std::string type(typeDisplayName(node.typeCode() % 100));
    // An empty type name or "Unknown" adds nothing to the row.
    if (!type.empty() && type != "Unknown") text += "  (" + type + ")";
    std::string path = fileNameForDisplay(node, false);
    // With an empty base, the display path prints unchanged; otherwise it prints relative to the
    // system's directory.
    if (!file->fileName().empty()) text += "  " + (base.empty() ? path : makeRelative(path, base));
  }
  return text;
}

void addRows(const KRVNode& node, int depth, const std::string& base,
             std::vector<TreePrintServer::Row>* rows) {
  // Returning before the recursion leaves out link and "more" nodes together with everything below
  // them.
  if (node.kind() == NodeKind::kLink || node.kind() == NodeKind::kMore) return;
  rows->push_back({depth, rowText(node, base)});
  for (std::size_t i = 0; i < node.childCount(); ++i)
    addRows(*node.child(i), depth + 1, base, rows);
}

}  // namespace

TreePrintServer::TreePrintServer(const KRVSystem& system, std::string title,
                                 const int (&indentations)[3])
    : title_(std::move(title)) {
  std::copy(std::begin(indentations), std::end(indentations), indent_);
  // The base is the part of the system file name before the last '/'. A name with no '/' gives an
  // empty base, and rows then show paths as they are.
  std::string base = system.systemFileName();
  std::size_t slash = base.rfind('/');
  base = slash == std::string::npos ? std::string() : base.substr(0, slash);
  for (const auto& root : system.roots()) addRows(*root, 0, base, &rows_);
}

// Depths 1 to 3 use the three indentations, and deeper levels keep adding the step between the
// second and third, at least 1. With {5,10,15}, depth 2 gives 100 and depth 5 gives (15 + 2*5)*10
// = 250. Depth 0 and below give 0.
int TreePrintServer::indentation(int depth) const {
  if (depth <= 0) return 0;
  if (depth <= 3) return indent_[depth - 1] * 10;
  int step = std::max(indent_[2] - indent_[1], 1);
  return (indent_[2] + (depth - 3) * step) * 10;
}

bool TreePrintServer::paginate(const PrintArea& area, std::string*) {
  // Two rows of each page are kept free. With a height of 1000 and a pitch of 50 that leaves 18
  // rows; 40 rows then take 3 pages, and an empty tree still has one page.
  perPage_ = std::max(area.height / rowPitch(area) - 2, 1);
  pages_ = std::max((static_cast<int>(rows_.size()) + perPage_ - 1) / perPage_, 1);
  return true;
}

void TreePrintServer::printPage(PrintDrawable& out, int index, const PrintArea& area) {
  int pitch = rowPitch(area);
  out.setPen(Pen{1, kBlack, 0});
  out.setFont(FontSpec{"Courier", area.textHeight});
  std::size_t begin = static_cast<std::size_t>(index) * static_cast<std::size_t>(perPage_);
  std::size_t end = std::min(rows_.size(), begin + static_cast<std::size_t>(perPage_));
  int y = area.height - pitch;
  for (std::size_t i = begin; i < end; ++i) {
    const Row& row = rows_[i];
    int x = indentation(row.depth);
    // A short stroke from the parent's column leads to each row below a root.
    if (row.depth > 0) {
      // The stroke runs across from 10 past the parent's column to 10 before this row's text. It
      // then runs up from that corner toward the row above.
      int parentX = indentation(row.depth - 1);
      int mid = y + area.textHeight / 3;
      out.line(parentX + 10, mid, x - 10, mid);
      out.line(parentX + 10, mid, parentX + 10, y + pitch - area.textHeight / 4);
    }
    out.text(x, y, row.text, PrintRect{x, y - pitch / 3, area.width - x, pitch});
    y -= pitch;
  }
}

// A page's line count is what is left after the earlier pages, capped at perPage_. With 130 lines
// and 50 per page, page 1 counts 50, page 2 counts 30, and an index out of range counts 0.
PrintInfo TextPrintServer::printInfo(int index) const {
  PrintInfo info = PrintServer::printInfo(index);
  int lines = static_cast<int>(lines_.size());
  info.TextLines =
      index < 0 || index >= pages_ ? 0 : std::clamp(lines - index * perPage_, 0, perPage_);
  return info;
}

bool TextPrintServer::paginate(const PrintArea& area, std::string*) {
  lines_.clear();
  std::string text, reason;
  // On a failed read, the two message lines are the start of lines_. The text stays empty, so
  // nothing follows them.
  if (!readWholeFile(path_, &text, &reason, kMaxBytes)) {
    lines_.push_back("Cannot open " + path_);
    lines_.push_back(reason);
  }
  // A reader wants the words, not the link anchors around some of them.
  std::string plain;
  std::vector<TextAnchor> anchors;
  // The plain text without anchors replaces the original text. The anchors and the scan's messages
  // are thrown away.
  scanTextEndpoints(text, nullOutputStream(), &plain, &anchors);
  text = std::move(plain);
  // A character is taken as 0.6 of the text height. With a textHeight of 40 and a width of 1920,
  // that gives 80 columns; there are never fewer than 8.
  int charWidth = std::max(area.textHeight * 6 / 10, 1);
  std::size_t columns = static_cast<std::size_t>(std::max(area.width / charWidth, 8));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view raw(text.data() + start, (nl == std::string::npos ? text.size() : nl) - start);
    std::string line;
    for (char c : raw) {
      // Tabs pad to the next multiple of 8 in the expanded line, and carriage returns are dropped.
      if (c == '\t')
        line.append(8 - line.size() % 8, ' ');
      else if (c != '\r')
        line += c;
    }
    // Long lines continue on the next line rather than running off the paper, broken between
    // words where the line has a space late enough to leave it well filled.
    do {
      // rfind looks at positions up to and including columns, so the piece can end with its space.
      // With 80 columns, a last space at 70 cuts after it. A last space at 30, which is below
      // 80/2, cuts hard at 80.
      std::size_t cut = columns;
      if (line.size() > columns) {
        std::size_t space = line.rfind(' ', columns);
        if (space != std::string::npos && space >= columns / 2) cut = space + 1;
      }
      // The do/while pushes one empty line for an empty source line, so blank lines survive.
      lines_.push_back(line.substr(0, cut));
      line = line.size() > cut ? line.substr(cut) : std::string();
    } while (!line.empty());
    // A file ending in '\n' adds no empty line after its last line, because the loop stops when
    // start reaches the size.
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // Text pages keep no rows free, unlike the tree.
  perPage_ = std::max(area.height / rowPitch(area), 1);
  pages_ = std::max((static_cast<int>(lines_.size()) + perPage_ - 1) / perPage_, 1);
  return true;
}

void TextPrintServer::printPage(PrintDrawable& out, int index, const PrintArea& area) {
  int pitch = rowPitch(area);
  out.setFont(FontSpec{"Courier", area.textHeight});
  std::size_t begin = static_cast<std::size_t>(index) * static_cast<std::size_t>(perPage_);
  std::size_t end = std::min(lines_.size(), begin + static_cast<std::size_t>(perPage_));
  // A drawable that takes the page's lines whole returns true, and nothing is drawn here. An index
  // past the last page gives begin > end, and the check keeps subspan from running out of range.
  if (begin <= end &&
      out.textLines(std::span<const std::string>(lines_).subspan(begin, end - begin)))
    return;
  int y = area.height - pitch;
  for (std::size_t i = begin; i < end; ++i, y -= pitch)
    if (!lines_[i].empty())
      out.text(0, y, lines_[i], PrintRect{0, y - pitch / 3, area.width, pitch});
}

// The title is set at two thirds of the height in a font three times the text height. A thick rule
// runs under it across the full width.
void ChapterPrintServer::printPage(PrintDrawable& out, int, const PrintArea& area) {
  int size = area.textHeight * 3;
  out.setFont(FontSpec{"Helvetica-Bold", size});
  int y = area.height * 2 / 3;
  out.text(0, y, itemName(), PrintRect{0, y - size, area.width, size * 3});
  out.setPen(Pen{4, kBlack, 0});
  out.line(0, y - size / 2, area.width, y - size / 2);
}

std::unique_ptr<PrintServer> TrellisorPrintDriver::itemFor(const KRVNode& node,
                                                           const PrintOptions& options,
                                                           const std::string& chapterNumber) {
  // An area prints a chapter page only when PrintChapter is set. The level is always 0.
  if (node.kind() == NodeKind::kArea)
    return options.PrintChapter
               ? std::make_unique<ChapterPrintServer>(chapterNumber, node.name(), 0)
               : nullptr;
  const auto* file = dynamic_cast<const OFileNode*>(&node);
  // A file node with no file name prints nothing.
  if (!file || file->fileName().empty()) return nullptr;
  std::string path = fileNameForDisplay(node, true);
  int type = node.typeCode() % 100;
  switch (node.kind()) {
    case NodeKind::kOText:
      return std::make_unique<TextPrintServer>(node.name(), path);
    case NodeKind::kDiagram:
    case NodeKind::kMSC:
    case NodeKind::kHMSC:
    case NodeKind::kObject:
    case NodeKind::kState:
    case NodeKind::kDeploy:
      return std::make_unique<DiagramPrintServer>(node.name(), path, type,
                                                  std::string(typeDisplayName(type)));
    default:
      return nullptr;
  }
}

namespace {

struct Collector {
  const PrintOptions& options;
  PrintItems* items;
  std::vector<int> chapter;  // the running chapter numbers by level

  void visit(const KRVNode& node, bool recurse, int depth = 0) {
    std::string number;
    // The level counts the area ancestors. Resizing drops the counters of deeper levels, so
    // numbering restarts below each new chapter. Areas A, A/B, A/C and D number 1, 1.1, 1.2 and 2.
    if (node.kind() == NodeKind::kArea) {
      int level = 0;
      for (const KWTreeNode* p = node.parent(); p; p = p->parent())
        if (static_cast<const KRVNode*>(p)->kind() == NodeKind::kArea) ++level;
      chapter.resize(static_cast<std::size_t>(level) + 1, 0);
      ++chapter[static_cast<std::size_t>(level)];
      for (std::size_t i = 0; i < chapter.size(); ++i)
        number += (i ? "." : "") + std::to_string(chapter[i]);
    }
    // The depth counts from the node the visit started at, which is not always a root.
    if (auto item = TrellisorPrintDriver::itemFor(node, options, number)) {
      item->setTreeDepth(depth);
      items->push_back(std::move(item));
    }
    if (!recurse) return;
    for (std::size_t i = 0; i < node.childCount(); ++i) visit(*node.child(i), true, depth + 1);
  }
};

}  // namespace

PrintItems TrellisorPrintDriver::itemsFor(const KRVSystem& system,
                                          const SystemPrintSelection& selection,
                                          const PrintOptions& options) {
  PrintItems items;
  if (selection.tree) {
    // Each of the default indentations of 5, 10 and 15 is replaced by its preference when one can
    // be read.
    int indent[3] = {5, 10, 15};
    for (int i = 0; i < 3; ++i) {
      std::string err;
      int v = 0;
      if (getPreferenceInt("Print*TextIndentation" + std::to_string(i + 1), &v, &err))
        indent[i] = v;
    }
    // The tree's title is the system file's last path part, or "System" when there is no file
    // name.
    std::string title = system.systemFileName().empty() ? "System" : system.systemFileName();
    std::size_t slash = title.rfind('/');
    if (slash != std::string::npos) title = title.substr(slash + 1);
    items.push_back(std::make_unique<TreePrintServer>(system, title, indent));
  }
  Collector collect{options, &items, {}};
  // A selected node is visited alone unless recursive is set. Without a selection, every root is
  // visited with its whole subtree.
  if (selection.selected) {
    collect.visit(*selection.selected, selection.recursive);
  } else {
    for (const auto& root : system.roots()) collect.visit(*root, true);
  }
  return items;
}

const KRVNode* findSelectedNode(const KRVSystem& system, std::string_view text) {
  const KRVNode* found = nullptr;
  std::string wanted(text);
  // Returning false stops the walk, so the first node in walk order wins. It matches either by its
  // own name or by the names from its root joined with "/".
  system.walk([&](KRVNode& node) {
    if (found) return false;
    std::string path = node.name();
    for (const KWTreeNode* p = node.parent(); p; p = p->parent())
      path = static_cast<const KRVNode*>(p)->name() + "/" + path;
    if (node.name() == wanted || path == wanted) found = &node;
    return !found;
  });
  return found;
}

}  // namespace krv
