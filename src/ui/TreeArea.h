// The main window's tree area: one display section (GraphicTreeDisplay) per root of the
// system, all drawn in one scrolled drawing area. Row changes only mark the area; it lays out
// (TreeLayout) and redraws once when the outermost update ends, and paints what the layout
// placed.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/KRVSystem.h"
#include "project/TreeLayout.h"
#include "project/TreeMetrics.h"
#include "project/TreeRows.h"

namespace krv {

class TreeArea;
class IconCache;

// A row object: the node's row content and the widths of its texts. The representation decides
// the kind: GraphicTreeNode draws the connecting lines of a tree, GraphicTreeList a flat list.
class GraphicRow {
 public:
  GraphicRow(KRVNode& node, MeasuredRow measured) : node_(node), measured_(std::move(measured)) {}
  virtual ~GraphicRow() = default;
  virtual bool drawsLines() const = 0;
  KRVNode& node() const { return node_; }
  const RowContent& content() const { return measured_.content; }
  const MeasuredRow& measured() const { return measured_; }
  // Whether the row shows the read-only marker, found out when it is first drawn (it asks the
  // file system) and again once the area forgets what it learnt from the file system.
  bool readOnly = false;
  long readOnlyLearnt = -1;
  // Where the row sits in its section's list, so that removing it does not search.
  size_t slot = 0;

 private:
  KRVNode& node_;
  MeasuredRow measured_;
};

class GraphicTreeNode final : public GraphicRow {
 public:
  using GraphicRow::GraphicRow;
  bool drawsLines() const override { return true; }
};

class GraphicTreeList final : public GraphicRow {
 public:
  using GraphicRow::GraphicRow;
  bool drawsLines() const override { return false; }
};

// The display of one root. Creating a row asks the node for its content (createGraphic) and
// wraps it in a row object of the section's representation.
class GraphicTreeDisplay final : public KWTreeDisplay {
 public:
  explicit GraphicTreeDisplay(TreeArea& area) : area_(area) {}
  ~GraphicTreeDisplay() override;

  void createRow(KWDisplayTreeNode& node) override;
  void destroyRow(KWDisplayTreeNode& node) override;
  void showRow(KWDisplayTreeNode& node) override;
  void hideRow(KWDisplayTreeNode& node) override;
  void relayoutFrom(KWDisplayTreeNode& node) override;
  void clearRows() override;
  void beginUpdate() override;
  void endUpdate() override;

  // 0 List, 2 Tree; the indentation per level at scale 100 follows (10 and 20).
  void setRepresentation(int representation);
  int representation() const { return representation_; }
  int indentation() const { return indentation_; }

 private:
  TreeArea& area_;
  std::vector<std::unique_ptr<GraphicRow>> rows_;  // owned; nodes point at theirs
  int representation_ = 0;
  int indentation_ = 20;
  int spacing_ = 40;
  double ratio_ = 0.5;
};

class TreeArea {
 public:
  TreeArea(Widget parent, KRVSystem& system, const ViewOptions& view);
  ~TreeArea();
  Widget widget() const { return scrolled_; }
  Widget drawingArea() const { return area_; }

  // The display section of a new root (the system's root display factory).
  KWTreeDisplay* sectionFor(KRVNode& root);
  // Takes every root off its section and drops the sections, before the forest is replaced.
  void detachAll();
  // Where the file-name column stands, for rows that leave and come back unchanged (an open
  // that is cancelled); put back with the rows, before the next layout.
  int keptWidest() const { return layout_.keptWidest(); }
  void keepWidest(int widest) { layout_.keepWidest(widest); }
  // The widgets are going: the rows are taken down without drawing.
  void close();
  // Gives every root without a display its section, with the view options' visibility.
  void attachAll();
  // Whether a root added to the system gets its section at once (off while a file is read, so
  // that the rows are built once the whole forest stands).
  void setAttachOnAdd(bool on) { attachOnAdd_ = on; }
  // The view options changed: rows are rebuilt when the representation, a label switch or the
  // scale changed, and visibility is recomputed.
  void viewChanged();

