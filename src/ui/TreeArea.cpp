#include "ui/TreeArea.h"

#include <X11/keysym.h>
#include <Xm/DrawingA.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <climits>

#include "ui/Icons.h"
#include "ui/ScreenColors.h"

namespace krv {
namespace {

// The fonts the display looks among: the fixed-width bitmap fonts that every server with the
// base fonts has, and any scalable ones, which serve the sizes the bitmaps do not reach.
constexpr const char* kFontPatterns[] = {
    "-*-fixed-medium-r-normal--*-*-*-*-c-*-iso8859-1",
    "-*-*-*-r-normal--0-0-0-0-*-0-iso8859-1",
};
constexpr const char* kFallbackFont = "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1";

}  // namespace

// The rows are measured in the area's X font; without any font every text is empty-wide.
class TreeArea::FontMetrics final : public TextMetrics {
 public:
  FontMetrics(const XFontStruct* font, int fontPixels) : font_(font), fontPixels_(fontPixels) {}
  int width(std::string_view text) const override {
    return font_ ? XTextWidth(const_cast<XFontStruct*>(font_), text.data(),
                              static_cast<int>(text.size()))
                 : 0;
  }
  int ascent() const override { return font_ ? font_->ascent : fontPixels_; }
  int descent() const override { return font_ ? font_->descent : 0; }

 private:
  const XFontStruct* font_;
  int fontPixels_;
};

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
  area_.markRowsChanged();
  if (!row || row->slot >= rows_.size() || rows_[row->slot].get() != row) return;
  // The last row takes the slot: closing a large system stays linear.
  size_t slot = row->slot;
  std::swap(rows_[slot], rows_.back());
  rows_[slot]->slot = slot;
  rows_.pop_back();
}

void GraphicTreeDisplay::showRow(KWDisplayTreeNode&) { area_.markRowsChanged(); }
void GraphicTreeDisplay::hideRow(KWDisplayTreeNode&) { area_.markRowsChanged(); }
void GraphicTreeDisplay::relayoutFrom(KWDisplayTreeNode& node) {
  // What the row shows may have changed (an editor's mark, a new name): it is measured anew,
  // and drawn at once unless an update around it draws it at its end.
  area_.beginUpdate();
  auto* row = static_cast<GraphicRow*>(node.graphic());
  if (row && row->slot < rows_.size() && rows_[row->slot].get() == row) {
    size_t slot = row->slot;
    rows_[slot] = area_.makeRow(row->node(), representation_);
    rows_[slot]->slot = slot;
    node.setGraphic(rows_[slot].get());
  }
  area_.markRowRebuilt();
  area_.endUpdate();
}

void GraphicTreeDisplay::clearRows() {
  for (auto& row : rows_) row->node().setGraphic(nullptr);
  rows_.clear();
  area_.markRowsChanged();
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
  // A new section (a root just read) has no rows yet, and the layout need not start over.
  if (!rows_.empty()) area_.markRowsChanged();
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
  Pixel black = BlackPixelOfScreen(XtScreen(area_));
  colors_ = {black,
             screenPixel(area_, 0x808080, black),
             screenPixel(area_, 0xa0a0a0, black),
             screenPixel(area_, 0xb8d0f8, black),
             screenPixel(area_, 0xc00000, black),
             screenPixel(area_, 0x606060, black)};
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
  text_ = std::make_unique<FontMetrics>(font_, metrics_.fontPixels);
}

KWTreeDisplay* TreeArea::sectionFor(KRVNode&) {
  auto section = std::make_unique<GraphicTreeDisplay>(*this);
  section->setRepresentation(view_.TreeRepresentation);
  sections_.push_back(std::move(section));
  return sections_.back().get();
}

void TreeArea::detachAll() {
  beginUpdate();
  layout_.forgetWidest();
  for (const auto& root : system_.roots()) root->attachDisplay(nullptr);
  sections_.clear();
  layout_.clear();
  markRowsChanged();
  endUpdate();
}

