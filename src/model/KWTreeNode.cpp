/*
 * Implements an owning ordered tree and, on top of it, a node kind that keeps a display's rows in
 * step with visibility. KWTreeNode holds its children as unique_ptrs and keeps a raw pointer back
 * to the parent. Teardown and walk use explicit stacks instead of recursion. KWDisplayTreeNode
 * turns each change to its shown or expanded state into one pass of updateSubtree, bracketed by
 * beginUpdate and endUpdate on the display, which creates, shows or hides rows. insert calls
 * afterInsert on the new parent, which is how a display node hands its display to an inserted
 * subtree.
 */
#include "model/KWTreeNode.h"

#include <algorithm>
#include <cassert>

namespace krv {

KWTreeNode::~KWTreeNode() {
  // Each node is stripped of its children before it is dropped, so every destructor runs on an
  // empty children_ and recursion never goes deeper than one level.
  std::vector<std::unique_ptr<KWTreeNode>> pending = std::move(children_);
  while (!pending.empty()) {
    std::unique_ptr<KWTreeNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->children_) pending.push_back(std::move(child));
    node->children_.clear();
  }
}

int KWTreeNode::depth() const {
  int d = 0;
  // Counts ancestors: a root gives 0 and its child gives 1.
  for (const KWTreeNode* p = parent_; p; p = p->parent_) ++d;
  return d;
}

size_t KWTreeNode::indexInParent() const {
  if (!parent_) return 0;
  // This is a linear scan of the siblings, so insert with kBefore or kAfter and detach both cost
  // the sibling count.
  const auto& siblings = parent_->children_;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return i;
  assert(false && "node missing from its parent's children");
  return 0;
}

bool KWTreeNode::insert(std::unique_ptr<KWTreeNode>& node, int position) {
  if (!node) return false;
  KWTreeNode* owner = this;
  size_t at = 0;
  switch (position) {
    case kFirstChild:
      at = 0;
      break;
    case kLastChild:
      at = children_.size();
      break;
    case kBefore:
    case kAfter:
      if (!parent_) return false;
      owner = parent_;
      // Example: if this node sits at index 2, kBefore inserts at 2 and pushes this node to 3,
      // while kAfter inserts at 3.
      at = indexInParent() + (position == kAfter ? 1 : 0);
      break;
    default:
      return false;
  }
  KWTreeNode* raw = node.get();
  // The parent link is set before the move so that afterInsert sees a linked node; on success the
  // caller's pointer is left null.
  raw->parent_ = owner;
  // Most parents have a handful of children: one allocation for them instead of three.
  if (owner->children_.capacity() == 0) owner->children_.reserve(4);
  owner->children_.insert(owner->children_.begin() + static_cast<std::ptrdiff_t>(at),
                          std::move(node));
  owner->afterInsert(*raw);
  return true;
}

std::unique_ptr<KWTreeNode> KWTreeNode::detach() {
  if (!parent_) return nullptr;
  auto& siblings = parent_->children_;
  auto it = siblings.begin() + static_cast<std::ptrdiff_t>(indexInParent());
  std::unique_ptr<KWTreeNode> self = std::move(*it);
  siblings.erase(it);
  parent_ = nullptr;
  return self;
}

void KWTreeNode::walk(const std::function<bool(KWTreeNode&)>& visit) {
  std::vector<KWTreeNode*> stack{this};
  while (!stack.empty()) {
    KWTreeNode* node = stack.back();
    stack.pop_back();
    if (!visit(*node)) continue;
    // Children are pushed last to first, so the first child is popped next and the visit order is
    // preorder.
    for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it)
      stack.push_back(it->get());
  }
}

bool KWDisplayTreeNode::isVisible() const {
  if (!shown_ || viewHidden_) return false;
  auto* p = static_cast<const KWDisplayTreeNode*>(parent());
  if (!p) return true;
  // Relies on hiddenByAncestor_ being current, which updateSubtree refreshes from the top down.
  return !hiddenByAncestor_ && p->expanded_;
}