  void beginUpdate() { ++updateDepth_; }
  void endUpdate();
  // New rows: at the tree's end while it grows, where the next layout only adds them.
  void markDirty() {
    dirty_ = true;
    added_ = true;
  }
  // A row shows something else (it was built again), in the same place among the rows.
  void markRowRebuilt() {
    dirty_ = true;
    rebuilt_ = true;
  }
  // Rows changed, went or came anywhere: the next layout places every row.
  void markRowsChanged() {
    dirty_ = true;
    placeAll_ = true;
  }
  // While a file is read into the rows the forest only grows at its end, and a layout adds the
  // rows after the last one placed instead of placing every row with every slice; while its
  // documents are checked, rows built again keep their places and only the columns follow.
  void setOpening(bool growing, bool checking) {
    if (growing_ == growing && checking_ == checking) return;
    growing_ = growing;
    checking_ = checking;
    markRowsChanged();
  }
  std::unique_ptr<GraphicRow> makeRow(KRVNode& node, int representation);

  std::function<void(KRVNode*)> onSelect;
  std::function<void(KRVNode&)> onToggle;
  std::function<void(KRVNode&, XEvent*)> onPopup;
  // Enter or a double click on a row: open it.
  std::function<void(KRVNode&)> onActivate;

  // How often the area laid out and how many rows it built (for the benchmark).
  long layouts() const { return layouts_; }
  long rowsBuilt() const { return rowsBuilt_; }
  size_t visibleRows() const { return layout_.rows().size(); }
  // The drawing at the current scale: the height of a row, and the rows that begin a section
  // after the first one (a separator is drawn above each when "ShowSeparators" is on).
  int rowHeight() const { return layout_.rowHeight(); }
  const std::vector<int>& sectionStarts() const { return layout_.sectionStarts(); }
  // Where the rows, boxes, icons and lines are, in the tree's own pixels.
  const TreeLayout& treeLayout() const { return layout_; }
  void redraw();
  // Scrolls so that node's row is in view.
  void scrollTo(const KRVNode& node);
  // Moves the view over the tree by dx, dy pixels, within the tree.
  void scrollBy(int dx, int dy);
  // The tree line drawn at the area's top.
  int scrollTop() const { return scrollY_; }

 private:
  class FontMetrics;
  static void exposeCallback(Widget, XtPointer self, XtPointer call);
  static void inputCallback(Widget, XtPointer self, XtPointer call);
  static void scrollCallback(Widget bar, XtPointer self, XtPointer call);
  static void resizeCallback(Widget, XtPointer self, XtPointer);
  void updateScrollBars();
  void layout();
  void paint(int top, int bottom);
  void loadFont();
  void paintRow(int index);
  void paintBox(const PlacedRow& row);
  void paintIcon(const PlacedRow& row);
  void paintSeparators(int first, int last);
  void drawSegment(const LineSegment& segment);
  void setLineStyle(bool dashed, int offset);
  bool readOnly(const PlacedRow& row);
  void handleButton(XButtonEvent& ev, XEvent* raw);
  void handlePopup(XButtonEvent& ev, XEvent* raw);
  void handleKey(XKeyEvent& ev);
  // Selects the selectable row nearest to index, looking in the direction of step first.
  void selectNear(int index, int step);
  void popupAtSelection(const XKeyEvent& key);

  KRVSystem& system_;
  const ViewOptions& view_;
  Widget scrolled_ = nullptr;
  Widget area_ = nullptr;
  Widget vbar_ = nullptr;
  Widget hbar_ = nullptr;
  int scrollX_ = 0;  // the tree's pixel drawn at the area's left and top
  int scrollY_ = 0;
  GC gc_ = nullptr;
  XFontStruct* font_ = nullptr;
  std::unique_ptr<FontMetrics> text_;
  std::unique_ptr<IconCache> icons_;
  struct Colors {
    Pixel black, line, separator, selection, status, fileName;
  } colors_{};
  TreeMetrics metrics_;
  std::unordered_map<std::string, FileAccess> fileAccess_;  // until the view or system changes
  long fileAccessEpoch_ = 0;  // counts the times fileAccess_ was forgotten
  std::vector<std::unique_ptr<GraphicTreeDisplay>> sections_;
  TreeLayout layout_;
  std::vector<LineSegment> segments_;  // reused while painting
  int updateDepth_ = 0;
  bool dirty_ = false;
  bool growing_ = false;
  bool checking_ = false;
  bool placeAll_ = true;
  bool added_ = false;
  bool rebuilt_ = false;
  bool attachOnAdd_ = true;
  bool closing_ = false;
  Time lastClick_ = 0;  // the first click of a double click, on lastClickNode_
  const KRVNode* lastClickNode_ = nullptr;
  long layouts_ = 0;
  long rowsBuilt_ = 0;
  bool builtTypeNames_ = false;
  bool builtVirtuality_ = true;
  bool builtFileNames_ = true;
  int builtScale_ = 100;
};

}  // namespace krv
