/*
 * Keeps group rows in step with the group records. placeGroupRow checks one node and rebuilds its
 * row only when the row is missing, duplicated, misnamed or misplaced. placeGroupRows applies that
 * to every node of a tree or of a system.
 */
#include "model/GroupRows.h"

#include <vector>

#include "model/NodeFactory.h"
#include "model/NodeKinds.h"

namespace krv {

KRVNode* groupRowOf(const KRVNode& top) {
  for (size_t i = 0; i < top.childCount(); ++i)
    if (top.child(i)->kind() == NodeKind::kGroup) return top.child(i);
  return nullptr;
}

size_t groupRowIndex(const KRVNode& top) {
  size_t i = 0;
  while (i < top.childCount() && top.child(i)->kind() == NodeKind::kPage) ++i;
  return i;
}

std::unique_ptr<KRVNode> makeGroupRow(const KRVNode& top) {
  // The row takes the group's name, or the node's own name when it has no group; it starts shown
  // and collapsed.
  auto row = NodeFactory::groupRow(top.group() ? top.group()->name : top.name());
  row->setDisplayState(true, false);
  return row;
}

void placeGroupRow(KRVNode& node) {
  std::vector<KRVNode*> rows;
  for (size_t i = 0; i < node.childCount(); ++i)
    if (node.child(i)->kind() == NodeKind::kGroup) rows.push_back(node.child(i));
  // One row, in its place, named as the group is now.
  bool keep = node.group() && rows.size() == 1 && rows[0]->name() == node.group()->name &&
              rows[0]->indexInParent() == groupRowIndex(node);
  if (keep) return;
  // The detached rows are dropped with the returned pointers, so every old row is destroyed before
  // a new one is made.
  for (KRVNode* row : rows) (void)row->detach();
  if (!node.group()) return;
  std::unique_ptr<KWTreeNode> row = makeGroupRow(node);
  size_t at = groupRowIndex(node);
  (void)(at == 0 ? node.insert(row, KWTreeNode::kFirstChild)
                 : node.child(at - 1)->insert(row, KWTreeNode::kAfter));
}

void placeGroupRows(KRVNode& top) {
  // Nodes are gathered before any is changed, because placing rows adds and removes children in
  // the tree being walked; group rows themselves are left out.
  std::vector<KRVNode*> nodes;
  top.walk([&nodes](KWTreeNode& n) {
    if (static_cast<KRVNode&>(n).kind() != NodeKind::kGroup)
      nodes.push_back(&static_cast<KRVNode&>(n));
    return true;
  });
  for (KRVNode* node : nodes) placeGroupRow(*node);
}

void placeGroupRows(KRVSystem& system) {
  for (const auto& root : system.roots()) placeGroupRows(*root);
}

}  // namespace krv
