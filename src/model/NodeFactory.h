// The one way to make a node: the type table picks the class, so a type never ends up in a
// node of another kind.
#pragma once

#include <memory>
#include <string>

#include "model/NodeKinds.h"

namespace krv {

class NodeFactory {
 public:
  // A node for a system-file type code: code >= 1000 is an instance of type (code-1000) mod 100;
  // otherwise the type is code mod 100 and, for an SDL diagram, the hundreds are its
  // virtuality. Null for the group reference code, which makes no node.
  static std::unique_ptr<KRVNode> forTypeCode(int code);
  // Whether forTypeCode(code) makes a node bound to a document file, without making it.
  static bool makesFileNode(int code);
  // A node for a document type (no virtuality).
  static std::unique_ptr<KRVNode> forType(int type) { return forTypeCode(type); }

  static std::unique_ptr<PageNode> page(std::string name);
  static std::unique_ptr<LinkNode> link(int direction, KRVNode* target);
  static std::unique_ptr<DirectoryNode> directory(std::string label);
  static std::unique_ptr<MoreNode> more(std::string name);
  static std::unique_ptr<GroupNode> groupRow(std::string name);

 private:
  static std::unique_ptr<KRVNode> forKind(NodeKind kind, int type);
};

}  // namespace krv
