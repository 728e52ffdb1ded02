/*
 * Edits document tree nodes in place: placing a new node by level, expanding levels, connecting a
 * file and editing a file node's links; the file operations go through asFileNode, so nodes of
 * other kinds are left as they are.
 */
#include "model/NodeOperations.h"

#include "model/NodeFactory.h"
#include "model/SystemPaths.h"

namespace krv {

bool insertAtLevel(KRVNode& lastNode, std::unique_ptr<KRVNode>& node, int level) {
  if (!node || level < 1) return false;
  int depth = lastNode.depth();
  if (level > depth + 1) return false;
  KRVNode* parent = &lastNode;
  // Each step climbs one level: lastNode at depth 3 with level 2 climbs twice, to its depth-1
  // ancestor.
  for (int d = depth; d > level - 1; --d) parent = parent->parentNode();
  std::unique_ptr<KWTreeNode> owned = std::move(node);
  if (parent->insert(owned, KWTreeNode::kLastChild)) return true;
  // Whatever insert left in owned goes back to node, so after a failed insert the caller still
  // owns it.
  node.reset(static_cast<KRVNode*>(owned.release()));
  return false;
}

void expandLevels(KRVNode& node, int n) {
  if (n <= 0) return;
  KRVNode* parent = node.parentNode();
  // A node under a collapsed parent stops the recursion, so its whole subtree is left as it was.
  if (parent && !parent->expanded()) return;
  node.setExpanded(true);
  for (size_t i = 0; i < node.childCount(); ++i) expandLevels(*node.child(i), n - 1);
}

void connectFile(KRVNode& node, std::string_view path) {
  auto* file = asFileNode(&node);
  if (!file) return;
  if (path.empty() || path == kUnconnected) {
    file->setFileName(std::string());
    file->clearFileError();
    return;
  }
  // A "$" reference is stored as given and is expanded only where it is shown.
  if (path[0] == '$') {
    file->setFileName(std::string(path));
    return;
  }
  file->setFileName(makeAbsolute(path, currentDirectory()));
}

std::string fileNameForDisplay(const KRVNode& node, bool expand) {
  if (node.kind() == NodeKind::kInstance) return std::string();
  auto* file = asFileNode(&node);
  if (!file || file->fileName().empty()) return std::string(kUnconnected);
  return expand ? expandDollarPath(file->fileName()) : file->fileName();
}

LinkNode* addLink(OFileNode& owner, int direction, KRVNode& target) {
  owner.links().push_back(NodeFactory::link(direction, &target));
  return owner.links().back().get();
}

void removeLinks(OFileNode& owner, int direction) {
  auto& links = owner.links();
  // Any nonzero direction removes the links of direction 1.
  std::erase_if(links, [direction](const std::unique_ptr<LinkNode>& l) {
    return l->direction() == (direction ? 1 : 0);
  });
}

}  // namespace krv
