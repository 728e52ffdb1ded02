// Operations on document tree nodes that the system file, structure editing and the service
// requests share.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/NodeKinds.h"

namespace krv {

// Climbs from lastNode to its ancestor at depth level - 1 and appends node there. Fails, leaving
// node with the caller and the tree unchanged, for level < 1 or level > depth(lastNode) + 1.
[[nodiscard]] bool insertAtLevel(KRVNode& lastNode, std::unique_ptr<KRVNode>& node, int level);

// When node is a root or its parent is expanded: marks it expanded and recurses into its
// children with n - 1, stopping at 0.
void expandLevels(KRVNode& node, int n);

// "" or "%unconnected%" disconnects the node; any other path not beginning with "$" is made
// absolute against the current directory before it is stored. Does nothing for non-file nodes.
void connectFile(KRVNode& node, std::string_view path);

// "%unconnected%" when the node has no file, the stored path otherwise (a leading "$" reference
// expanded when expand is set); empty for instance nodes.
std::string fileNameForDisplay(const KRVNode& node, bool expand);

// marker, plus 2 when not expanded, 4 when not shown, 8 when node is selected; only marker
// when full is false.
inline int flagsWord(const KRVNode& node, bool full, int marker, const KRVNode* selected) {
  int word = marker ? 1 : 0;
  if (!full) return word;
  if (!node.expanded()) word |= 2;
  if (!node.shown()) word |= 4;
  if (&node == selected) word |= 8;
  return word;
}

// Creates a link of direction to target under owner's links; removes every link of direction.
LinkNode* addLink(OFileNode& owner, int direction, KRVNode& target);
void removeLinks(OFileNode& owner, int direction);

inline constexpr std::string_view kUnconnected = "%unconnected%";

}  // namespace krv