void TreeArea::close() {
  closing_ = true;
  detachAll();
}

void TreeArea::attachAll() {
  beginUpdate();
  markRowsChanged();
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
  MeasuredRow measured = measureRow(node, view_, *text_);
  if (representation == 2) return std::make_unique<GraphicTreeNode>(node, std::move(measured));
  return std::make_unique<GraphicTreeList>(node, std::move(measured));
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
  // Rows built anew (a new scale, labels or representation) place the file names afresh; rows
  // opened and closed keep them where they are.
  for (auto& section : sections_)
    if (labelsChanged || section->representation() != view_.TreeRepresentation) {
      section->setRepresentation(view_.TreeRepresentation);
      layout_.forgetWidest();
    }
  applyViewOptions(system_, view_);
  markRowsChanged();  // link rows follow the options without any tree row changing
  endUpdate();
}

void TreeArea::endUpdate() {
  if (updateDepth_ > 0) --updateDepth_;
  if (updateDepth_ > 0 || !dirty_ || closing_) return;
  dirty_ = false;
  layout();
  redraw();
}

void TreeArea::layout() {
  ++layouts_;
  std::vector<TreeSection> sections;
  sections.reserve(system_.roots().size());
  for (const auto& root : system_.roots()) {
    auto* section = static_cast<GraphicTreeDisplay*>(root->display());
    sections.push_back({root.get(), section ? section->representation() : 0,
                        section ? section->indentation() : 20});
  }
  auto rowOf = [](const KRVNode& node) {
    auto* row = static_cast<const GraphicRow*>(node.graphic());
    return row ? &row->measured() : nullptr;
  };
  // Rows added anywhere but at the end of a growing tree, or come and gone, need every row
  // placed; rows built again in their places (the checks of a large open) only their columns.
  bool all = placeAll_ || (added_ && !growing_) || (!added_ && !rebuilt_);
  if (!all && rebuilt_) all = !(growing_ || checking_) || !layout_.refresh(view_, *text_, rowOf);
  if (all)
    layout_.layout(sections, view_, metrics_, *text_, rowOf);
  else if (added_)
    layout_.extend(sections, view_, metrics_, *text_, rowOf);
  placeAll_ = added_ = rebuilt_ = false;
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
  set(vbar_, layout_.contentHeight(), h, &scrollY_, layout_.rowHeight());
  set(hbar_, layout_.contentWidth(), w, &scrollX_, metrics_.scaled(20));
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

// Painted here rather than on the exposure a cleared area would ask for: while a big system
// opens, the status line of the next slice serves pending exposures in the middle of that
// slice's update, when painting must wait, and the rows of the open were never drawn.
void TreeArea::redraw() {
  if (!XtIsRealized(area_)) return;
  XClearArea(XtDisplay(area_), XtWindow(area_), 0, 0, 0, 0, False);
  Dimension h = 0;
  XtVaGetValues(area_, XmNheight, &h, nullptr);
  paint(0, h);
}

void TreeArea::exposeCallback(Widget, XtPointer self, XtPointer call) {
  auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(call);
  if (!cb->event || cb->event->type != Expose) return;
  XExposeEvent& ev = cb->event->xexpose;
  static_cast<TreeArea*>(self)->paint(ev.y, ev.y + ev.height);
}

// top and bottom are window lines; the tree line of window line y is y + scrollY_.
void TreeArea::paint(int top, int bottom) {
  // Rows changed inside an update that has not ended (a status line drawn at once meanwhile
  // serves exposures): the layout still points at the rows before, and the end of the update
  // lays out and draws the whole area.
  if (dirty_ && updateDepth_ > 0) return;
  const std::vector<PlacedRow>& rows = layout_.rows();
  if (rows.empty()) return;
  const int margin = metrics_.margin;
  const int height = layout_.rowHeight();
  int first = std::max(0, (top + scrollY_ - margin) / height);
  int last =
      std::min<int>(static_cast<int>(rows.size()) - 1, (bottom + scrollY_ - margin) / height);
  for (int i = first; i <= last; ++i) paintRow(i);
  paintSeparators(first, last);
  setLineStyle(false, 0);
}

// In the order a row always was drawn: lines, box, icon, selection, then the texts.
void TreeArea::paintRow(int index) {
  Display* d = XtDisplay(area_);
  Window w = XtWindow(area_);
  const PlacedRow& row = layout_.rows()[static_cast<size_t>(index)];
  if (row.drawsLines) {
    XSetForeground(d, gc_, colors_.line);
    segments_.clear();
    layout_.rowLines(index, &segments_);
    for (const LineSegment& segment : segments_) drawSegment(segment);
  }
  setLineStyle(false, 0);
  XSetForeground(d, gc_, colors_.black);
  if (row.hasBox) paintBox(row);
  paintIcon(row);
  const MeasuredRow& m = *row.measured;
  const RowContent& c = m.content;
  int y = row.y - scrollY_;
  int baseline = row.baseline - scrollY_;
  if (row.node == system_.selectedNode()) {
    XSetForeground(d, gc_, colors_.selection);
    int pad = metrics_.scaled(2);
    XFillRectangle(d, w, gc_, row.labelX - scrollX_ - pad, y + 1,
                   static_cast<unsigned>(m.labelWidth + 2 * pad),
                   static_cast<unsigned>(layout_.rowHeight() - 2));
    XSetForeground(d, gc_, colors_.black);
  }
  XDrawString(d, w, gc_, row.labelX - scrollX_, baseline, c.label.data(),
              static_cast<int>(c.label.size()));
  if (!c.status.empty()) {
    XSetForeground(d, gc_, colors_.status);
    XDrawString(d, w, gc_, row.statusX - scrollX_, baseline, c.status.data(),
                static_cast<int>(c.status.size()));
  }
  if (!c.fileName.empty()) {
    XSetForeground(d, gc_, colors_.fileName);
    XDrawString(d, w, gc_, layout_.fileColumn() - scrollX_, baseline, c.fileName.data(),
                static_cast<int>(c.fileName.size()));
  }
  XSetForeground(d, gc_, colors_.black);
}

void TreeArea::paintBox(const PlacedRow& row) {
  Display* d = XtDisplay(area_);
  Window w = XtWindow(area_);
  RowBox box = layout_.box(row);
  auto line = [&](const LineSegment& s) {
    XDrawLine(d, w, gc_, s.x1 - scrollX_, s.y1 - scrollY_, s.x2 - scrollX_, s.y2 - scrollY_);
  };
  XDrawRectangle(d, w, gc_, box.x - scrollX_, box.y - scrollY_, static_cast<unsigned>(box.size - 1),
                 static_cast<unsigned>(box.size - 1));
  if (!box.strokes) return;
  line(box.minus);
  if (box.plus) line(box.upright);
}

// The icon, with the read-only marker on its lower right corner.
void TreeArea::paintIcon(const PlacedRow& row) {
  Display* d = XtDisplay(area_);
  Window w = XtWindow(area_);
  const RowContent& c = row.measured->content;
  auto draw = [&](const IconPicture& pic, int px, int py) {
    if (!pic.pixmap) return;
    XSetClipMask(d, gc_, pic.mask);
    XSetClipOrigin(d, gc_, px, py);
    XCopyArea(d, pic.pixmap, w, gc_, 0, 0, static_cast<unsigned>(pic.width),
              static_cast<unsigned>(pic.height), px, py);
    XSetClipMask(d, gc_, 0);
  };
  draw(icons_->picture(c.iconClass, c.picture, metrics_.iconSize), row.iconX - scrollX_,
       row.iconY - scrollY_);
  if (!readOnly(row)) return;
  TreeLayout::Rect marker = layout_.readOnlyMarker(row);
  draw(icons_->lock(metrics_.iconSize), marker.x - scrollX_, marker.y - scrollY_);
}

// Link rows have no file of their own, so only tree rows ask.
bool TreeArea::readOnly(const PlacedRow& placed) {
  if (!view_.ShowPermissions || placed.owner) return false;
  auto* row = static_cast<GraphicRow*>(placed.node->graphic());
  if (!row) return false;
  if (row->readOnlyLearnt != fileAccessEpoch_) {
    row->readOnly = showsReadOnlyMarker(row->node(), view_, [this](const std::string& path) {
      auto [it, added] = fileAccess_.try_emplace(path, FileAccess::kMissing);
      if (added) it->second = probeFileAccess(path);
      return it->second;
    });
    row->readOnlyLearnt = fileAccessEpoch_;
  }
  return row->readOnly;
}

void TreeArea::drawSegment(const LineSegment& s) {
  LineSegment at{s.x1 - scrollX_, s.y1 - scrollY_, s.x2 - scrollX_, s.y2 - scrollY_, s.dashed};
  setLineStyle(at.dashed, at.dashStart());
  XDrawLine(XtDisplay(area_), XtWindow(area_), gc_, at.x1, at.y1, at.x2, at.y2);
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

// The separators run across the whole view, whatever the tree's width.
void TreeArea::paintSeparators(int first, int last) {
  Display* d = XtDisplay(area_);
  Window w = XtWindow(area_);
  Dimension width = 0;
  XtVaGetValues(area_, XmNwidth, &width, nullptr);
  XSetForeground(d, gc_, colors_.separator);
  for (const TreeLayout::Separator& s : layout_.separators()) {
    if (s.row < first || s.row > last + 1) continue;
    setLineStyle(s.dashed, 0);
    XDrawLine(d, w, gc_, 0, s.y - scrollY_, width, s.y - scrollY_);
  }
}

void TreeArea::inputCallback(Widget, XtPointer self, XtPointer call) {
  auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(call);
  auto* area = static_cast<TreeArea*>(self);
  if (!cb->event) return;
  // The wheel moves the view three rows at a time.
  if (cb->event->type == ButtonPress &&
      (cb->event->xbutton.button == Button4 || cb->event->xbutton.button == Button5)) {
    area->scrollBy(0, (cb->event->xbutton.button == Button4 ? -3 : 3) * area->layout_.rowHeight());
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
  RowHit hit = layout_.hitAt(ev.x + scrollX_, static_cast<long>(ev.y) + scrollY_);
  if (hit.row < 0) return;
  KRVNode& node = *layout_.rows()[static_cast<size_t>(hit.row)].node;
  if (node.kind() == NodeKind::kLink) return;  // a link row only shows the link
  if (ev.button == Button1 && hit.part == RowPart::kBox) {
    // Rows come or go under the node, wherever it is.
    markRowsChanged();
    if (onToggle) onToggle(node);
    return;
  }
  bool twice = ev.button == Button1 && lastClickNode_ == &node &&
               ev.time - lastClick_ <= static_cast<Time>(XtGetMultiClickTime(XtDisplay(area_)));
  lastClickNode_ = ev.button == Button1 && !twice ? &node : nullptr;
  lastClick_ = ev.time;
  if (onSelect) onSelect(&node);
  if (twice && onActivate) onActivate(node);
}

void TreeArea::handlePopup(XButtonEvent& ev, XEvent* raw) {
  int i = layout_.rowAt(static_cast<long>(ev.y) + scrollY_);
  if (i < 0 || !onPopup) return;
  KRVNode& node = *layout_.rows()[static_cast<size_t>(i)].node;
  if (node.kind() != NodeKind::kLink) onPopup(node, raw);
}

// Link rows cannot be selected: the keys pass over them.
void TreeArea::selectNear(int index, int step) {
  const std::vector<PlacedRow>& rows = layout_.rows();
  int count = static_cast<int>(rows.size());
  if (count == 0 || !onSelect) return;
  index = std::clamp(index, 0, count - 1);
  for (int s : {step, -step}) {
    for (int i = index; i >= 0 && i < count; i += s) {
      KRVNode* node = rows[static_cast<size_t>(i)].node;
      if (node->kind() == NodeKind::kLink) continue;
      onSelect(node);
      scrollTo(*node);
      return;
    }
  }
}

void TreeArea::handleKey(XKeyEvent& ev) {
  KeySym sym = XLookupKeysym(&ev, 0);
  int i = layout_.indexOf(system_.selectedNode());
  KRVNode* selected = system_.selectedNode();
  int last = static_cast<int>(layout_.rows().size()) - 1;
  Dimension h = 0;
  XtVaGetValues(area_, XmNheight, &h, nullptr);
  // A page is the rows the area shows, less one, so that one row stays in sight.
  int page = std::max(1, static_cast<int>(h) / std::max(1, layout_.rowHeight()) - 1);
  switch (sym) {
    case XK_Down:
    case XK_KP_Down:
      return selectNear(i < 0 ? 0 : i + 1, 1);
    case XK_Up:
    case XK_KP_Up:
      // Up from the first row stays there.
      if (i == 0) return;
      return selectNear(i < 0 ? 0 : i - 1, -1);
    case XK_Home:
    case XK_KP_Home:
      return selectNear(0, 1);
    case XK_End:
    case XK_KP_End:
      return selectNear(last, -1);
    case XK_Next:
    case XK_KP_Next:
      return selectNear(i < 0 ? page : std::min(i + page, last), 1);
    case XK_Prior:
    case XK_KP_Prior:
      return selectNear(i < 0 ? 0 : std::max(i - page, 0), -1);
    case XK_Return:
    case XK_KP_Enter:
      if (selected && i >= 0 && onActivate) onActivate(*selected);
      return;
    case XK_Menu:
      return popupAtSelection(ev);
    case XK_F10:
      if (ev.state & ShiftMask) return popupAtSelection(ev);
      break;
    default:
      break;
  }
  if (!selected || !opensRows(*selected, view_) || !onToggle) return;
  if ((sym == XK_Left && selected->expanded()) || (sym == XK_Right && !selected->expanded())) {
    markRowsChanged();
    onToggle(*selected);
  }
}

// The keyboard's way to the pop-up menu: it opens over the selected row, as a click there would.
void TreeArea::popupAtSelection(const XKeyEvent& key) {
  KRVNode* selected = system_.selectedNode();
  int i = layout_.indexOf(selected);
  if (!selected || i < 0 || !onPopup) return;
  scrollTo(*selected);
  const PlacedRow& row = layout_.rows()[static_cast<size_t>(i)];
  Position x = 0, y = 0;
  XtTranslateCoords(area_, static_cast<Position>(row.labelX - scrollX_),
                    static_cast<Position>(row.y - scrollY_ + layout_.rowHeight()), &x, &y);
  XEvent event{};
  event.xbutton.type = ButtonPress;
  event.xbutton.display = key.display;
  event.xbutton.window = key.window;
  event.xbutton.root = key.root;
  event.xbutton.time = key.time;
  event.xbutton.x_root = x;
  event.xbutton.y_root = y;
  event.xbutton.button = Button3;
  onPopup(*selected, &event);
}

void TreeArea::scrollTo(const KRVNode& node) {
  int i = layout_.indexOf(&node);
  if (i < 0) return;
  Dimension h = 0;
  XtVaGetValues(area_, XmNheight, &h, nullptr);
  int height = layout_.rowHeight();
  int y = layout_.rows()[static_cast<size_t>(i)].y;
  if (y >= scrollY_ && y + height <= scrollY_ + h) return;
  scrollBy(0, y + height / 2 - h / 2 - scrollY_);
}

}  // namespace krv
