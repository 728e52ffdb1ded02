// Where the tree display puts its rows, boxes, icons, texts and lines, computed without any
// toolkit: the window paints this layout, and a printer draws the same one. Texts are measured
// through TextMetrics, so each draws with its own font. Coordinates are the tree's own pixels
// (0,0 at the top left of the whole tree); a painter subtracts its scroll position.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/KRVSystem.h"
#include "options/ViewOptions.h"
#include "project/TreeMetrics.h"
#include "project/TreeRows.h"

namespace krv {

// The font the rows are drawn with.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  virtual int width(std::string_view text) const = 0;
  virtual int ascent() const = 0;
  virtual int descent() const = 0;
};

// A row's content with the widths of its texts in the display's font.
struct MeasuredRow {
  RowContent content;
  int labelWidth = 0;
  int statusWidth = 0;
  int fileWidth = 0;
};
MeasuredRow measureRow(const KRVNode& node, const ViewOptions& view, const TextMetrics& text);

// Rows measured on first use and kept, for a layout that has no display's rows to ask (a
// printer). The view and the font must outlive the cache.
class MeasuredRowCache {
 public:
  MeasuredRowCache(const ViewOptions& view, const TextMetrics& text) : view_(view), text_(text) {}
  const MeasuredRow* operator()(const KRVNode& node);

 private:
  const ViewOptions& view_;
  const TextMetrics& text_;
  std::unordered_map<const KRVNode*, MeasuredRow> rows_;
};

// A display section: a root, its representation (0 List, 2 Tree) and its indentation per level
// at scale 100.
struct TreeSection {
  KRVNode* root = nullptr;
  int representation = 0;
  int indentation = 20;
};

// One shown row, at y (its top) and rowHeight() tall.
struct PlacedRow {
  KRVNode* node = nullptr;
  const MeasuredRow* measured = nullptr;
  const KRVNode* owner = nullptr;  // a link row's document; null for a tree row
  int depth = 0;
  int indentation = 0;  // of the section, at the layout's scale
  bool drawsLines = false;
  bool hasBox = false;  // the open/close box
  int y = 0;
  int boxX = 0, boxY = 0;
  int iconX = 0, iconY = 0;
  int labelX = 0;
  int statusX = 0;
  int baseline = 0;
};

// A straight line of the drawing; dashed ones lay their dashes from their start (x1 of a
// horizontal line, y1 of a vertical one), so that pieces drawn row by row join into one pattern.
struct LineSegment {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool dashed = false;
  // Where the dashes are laid from: y1 on an upright line, x1 on any other.
  int dashStart() const { return y1 != y2 ? y1 : x1; }
  bool operator==(const LineSegment&) const = default;
};

// The open/close box of a row: a square outline with a minus, and a plus's upright stroke
// while the node is closed. Strokes are absent when the box is too small for them.
struct RowBox {
  int x = 0, y = 0, size = 0;
  bool strokes = false;
  LineSegment minus;
  bool plus = false;
  LineSegment upright;
};

// Which part of a row a point is on.
enum class RowPart { kNone, kBox, kIcon, kLabel, kRow };
struct RowHit {
  int row = -1;
  RowPart part = RowPart::kNone;
};

class TreeLayout {
 public:
  // The row of a node that has one (the window's cached rows); null for a node without a row,
  // which then is not shown and neither are its descendants.
  using RowOf = std::function<const MeasuredRow*(const KRVNode&)>;

  // Places the shown rows of the sections in order; a document's link rows follow its row
  // while it is open, measured anew with every layout.
  void layout(std::span<const TreeSection> sections, const ViewOptions& view,
              const TreeMetrics& metrics, const TextMetrics& text, const RowOf& rowOf);
  // The same result as layout when the forest has only grown at its end since the last layout
  // (a file being read), with the same view, metrics and rows: the last row is placed again
  // (it may have got its first child) and the rows after it are added, so that reading a large
  // system does not place every row again with every slice. Anything else needs layout.
  void extend(std::span<const TreeSection> sections, const ViewOptions& view,
              const TreeMetrics& metrics, const TextMetrics& text, const RowOf& rowOf);
  // The same result as layout when only what rows show changed since the last layout (a
  // document's check found its file missing), with the same rows shown in the same order:
  // each row takes its node's row again and the columns follow. False, with nothing done,
  // when a row has none any more (then layout is needed).
  bool refresh(const ViewOptions& view, const TextMetrics& text, const RowOf& rowOf);
  void clear();
  // The file-name column does not move left when the widest row goes (a node collapsed): it
  // stays after the widest row placed since the last call of this, which a display makes when
  // a system is opened or its rows are built anew (scale, labels, representation).
  void forgetWidest() { keptWidest_ = 0; }
  // The widest row it keeps to, to bring back when the rows it was kept for come back.
  int keptWidest() const { return keptWidest_; }
  void keepWidest(int widest) { keptWidest_ = widest; }

  const std::vector<PlacedRow>& rows() const { return rows_; }
  const TreeMetrics& metrics() const { return metrics_; }
  int rowHeight() const { return rowHeight_; }
  int fileColumn() const { return fileColumn_; }
  int contentWidth() const { return contentWidth_; }
  long contentHeight() const { return contentHeight_; }
  // The rows that begin a section after the first one shown.
  const std::vector<int>& sectionStarts() const { return sectionStarts_; }
  // The separators' lines (across the whole width, at y) when "ShowSeparators" is on.
  struct Separator {
    int row = 0;
    int y = 0;
    bool dashed = false;
  };
  const std::vector<Separator>& separators() const { return separators_; }

  // The connecting lines drawn on row i (none in List representation): from the parent's
  // column to the row, and down past the rows of later siblings of the node and its ancestors.
  // Asks the tree as it is now, so the lines follow a node opened since the layout.
  void rowLines(int i, std::vector<LineSegment>* out) const;
  RowBox box(const PlacedRow& row) const;
  // Where the read-only marker sits on the row's icon.
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Rect readOnlyMarker(const PlacedRow& row) const;

  // The row at tree line y, -1 above or below all rows.
  int rowAt(long y) const;
  RowHit hitAt(int x, long y) const;
  int indexOf(const KRVNode* node) const;

 private:
  void placeRow(KRVNode& node, const MeasuredRow& row, int depth, int indentation, bool lines,
                const KRVNode* owner, const ViewOptions& view);
  void placeLinkRows(const KRVNode& node, int depth, int indentation, bool lines,
                     const ViewOptions& view);
  bool moreUnderOwner(int i) const;
  // Places the shown rows of the subtree of node (node's own row when withNode).
  void placeSubtree(KRVNode& node, bool withNode, int indentation, bool lines, const RowOf& rowOf,
                    const ViewOptions& view);
  void startSection(const TreeSection& section, const RowOf& rowOf);
  void finish(const ViewOptions& view);

  const TextMetrics* text_ = nullptr;
  TreeMetrics metrics_;
  std::vector<PlacedRow> rows_;
  std::vector<std::unique_ptr<MeasuredRow>> linkRows_;
  std::vector<int> sectionStarts_;
  std::vector<Separator> separators_;
  int rowHeight_ = 20;
  int baselineOffset_ = 0;  // from a row's top to its texts' baseline
  int fileColumn_ = 0;
  int widest_ = 0;
  int fileWidest_ = 0;
  int keptWidest_ = 0;  // the widest row since forgetWidest
  int contentWidth_ = 0;
  long contentHeight_ = 0;
  bool dashed_ = false;
};

}  // namespace krv
