#include "ui/TreeArea.h"

#include <X11/keysym.h>
#include <Xm/DrawingA.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <climits>

#include "ui/Icons.h"

namespace krv {
namespace {

// The fonts the display looks among: the fixed-width bitmap fonts that every server with the
// base fonts has, and any scalable ones, which serve the sizes the bitmaps do not reach.
constexpr const char* kFontPatterns[] = {
    "-*-fixed-medium-r-normal--*-*-*-*-c-*-iso8859-1",
    "-*-*-*-r-normal--0-0-0-0-*-0-iso8859-1",
};
constexpr const char* kFallbackFont = "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1";

Pixel namedColor(Widget w, const char* name, Pixel fallback) {
  XColor color, exact;
  Colormap map = DefaultColormapOfScreen(XtScreen(w));
  if (XAllocNamedColor(XtDisplay(w), map, name, &color, &exact)) return color.pixel;
  return fallback;
}

}  // namespace

// ----- GraphicTreeDisplay -----

GraphicTreeDisplay::~GraphicTreeDisplay() {
  for (auto& row : rows_) row->node().setGraphic(nullptr);
}

void GraphicTreeDisplay::createRow(KWDisplayTreeNode& node) {
  auto& krv = static_cast<KRVNode&>(node);
  rows_.push_back(area_.makeRow(krv, representation_));
  rows_.back()->slot = rows_.size() - 1;
  node.setGraphic(rows_.back().get());
  area_.markDirty();
}

void GraphicTreeDisplay::destroyRow(KWDisplayTreeNode& node) {
  auto* row = static_cast<GraphicRow*>(node.graphic());
  node.setGraphic(nullptr);
  area_.markDirty();
  if (!row || row->slot >= rows_.size() || rows_[row->slot].get() != row) return;
  // The last row takes the slot: closing a large system stays linear.
  size_t slot = row->slot;
  std::swap(rows_[slot], rows_.back());
  rows_[slot]->slot = slot;
  rows_.pop_back();
}

void GraphicTreeDisplay::showRow(KWDisplayTreeNode&) { area_.markDirty(); }
void GraphicTreeDisplay::hideRow(KWDisplayTreeNode&) { area_.markDirty(); }
void GraphicTreeDisplay::relayoutFrom(KWDisplayTreeNode&) { area_.markDirty(); }

void GraphicTreeDisplay::clearRows() {
  for (auto& row : rows_) row->node().setGraphic(nullptr);
  rows_.clear();
  area_.markDirty();
}

void GraphicTreeDisplay::beginUpdate() { area_.beginUpdate(); }
void GraphicTreeDisplay::endUpdate() { area_.endUpdate(); }

void GraphicTreeDisplay::setRepresentation(int representation) {
  representation_ = representation == 2 ? 2 : 0;
  indentation_ = representation_ == 2 ? 20 : 10;
  spacing_ = 80;
  ratio_ = 0.5;
  // Every row is rebuilt in the new representation.
  for (size_t i = 0; i < rows_.size(); ++i) {
    KRVNode& node = rows_[i]->node();
    rows_[i] = area_.makeRow(node, representation_);
    rows_[i]->slot = i;
    node.setGraphic(rows_[i].get());
  }
  area_.markDirty();
}

// ----- TreeArea -----

TreeArea::TreeArea(Widget parent, KRVSystem& system, const ViewOptions& view)
    : system_(system), view_(view) {
  // The area is as large as the view and draws the part of the tree the scroll bars select: an
  // X window cannot be taller than 32767 pixels, and a large or zoomed tree is far taller.
  scrolled_ =
      XtVaCreateManagedWidget("treeScroll", xmScrolledWindowWidgetClass, parent, XmNscrollingPolicy,
                              XmAPPLICATION_DEFINED, XmNvisualPolicy, XmVARIABLE,
                              XmNscrollBarDisplayPolicy, XmSTATIC, XmNshadowThickness, 2, nullptr);
  vbar_ = XtVaCreateManagedWidget("verticalBar", xmScrollBarWidgetClass, scrolled_, XmNorientation,
                                  XmVERTICAL, nullptr);
  hbar_ = XtVaCreateManagedWidget("horizontalBar", xmScrollBarWidgetClass, scrolled_,
                                  XmNorientation, XmHORIZONTAL, nullptr);
  area_ =
      XtVaCreateManagedWidget("tree", xmDrawingAreaWidgetClass, scrolled_, XmNwidth, 400, XmNheight,
                              300, XmNtraversalOn, True, XmNresizePolicy, XmRESIZE_NONE, nullptr);
  XmScrolledWindowSetAreas(scrolled_, hbar_, vbar_, area_);
  for (Widget bar : {vbar_, hbar_}) {
    XtAddCallback(bar, XmNvalueChangedCallback, scrollCallback, this);
    XtAddCallback(bar, XmNdragCallback, scrollCallback, this);
  }
  XtAddCallback(area_, XmNexposeCallback, exposeCallback, this);
  XtAddCallback(area_, XmNinputCallback, inputCallback, this);
  XtAddCallback(area_, XmNresizeCallback, resizeCallback, this);
  Display* d = XtDisplay(area_);
  gc_ = XCreateGC(d, RootWindowOfScreen(XtScreen(area_)), 0, nullptr);
  icons_ = std::make_unique<IconCache>(area_);
  // Allocated once: asking the server for a colour waits for its answer.
  Pixel black = BlackPixelOfScreen(XtScreen(area_));
  colors_ = {black,
             namedColor(area_, "#808080", black),
             namedColor(area_, "#a0a0a0", black),
             namedColor(area_, "#b8d0f8", black),
             namedColor(area_, "#c00000", black),
             namedColor(area_, "#606060", black)};
  builtScale_ = view_.Scale;
  loadFont();
  Pixel white = WhitePixelOfScreen(XtScreen(area_));
  XtVaSetValues(area_, XmNbackground, white, nullptr);
  system_.setRootDisplayFactory(
      [this](KRVNode& root) { return attachOnAdd_ ? sectionFor(root) : nullptr; });
}

TreeArea::~TreeArea() {
  system_.setRootDisplayFactory(nullptr);
  icons_.reset();
  Display* d = XtDisplay(area_);
  if (font_) XFreeFont(d, font_);
  if (gc_) XFreeGC(d, gc_);
}

// The font nearest to the scale's text size; the one the display always had when nothing
// nearer can be loaded.
void TreeArea::loadFont() {
  Display* d = XtDisplay(area_);
  metrics_ = treeMetrics(builtScale_);
  std::vector<std::string> names;
  for (const char* pattern : kFontPatterns) {
    int count = 0;
    char** list = XListFonts(d, pattern, 2000, &count);
    for (int i = 0; list && i < count; ++i) names.emplace_back(list[i]);
    if (list) XFreeFontNames(list);
  }
  XFontStruct* font = nullptr;
  if (auto name = chooseFont(names, metrics_.fontPixels)) font = XLoadQueryFont(d, name->c_str());
  if (!font) font = XLoadQueryFont(d, kFallbackFont);
  if (!font) font = XLoadQueryFont(d, "fixed");
  if (font_) XFreeFont(d, font_);
  font_ = font;
  if (font_) XSetFont(d, gc_, font_->fid);
  rowHeight_ = metrics_.rowHeight(font_ ? font_->ascent + font_->descent : metrics_.fontPixels);
}

KWTreeDisplay* TreeArea::sectionFor(KRVNode&) {
  auto section = std::make_unique<GraphicTreeDisplay>(*this);
  section->setRepresentation(view_.TreeRepresentation);
  sections_.push_back(std::move(section));
  return sections_.back().get();
}

void TreeArea::detachAll() {
  beginUpdate();
  for (const auto& root : system_.roots()) root->attachDisplay(nullptr);
  sections_.clear();
  visible_.clear();
  linkRows_.clear();
  dirty_ = true;
  endUpdate();
}

void TreeArea::close() {
  closing_ = true;
  detachAll();
}

void TreeArea::attachAll() {
  beginUpdate();
  // The rows built now already follow the current label switches.
  builtTypeNames_ = view_.ShowTypeName;
  builtVirtuality_ = view_.ShowVirtuality;
  builtFileNames_ = view_.ShowFileNames;
  fileAccess_.clear();
  ++fileAccessEpoch_;
  if (builtScale_ != view_.Scale) {
    builtScale_ = view_.Scale;
    loadFont();
  }
  system_.walk([this](KRVNode& node) {
    node.setViewHidden(!shownByViewOptions(node, view_));
    return true;
  });
  for (const auto& root : system_.roots())
    if (!root->display()) root->attachDisplay(sectionFor(*root));
  endUpdate();
}

std::unique_ptr<GraphicRow> TreeArea::makeRow(KRVNode& node, int representation) {
  ++rowsBuilt_;
  return buildRow(node, representation);
}

std::unique_ptr<GraphicRow> TreeArea::buildRow(KRVNode& node, int representation) {
  RowContent content = rowContentFor(node, view_);
  std::unique_ptr<GraphicRow> row;
  if (representation == 2)
    row = std::make_unique<GraphicTreeNode>(node, std::move(content));
  else
    row = std::make_unique<GraphicTreeList>(node, std::move(content));
  auto width = [this](const std::string& s) {
    return font_ ? XTextWidth(font_, s.data(), static_cast<int>(s.size())) : 0;
  };
  row->labelWidth = width(row->content().label);
  row->statusWidth = width(row->content().status);
  row->fileWidth = width(row->content().fileName);
  return row;
}

void TreeArea::viewChanged() {
  // A new scale brings a new font, so every text is measured again.
  bool labelsChanged = builtTypeNames_ != view_.ShowTypeName ||
                       builtVirtuality_ != view_.ShowVirtuality ||
                       builtFileNames_ != view_.ShowFileNames || builtScale_ != view_.Scale;
  builtTypeNames_ = view_.ShowTypeName;
  builtVirtuality_ = view_.ShowVirtuality;
  builtFileNames_ = view_.ShowFileNames;
  if (builtScale_ != view_.Scale) {
    builtScale_ = view_.Scale;
    loadFont();
  }
  fileAccess_.clear();
  ++fileAccessEpoch_;
  beginUpdate();
  for (auto& section : sections_)
    if (labelsChanged || section->representation() != view_.TreeRepresentation)
      section->setRepresentation(view_.TreeRepresentation);
  applyViewOptions(system_, view_);
  markDirty();  // link rows follow the options without any tree row changing
  endUpdate();
}

void TreeArea::endUpdate() {
  if (updateDepth_ > 0) --updateDepth_;
  if (updateDepth_ > 0 || !dirty_ || closing_) return;
  dirty_ = false;
  layout();
  redraw();
}

// Places the shown rows in forest order: a hidden row's subtree has no shown row.
void TreeArea::layout() {
  ++layouts_;
  visible_.clear();
  linkRows_.clear();
  sectionStarts_.clear();
  int widest = 0;
  for (const auto& root : system_.roots()) {
    auto* section = static_cast<GraphicTreeDisplay*>(root->display());
    int indentation = metrics_.indentation(section ? section->indentation() : 20);
    if (!visible_.empty() && root->rowShown() && root->graphic())
      sectionStarts_.push_back(static_cast<int>(visible_.size()));
    root->KWTreeNode::walk([&](KWTreeNode& tn) {
      auto& n = static_cast<KRVNode&>(tn);
      if (!n.rowShown() || !n.graphic()) return false;
      int depth = n.depth();
      visible_.push_back({static_cast<GraphicRow*>(n.graphic()), depth, indentation});
      widest = std::max(widest, rowWidth(visible_.back()));
      placeLinkRows(n, depth + 1, indentation, section ? section->representation() : 0, &widest);
      return true;
    });
  }
  fileColumn_ = widest + metrics_.scaled(40);
  int fileWidest = 0;
  for (const Placed& p : visible_) fileWidest = std::max(fileWidest, p.row->fileWidth);
  contentWidth_ = fileColumn_ + fileWidest + metrics_.margin;
  contentHeight_ = static_cast<long>(visible_.size()) * rowHeight_ + 2 * metrics_.margin;
  updateScrollBars();
}

// The bars show which part of the tree the area draws; a part beyond the tree's end after it
// shrank is given up, so that the tree's end stays at the view's end.
void TreeArea::updateScrollBars() {
  Dimension w = 0, h = 0;
  XtVaGetValues(area_, XmNwidth, &w, XmNheight, &h, nullptr);
  // A bar shows only while the tree does not fit; hiding it makes the view larger, so the tree
  // still fits and the bar stays hidden.
  auto set = [](Widget bar, long content, int view, int* offset, int step) {
    int whole = static_cast<int>(std::min<long>(std::max<long>(content, view), INT_MAX / 2));
    int slider = std::max(1, std::min(view, whole));
    *offset = std::clamp(*offset, 0, whole - slider);
    XtVaSetValues(bar, XmNminimum, 0, XmNmaximum, whole, XmNsliderSize, slider, XmNvalue, *offset,
                  XmNincrement, step, XmNpageIncrement, std::max(step, view - step), nullptr);
    bool needed = content > view;
    if (needed != static_cast<bool>(XtIsManaged(bar))) {
      if (needed)
        XtManageChild(bar);
      else
        XtUnmanageChild(bar);
    }
  };
  set(vbar_, contentHeight_, h, &scrollY_, rowHeight_);
  set(hbar_, contentWidth_, w, &scrollX_, metrics_.scaled(20));
}

void TreeArea::scrollCallback(Widget bar, XtPointer self, XtPointer call) {
  auto* area = static_cast<TreeArea*>(self);
  int value = static_cast<XmScrollBarCallbackStruct*>(call)->value;
  area->scrollBy(bar == area->vbar_ ? 0 : value - area->scrollX_,
                 bar == area->vbar_ ? value - area->scrollY_ : 0);
}

void TreeArea::resizeCallback(Widget, XtPointer self, XtPointer) {
  auto* area = static_cast<TreeArea*>(self);
  area->updateScrollBars();
  area->redraw();
}

void TreeArea::scrollBy(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  scrollX_ += dx;
  scrollY_ += dy;
  updateScrollBars();
  redraw();
}

// Where the row's texts end; the file name column begins after the widest.
int TreeArea::rowWidth(const Placed& p) const {
  const TreeMetrics& m = metrics_;
  return m.margin + p.depth * p.indentation + m.boxSize + m.gap + m.iconSize + m.gap +
         p.row->labelWidth + p.row->statusWidth;
}

// A document's dependency links are not tree children; their rows follow the document's row
// while it is open. They are rebuilt with every layout, so no row outlives its link.
void TreeArea::placeLinkRows(KRVNode& node, int depth, int indentation, int representation,
                             int* widest) {
  if (!node.expanded()) return;
  const OFileNode* file = asFileNode(&node);
  if (!file) return;
  for (const auto& link : file->links()) {
    if (!linkRowShown(*link, view_)) continue;
    linkRows_.push_back(buildRow(*link, representation));
    visible_.push_back({linkRows_.back().get(), depth, indentation, &node});
    *widest = std::max(*widest, rowWidth(visible_.back()));
  }
}

void TreeArea::redraw() {
  if (XtIsRealized(area_)) XClearArea(XtDisplay(area_), XtWindow(area_), 0, 0, 0, 0, True);
}

void TreeArea::exposeCallback(Widget, XtPointer self, XtPointer call) {
  auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(call);
  if (!cb->event || cb->event->type != Expose) return;
  XExposeEvent& ev = cb->event->xexpose;
  static_cast<TreeArea*>(self)->paint(ev.y, ev.y + ev.height);
}

// top and bottom are window lines; the tree line of window line y is y + scrollY_.
void TreeArea::paint(int top, int bottom) {
  if (visible_.empty()) return;
  const int margin = metrics_.margin;
  int first = std::max(0, (top + scrollY_ - margin) / rowHeight_);
  int last = std::min<int>(static_cast<int>(visible_.size()) - 1,
                           (bottom + scrollY_ - margin) / rowHeight_);
  for (int i = first; i <= last; ++i) paintRow(visible_[i], margin + i * rowHeight_ - scrollY_);
  if (view_.ShowSeparators) paintSeparators(first, last);
  setLineStyle(false, 0);
}

void TreeArea::paintRow(const Placed& placed, int y) {
  Display* d = XtDisplay(area_);
  Window w = XtWindow(area_);
  const TreeMetrics& m = metrics_;
  const GraphicRow& row = *placed.row;
  KRVNode& node = row.node();
  int x = m.margin + placed.depth * placed.indentation - scrollX_;
  Pixel black = colors_.black;
  if (row.drawsLines()) paintLines(placed, y);
  setLineStyle(false, 0);
  XSetForeground(d, gc_, black);
  if (!placed.owner && opensRows(node, view_)) {
    int box = m.boxSize;
    int by = y + (rowHeight_ - box) / 2;
    int inset = std::max(2, box / 4);
    XDrawRectangle(d, w, gc_, x, by, box - 1, box - 1);
    if (box > 2 * inset) {
      XDrawLine(d, w, gc_, x + inset, by + box / 2, x + box - 1 - inset, by + box / 2);
      if (!node.expanded())
        XDrawLine(d, w, gc_, x + box / 2, by + inset, x + box / 2, by + box - 1 - inset);
    }
  }
  x += m.boxSize + m.gap;
  paintIcon(placed, x, y);
  x += m.iconSize + m.gap;
  int baseline = y + (rowHeight_ + (font_ ? font_->ascent - font_->descent : 8)) / 2;
  const RowContent& c = row.content();
  if (&node == system_.selectedNode()) {
    XSetForeground(d, gc_, colors_.selection);
    int pad = m.scaled(2);
    XFillRectangle(d, w, gc_, x - pad, y + 1, row.labelWidth + 2 * pad, rowHeight_ - 2);
    XSetForeground(d, gc_, black);
  }
  XDrawString(d, w, gc_, x, baseline, c.label.data(), static_cast<int>(c.label.size()));
  if (!c.status.empty()) {
    XSetForeground(d, gc_, colors_.status);
    XDrawString(d, w, gc_, x + row.labelWidth, baseline, c.status.data(),
                static_cast<int>(c.status.size()));
  }
  if (!c.fileName.empty()) {
    XSetForeground(d, gc_, colors_.fileName);
    XDrawString(d, w, gc_, fileColumn_ - scrollX_, baseline, c.fileName.data(),
                static_cast<int>(c.fileName.size()));
  }
  XSetForeground(d, gc_, black);
}

// The icon, with the read-only marker on its lower right corner.
void TreeArea::paintIcon(const Placed& placed, int x, int y) {
  Display* d = XtDisplay(area_);
  Window w = XtWindow(area_);
  const RowContent& c = placed.row->content();
  int size = metrics_.iconSize;
  int iy = y + (rowHeight_ - size) / 2;
  auto draw = [&](const IconPicture& pic, int px, int py) {
    if (!pic.pixmap) return;
    XSetClipMask(d, gc_, pic.mask);
    XSetClipOrigin(d, gc_, px, py);
    XCopyArea(d, pic.pixmap, w, gc_, 0, 0, static_cast<unsigned>(pic.width),
              static_cast<unsigned>(pic.height), px, py);
    XSetClipMask(d, gc_, 0);
  };
  draw(icons_->picture(c.iconClass, c.picture, size), x, iy);
  if (!readOnly(*placed.row)) return;
  IconPicture lock = icons_->lock(size);
  draw(lock, x + size - lock.width + metrics_.scaled(2), iy + size - lock.height + 1);
}

bool TreeArea::readOnly(GraphicRow& row) {
  if (!view_.ShowPermissions) return false;
  if (row.readOnlyLearnt != fileAccessEpoch_) {
    row.readOnly = showsReadOnlyMarker(row.node(), view_, [this](const std::string& path) {
      auto [it, added] = fileAccess_.try_emplace(path, FileAccess::kMissing);
      if (added) it->second = probeFileAccess(path);
      return it->second;
    });
    row.readOnlyLearnt = fileAccessEpoch_;
  }
  return row.readOnly;
}

// Solid, or dashed with the dashes laid from offset, so that the pieces of one line drawn row by
// row join into one pattern.
void TreeArea::setLineStyle(bool dashed, int offset) {
  Display* d = XtDisplay(area_);
  XSetLineAttributes(d, gc_, static_cast<unsigned>(metrics_.lineWidth),
                     dashed ? LineOnOffDash : LineSolid, CapButt, JoinMiter);
  if (!dashed) return;
  int dash = std::clamp(metrics_.dash, 1, 127);
  char pattern[] = {static_cast<char>(dash), static_cast<char>(dash)};
  XSetDashes(d, gc_, offset % (2 * dash), pattern, 2);
}

// A line above the first row of every section but the first, across the whole area.
void TreeArea::paintSeparators(int first, int last) {
  Display* d = XtDisplay(area_);
  Window w = XtWindow(area_);
  Dimension width = 0;
  XtVaGetValues(area_, XmNwidth, &width, nullptr);
  XSetForeground(d, gc_, colors_.separator);
  setLineStyle(view_.ShowDashed, 0);
  for (int start : sectionStarts_) {
    if (start < first || start > last + 1) continue;
    int y = metrics_.margin + start * rowHeight_ - scrollY_;
    XDrawLine(d, w, gc_, 0, y, width, y);
  }
}

// The lines of a tree: from the parent's column to the row, and down past the rows of later
// siblings of the node and of its ancestors. A link row hangs from its document, above the
// document's children.
void TreeArea::paintLines(const Placed& placed, int y) {
  Display* d = XtDisplay(area_);
  Window w = XtWindow(area_);
  XSetForeground(d, gc_, colors_.line);
  auto hasLaterShownSibling = [](const KRVNode& n) {
    const KRVNode* p = n.parentNode();
    if (!p) return false;
    for (size_t i = n.indexInParent() + 1; i < p->childCount(); ++i)
      if (p->child(i)->rowShown()) return true;
    return false;
  };
  // Rows follow a link row under its document: a later link row, or a shown child.
  auto moreUnderOwner = [&](const Placed& p) {
    size_t next = static_cast<size_t>(&p - visible_.data()) + 1;
    if (next < visible_.size() && visible_[next].owner == p.owner) return true;
    for (size_t i = 0; i < p.owner->childCount(); ++i)
      if (p.owner->child(i)->rowShown()) return true;
    return false;
  };
  const TreeMetrics& m = metrics_;
  bool dashed = view_.ShowDashed;
  int mid = y + rowHeight_ / 2;
  int ind = placed.indentation;
  const KRVNode* n = &placed.row->node();
  for (int level = placed.depth; level > 0 && n; --level) {
    bool own = level == placed.depth;
    int lx = m.margin + (level - 1) * ind + m.boxSize / 2 - scrollX_;
    bool later = own && placed.owner ? moreUnderOwner(placed) : hasLaterShownSibling(*n);
    if (own) {
      setLineStyle(dashed, y);
      XDrawLine(d, w, gc_, lx, y, lx, later ? y + rowHeight_ : mid);
      setLineStyle(dashed, lx);
      XDrawLine(d, w, gc_, lx, mid, m.margin + level * ind - 1 - scrollX_, mid);
    } else if (later) {
      setLineStyle(dashed, y);
      XDrawLine(d, w, gc_, lx, y, lx, y + rowHeight_);
    }
    n = own && placed.owner ? placed.owner : n->parentNode();
  }
}

int TreeArea::rowAt(int y) const {
  y += scrollY_;
  if (y < metrics_.margin) return -1;
  int i = (y - metrics_.margin) / rowHeight_;
  return i < static_cast<int>(visible_.size()) ? i : -1;
}

int TreeArea::indexOf(const KRVNode* node) const {
  for (size_t i = 0; i < visible_.size(); ++i)
    if (&visible_[i].row->node() == node) return static_cast<int>(i);
  return -1;
}

void TreeArea::inputCallback(Widget, XtPointer self, XtPointer call) {
  auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(call);
  auto* area = static_cast<TreeArea*>(self);
  if (!cb->event) return;
  // The wheel moves the view three rows at a time.
  if (cb->event->type == ButtonPress &&
      (cb->event->xbutton.button == Button4 || cb->event->xbutton.button == Button5)) {
    area->scrollBy(0, (cb->event->xbutton.button == Button4 ? -3 : 3) * area->rowHeight_);
    return;
  }
  if (cb->event->type == ButtonPress) area->handleButton(cb->event->xbutton, cb->event);
  // The pop-up is posted on release, so that a click leaves it up until the next click.
  if (cb->event->type == ButtonRelease && cb->event->xbutton.button == Button3)
    area->handlePopup(cb->event->xbutton, cb->event);
  if (cb->event->type == KeyPress) area->handleKey(cb->event->xkey);
}

void TreeArea::handleButton(XButtonEvent& ev, XEvent*) {
  XmProcessTraversal(area_, XmTRAVERSE_CURRENT);
  int i = rowAt(ev.y);
  if (i < 0) return;
  const Placed& p = visible_[i];
  KRVNode& node = p.row->node();
  if (node.kind() == NodeKind::kLink) return;  // a link row only shows the link
  int boxX = metrics_.margin + p.depth * p.indentation - scrollX_;
  if (ev.button == Button1 && opensRows(node, view_) && ev.x >= boxX &&
      ev.x < boxX + metrics_.boxSize) {
    if (onToggle) onToggle(node);
    return;
  }
  if (onSelect) onSelect(&node);
}

void TreeArea::handlePopup(XButtonEvent& ev, XEvent* raw) {
  int i = rowAt(ev.y);
  if (i >= 0 && onPopup && visible_[i].row->node().kind() != NodeKind::kLink)
    onPopup(visible_[i].row->node(), raw);
}

void TreeArea::handleKey(XKeyEvent& ev) {
  KeySym sym = XLookupKeysym(&ev, 0);
  int i = indexOf(system_.selectedNode());
  KRVNode* selected = system_.selectedNode();
  if (sym == XK_Down || sym == XK_Up) {
    int step = sym == XK_Down ? 1 : -1;
    int next = i < 0 ? 0 : i + step;
    while (next >= 0 && next < static_cast<int>(visible_.size()) &&
           visible_[next].row->node().kind() == NodeKind::kLink)
      next += step;
    if (next >= 0 && next < static_cast<int>(visible_.size()) && onSelect) {
      onSelect(&visible_[next].row->node());
      scrollTo(visible_[next].row->node());
    }
    return;
  }
  if (!selected || !opensRows(*selected, view_) || !onToggle) return;
  if ((sym == XK_Left && selected->expanded()) || (sym == XK_Right && !selected->expanded()))
    onToggle(*selected);
}

void TreeArea::scrollTo(const KRVNode& node) {
  int i = indexOf(&node);
  if (i < 0) return;
  Dimension h = 0;
  XtVaGetValues(area_, XmNheight, &h, nullptr);
  int y = metrics_.margin + i * rowHeight_;
  if (y >= scrollY_ && y + rowHeight_ <= scrollY_ + h) return;
  scrollBy(0, y + rowHeight_ / 2 - h / 2 - scrollY_);
}

}  // namespace krv
