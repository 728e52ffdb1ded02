// The framework's tree nodes: an owning ordered tree, and its display-aware form that keeps the
// rows of a tree display in step with what is visible.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace krv {

class KWDisplayTreeNode;

// What a tree node calls on the display that draws it. Row changes of one operation come
// between beginUpdate and endUpdate so that the display lays out once.
class KWTreeDisplay {
 public:
  virtual ~KWTreeDisplay() = default;
  virtual void createRow(KWDisplayTreeNode& node) = 0;
  virtual void destroyRow(KWDisplayTreeNode& node) = 0;
  virtual void showRow(KWDisplayTreeNode& node) = 0;
  virtual void hideRow(KWDisplayTreeNode& node) = 0;
  virtual void reserved() {}
  virtual void relayoutFrom(KWDisplayTreeNode& node) = 0;
  virtual void clearRows() = 0;
  virtual void beginUpdate() = 0;
  virtual void endUpdate() = 0;
};

class KWTreeNode {
 public:
  enum Position : int { kFirstChild = 0, kLastChild = 1, kBefore = 2, kAfter = 3 };

  KWTreeNode() = default;
  KWTreeNode(const KWTreeNode&) = delete;
  KWTreeNode& operator=(const KWTreeNode&) = delete;
  // Tears the subtree down without recursion, so a deep tree cannot exhaust the stack.
  virtual ~KWTreeNode();

  // Inserts node relative to this one. On success node is taken; on failure (a sibling position
  // on a root, an unknown position, no node) it is left with the caller and false returned.
  virtual bool insert(std::unique_ptr<KWTreeNode>& node, int position);
  // Unlinks this node from its parent and hands back ownership; null for a root.
  virtual std::unique_ptr<KWTreeNode> detach();

  KWTreeNode* parent() const { return parent_; }
  const std::vector<std::unique_ptr<KWTreeNode>>& children() const { return children_; }
  int depth() const;
  size_t indexInParent() const;

  // Preorder walk of this subtree (parents before children, list order), without recursion.
  // The visitor returns false to skip the node's children.
  void walk(const std::function<bool(KWTreeNode&)>& visit);
  // The same walk with the visitor inlined: for walks over every node of a large system, where
  // a call through std::function per node shows.
  template <typename Visit>
  void walkInline(Visit&& visit);

 protected:
  // Called after node was linked in under this node's parent or this node.
  virtual void afterInsert(KWTreeNode&) {}

 private:
  KWTreeNode* parent_ = nullptr;
  std::vector<std::unique_ptr<KWTreeNode>> children_;
};

class KWDisplayTreeNode : public KWTreeNode {
 public:
  std::unique_ptr<KWTreeNode> detach() override;

  // Attaches this subtree to display (null detaches) and brings its rows up to date.
  void attachDisplay(KWTreeDisplay* display);
  KWTreeDisplay* display() const { return display_; }

  // Visible when shown and, below a root, not hidden by an ancestor and the parent expanded.
  bool isVisible() const;
  bool shown() const { return shown_; }
  bool expanded() const { return expanded_; }
  void setShown(bool shown);
  void setExpanded(bool expanded);
  // Hidden by what the view options leave out (page rows, instances ...). Kept apart from
  // shown, which the system file stores; takes effect at the next updateVisibility.
  bool viewHidden() const { return viewHidden_; }
  void setViewHidden(bool hidden) { viewHidden_ = hidden; }
  bool rowShown() const { return rowShown_; }
  bool rowExists() const { return rowExists_; }
  bool hiddenByAncestor() const { return hiddenByAncestor_; }
  void* graphic() const { return graphic_; }
  void setGraphic(void* graphic) { graphic_ = graphic; }

  // Recomputes visibility over this subtree and shows, creates or hides rows to match.
  void updateVisibility();

 protected:
  void afterInsert(KWTreeNode& inserted) override;
  // Sets the stored state without touching a display (used while a tree is being built).
  void setStateQuietly(bool shown, bool expanded) {
    shown_ = shown;
    expanded_ = expanded;
  }

 private:
  void updateSubtree();
  void destroyRows();

  KWTreeDisplay* display_ = nullptr;
  void* graphic_ = nullptr;
  bool rowShown_ = false;
  bool rowExists_ = false;
  bool hiddenByAncestor_ = false;
  bool shown_ = true;
  bool expanded_ = false;
  bool viewHidden_ = false;
};

template <typename Visit>
void KWTreeNode::walkInline(Visit&& visit) {
  if (!visit(*this)) return;
  struct Frame {
    const std::vector<std::unique_ptr<KWTreeNode>>* list;
    size_t next;
  };
  std::vector<Frame> stack;
  stack.push_back({&children_, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.list->size()) {
      stack.pop_back();
      continue;
    }
    KWTreeNode* node = (*top.list)[top.next++].get();
    if (visit(*node) && !node->children_.empty()) stack.push_back({&node->children_, 0});
  }
}

}  // namespace krv