void KWDisplayTreeNode::attachDisplay(KWTreeDisplay* display) {
  // Rows made for another display are destroyed before the subtree is pointed at the new one.
  if (display_ && display_ != display) destroyRows();
  walk([display](KWTreeNode& n) {
    static_cast<KWDisplayTreeNode&>(n).display_ = display;
    return true;
  });
  updateVisibility();
}

void KWDisplayTreeNode::setShown(bool shown) {
  shown_ = shown;
  updateVisibility();
}

void KWDisplayTreeNode::setExpanded(bool expanded) {
  expanded_ = expanded;
  updateVisibility();
}

void KWDisplayTreeNode::updateVisibility() {
  if (!display_) {
    updateSubtree();
    return;
  }
  display_->beginUpdate();
  updateSubtree();
  display_->endUpdate();
}

// An ancestor hides a node when the parent is itself not visible or is collapsed: a node below
// a collapsed node must stay hidden at every depth, not only one level down.
void KWDisplayTreeNode::updateSubtree() {
  auto* p = static_cast<KWDisplayTreeNode*>(parent());
  hiddenByAncestor_ = p && !(p->isVisible());
  walk([](KWTreeNode& tn) {
    auto& n = static_cast<KWDisplayTreeNode&>(tn);
    auto* parent = static_cast<KWDisplayTreeNode*>(n.parent());
    // Because the walk is preorder, a parent's flag is recomputed before any of its children read
    // parent->isVisible.
    if (parent) n.hiddenByAncestor_ = !parent->isVisible();
    bool visible = n.isVisible();
    if (n.display_) {
      if (visible && !n.rowShown_) {
        // A row is created once and afterwards only shown or hidden; destroyRows is the only place
        // that clears rowExists_.
        if (n.rowExists_) {
          n.display_->showRow(n);
        } else {
          n.display_->createRow(n);
          n.rowExists_ = true;
        }
        n.rowShown_ = true;
      } else if (!visible && n.rowShown_) {
        n.display_->hideRow(n);
        n.rowShown_ = false;
      }
    }
    return true;
  });
}

void KWDisplayTreeNode::destroyRows() {
  // The display is kept in a local so that endUpdate reaches the same display that beginUpdate
  // did.
  KWTreeDisplay* display = display_;
  if (!display) return;
  display->beginUpdate();
  walk([](KWTreeNode& tn) {
    auto& n = static_cast<KWDisplayTreeNode&>(tn);
    if (n.rowExists_ && n.display_) n.display_->destroyRow(n);
    n.rowExists_ = false;
    n.rowShown_ = false;
    n.graphic_ = nullptr;
    return true;
  });
  display->endUpdate();
}

void KWDisplayTreeNode::afterInsert(KWTreeNode& inserted) {
  auto& node = static_cast<KWDisplayTreeNode&>(inserted);
  KWTreeDisplay* display = display_;
  if (!display && !node.display_ && node.children().empty()) {
    // The common case while a file is read: nothing to draw, one node to place.
    node.hiddenByAncestor_ = !isVisible();
    return;
  }
  // Otherwise the owner's display, possibly null, is spread over the whole inserted subtree, and
  // its rows are brought up to date.
  node.walk([display](KWTreeNode& n) {
    static_cast<KWDisplayTreeNode&>(n).display_ = display;
    return true;
  });
  node.updateVisibility();
}

std::unique_ptr<KWTreeNode> KWDisplayTreeNode::detach() {
  // Rows are destroyed first, while display_ still names the display that holds them; the pointers
  // are then cleared so the unlinked subtree draws nowhere.
  destroyRows();
  walk([](KWTreeNode& n) {
    static_cast<KWDisplayTreeNode&>(n).display_ = nullptr;
    return true;
  });
  return KWTreeNode::detach();
}

}  // namespace krv
