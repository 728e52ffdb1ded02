#include "project/TreeLayout.h"

#include <algorithm>

#include "model/NodeKinds.h"
#include "project/TreeIcons.h"

namespace krv {

MeasuredRow measureRow(const KRVNode& node, const ViewOptions& view, const TextMetrics& text) {
  MeasuredRow row;
  row.content = rowContentFor(node, view);
  row.labelWidth = text.width(row.content.label);
  row.statusWidth = text.width(row.content.status);
  row.fileWidth = text.width(row.content.fileName);
  return row;
}

const MeasuredRow* MeasuredRowCache::operator()(const KRVNode& node) {
  auto it = rows_.find(&node);
  if (it == rows_.end()) it = rows_.emplace(&node, measureRow(node, view_, text_)).first;
  return &it->second;
}

void TreeLayout::clear() {
  rows_.clear();
  linkRows_.clear();
  sectionStarts_.clear();
  separators_.clear();
  widest_ = 0;
  fileWidest_ = 0;
  fileColumn_ = 0;
  contentWidth_ = 0;
  contentHeight_ = 0;
}

// Forest order: a row that is not shown has no shown row in its subtree.
void TreeLayout::layout(std::span<const TreeSection> sections, const ViewOptions& view,
                        const TreeMetrics& metrics, const TextMetrics& text, const RowOf& rowOf) {
  clear();
  metrics_ = metrics;
  text_ = &text;
  dashed_ = view.ShowDashed;
  rowHeight_ = metrics.rowHeight(text.ascent() + text.descent());
  baselineOffset_ = (rowHeight_ + text.ascent() - text.descent()) / 2;
  for (const TreeSection& section : sections) {
    if (!section.root) continue;
    startSection(section, rowOf);
    placeSubtree(*section.root, true, metrics.indentation(section.indentation),
                 section.representation == 2, rowOf, view);
  }
  finish(view);
}

void TreeLayout::startSection(const TreeSection& section, const RowOf& rowOf) {
  if (!rows_.empty() && section.root->rowShown() && rowOf(*section.root))
    sectionStarts_.push_back(static_cast<int>(rows_.size()));
}

void TreeLayout::placeSubtree(KRVNode& node, bool withNode, int indentation, bool lines,
                              const RowOf& rowOf, const ViewOptions& view) {
  node.KWTreeNode::walk([&](KWTreeNode& tn) {
    auto& n = static_cast<KRVNode&>(tn);
    if (&n == &node && !withNode) return true;
    const MeasuredRow* row = n.rowShown() ? rowOf(n) : nullptr;
    if (!row) return false;
    int depth = n.depth();
    placeRow(n, *row, depth, indentation, lines, nullptr, view);
    placeLinkRows(n, depth + 1, indentation, lines, view);
    return true;
  });
}

void TreeLayout::finish(const ViewOptions& view) {
  const TreeMetrics& metrics = metrics_;
  keptWidest_ = std::max(keptWidest_, widest_);
  fileColumn_ = keptWidest_ + metrics.scaled(40);
  contentWidth_ = fileColumn_ + fileWidest_ + metrics.margin;
  contentHeight_ = static_cast<long>(rows_.size()) * rowHeight_ + 2 * metrics.margin;
  separators_.clear();
  if (view.ShowSeparators)
    for (int start : sectionStarts_)
      separators_.push_back({start, metrics.margin + start * rowHeight_, dashed_});
  text_ = nullptr;  // the caller's; only the layout itself measures
}

bool TreeLayout::refresh(const ViewOptions& view, const TextMetrics& text, const RowOf& rowOf) {
  for (const PlacedRow& p : rows_)
    if (!p.owner && !rowOf(*p.node)) return false;
  widest_ = 0;
  fileWidest_ = 0;
  size_t link = 0;
  for (PlacedRow& p : rows_) {
    if (p.owner) {
      // Link rows are measured with every layout, as they are placed.
      *linkRows_[link++] = measureRow(*p.node, view, text);
    } else {
      p.measured = rowOf(*p.node);
    }
    p.statusX = p.labelX + p.measured->labelWidth;
    widest_ = std::max(widest_, p.statusX + p.measured->statusWidth);
    fileWidest_ = std::max(fileWidest_, p.measured->fileWidth);
  }
  finish(view);
  return true;
}

void TreeLayout::extend(std::span<const TreeSection> sections, const ViewOptions& view,
                        const TreeMetrics& metrics, const TextMetrics& text, const RowOf& rowOf) {
  // The last row must be a tree row of a node still shown, with the row it was placed with.
  const PlacedRow* last = rows_.empty() ? nullptr : &rows_.back();
  if (!last || last->owner || !last->node->rowShown() || rowOf(*last->node) != last->measured ||
      rowHeight_ != metrics.rowHeight(text.ascent() + text.descent())) {
    layout(sections, view, metrics, text, rowOf);
    return;
  }
  KRVNode* node = last->node;
  const KRVNode* root = node;
  while (root->parentNode()) root = root->parentNode();
  size_t at = 0;
  while (at < sections.size() && sections[at].root != root) ++at;
  if (at == sections.size()) {
    layout(sections, view, metrics, text, rowOf);
    return;
  }
  metrics_ = metrics;
  text_ = &text;
  const int indentation = last->indentation;
  const bool lines = last->drawsLines;
  const MeasuredRow* measured = last->measured;
  rows_.pop_back();
  // The last row again, then its children, then the later siblings of it and of each of its
  // ancestors (in tree order, whatever was added after it), then the later sections.
  placeRow(*node, *measured, node->depth(), indentation, lines, nullptr, view);
  placeLinkRows(*node, node->depth() + 1, indentation, lines, view);
  placeSubtree(*node, false, indentation, lines, rowOf, view);
  for (KRVNode* n = node; n->parentNode(); n = n->parentNode()) {
    KRVNode* parent = n->parentNode();
    for (size_t i = n->indexInParent() + 1; i < parent->childCount(); ++i)
      placeSubtree(*parent->child(i), true, indentation, lines, rowOf, view);
  }
  for (size_t s = at + 1; s < sections.size(); ++s) {
    if (!sections[s].root) continue;
    startSection(sections[s], rowOf);
    placeSubtree(*sections[s].root, true, metrics.indentation(sections[s].indentation),
                 sections[s].representation == 2, rowOf, view);
  }
  finish(view);
}

// The box, the icon and the texts follow one another from the row's indentation; the file
// name column begins after the widest row.
void TreeLayout::placeRow(KRVNode& node, const MeasuredRow& row, int depth, int indentation,
                          bool lines, const KRVNode* owner, const ViewOptions& view) {
  const TreeMetrics& m = metrics_;
  int y = m.margin + static_cast<int>(rows_.size()) * rowHeight_;
  // Filled in place: a large tree places thousands of rows per layout.
  PlacedRow& p = rows_.emplace_back();
  p.node = &node;
  p.measured = &row;
  p.owner = owner;
  p.depth = depth;
  p.indentation = indentation;
  p.drawsLines = lines;
  p.hasBox = !owner && opensRows(node, view);
  p.y = y;
  p.boxX = m.margin + depth * indentation;
  p.boxY = y + (rowHeight_ - m.boxSize) / 2;
  p.iconX = p.boxX + m.boxSize + m.gap;
  p.iconY = y + (rowHeight_ - m.iconSize) / 2;
  p.labelX = p.iconX + m.iconSize + m.gap;
  p.statusX = p.labelX + row.labelWidth;
  p.baseline = y + baselineOffset_;
  widest_ = std::max(widest_, p.statusX + row.statusWidth);
  fileWidest_ = std::max(fileWidest_, row.fileWidth);
}

// A document's dependency links are not tree children; their rows follow the document's row
// while it is open. They are measured with every layout, so no row outlives its link.
void TreeLayout::placeLinkRows(const KRVNode& node, int depth, int indentation, bool lines,
                               const ViewOptions& view) {
  if (!node.expanded()) return;
  const OFileNode* file = asFileNode(&node);
  if (!file) return;
  for (const auto& link : file->links()) {
    if (!linkRowShown(*link, view)) continue;
    linkRows_.push_back(std::make_unique<MeasuredRow>(measureRow(*link, view, *text_)));
    placeRow(*link, *linkRows_.back(), depth, indentation, lines, &node, view);
  }
}

namespace {

bool hasLaterShownSibling(const KRVNode& n) {
  const KRVNode* p = n.parentNode();
  if (!p) return false;
  for (size_t i = n.indexInParent() + 1; i < p->childCount(); ++i)
    if (p->child(i)->rowShown()) return true;
  return false;
}

}  // namespace

// Rows follow a link row under its document: a later link row, or a shown child.
bool TreeLayout::moreUnderOwner(int i) const {
  const PlacedRow& p = rows_[static_cast<size_t>(i)];
  size_t next = static_cast<size_t>(i) + 1;
  if (next < rows_.size() && rows_[next].owner == p.owner) return true;
  for (size_t c = 0; c < p.owner->childCount(); ++c)
    if (p.owner->child(c)->rowShown()) return true;
  return false;
}

// A link row hangs from its document, above the document's children.
void TreeLayout::rowLines(int i, std::vector<LineSegment>* out) const {
  const PlacedRow& p = rows_[static_cast<size_t>(i)];
  if (!p.drawsLines) return;
  const TreeMetrics& m = metrics_;
  int y = p.y;
  int mid = y + rowHeight_ / 2;
  int ind = p.indentation;
  const KRVNode* n = p.node;
  for (int level = p.depth; level > 0 && n; --level) {
    bool own = level == p.depth;
    int lx = m.margin + (level - 1) * ind + m.boxSize / 2;
    bool later = own && p.owner ? moreUnderOwner(i) : hasLaterShownSibling(*n);
    if (own) {
      out->push_back({lx, y, lx, later ? y + rowHeight_ : mid, dashed_});
      out->push_back({lx, mid, m.margin + level * ind - 1, mid, dashed_});
    } else if (later) {
      out->push_back({lx, y, lx, y + rowHeight_, dashed_});
    }
    n = own && p.owner ? p.owner : n->parentNode();
  }
}

RowBox TreeLayout::box(const PlacedRow& row) const {
  RowBox b;
  b.x = row.boxX;
  b.y = row.boxY;
  b.size = metrics_.boxSize;
  int inset = std::max(2, b.size / 4);
  b.strokes = b.size > 2 * inset;
  int middle = b.size / 2;
  b.minus = {b.x + inset, b.y + middle, b.x + b.size - 1 - inset, b.y + middle};
  b.plus = !row.node->expanded();
  b.upright = {b.x + middle, b.y + inset, b.x + middle, b.y + b.size - 1 - inset};
  return b;
}

TreeLayout::Rect TreeLayout::readOnlyMarker(const PlacedRow& row) const {
  int size = metrics_.iconSize;
  auto [width, height] = readOnlyMarkerSize(size);
  return {row.iconX + size - width + metrics_.scaled(2), row.iconY + size - height + 1, width,
          height};
}

int TreeLayout::rowAt(long y) const {
  if (y < metrics_.margin || rowHeight_ <= 0) return -1;
  long i = (y - metrics_.margin) / rowHeight_;
  return i < static_cast<long>(rows_.size()) ? static_cast<int>(i) : -1;
}

// The box takes the row's whole height, so that a click just above or below it still opens.
RowHit TreeLayout::hitAt(int x, long y) const {
  RowHit hit;
  hit.row = rowAt(y);
  if (hit.row < 0) return hit;
  const PlacedRow& p = rows_[static_cast<size_t>(hit.row)];
  const TreeMetrics& m = metrics_;
  auto within = [x](int left, int width) { return x >= left && x < left + width; };
  if (p.hasBox && within(p.boxX, m.boxSize))
    hit.part = RowPart::kBox;
  else if (within(p.iconX, m.iconSize))
    hit.part = RowPart::kIcon;
  else if (within(p.labelX, p.measured->labelWidth + p.measured->statusWidth))
    hit.part = RowPart::kLabel;
  else
    hit.part = RowPart::kRow;
  return hit;
}

int TreeLayout::indexOf(const KRVNode* node) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].node == node) return static_cast<int>(i);
  return -1;
}

}  // namespace krv
