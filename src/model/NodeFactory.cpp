/*
 * Maps system-file type codes and node kinds to concrete node classes. forTypeCode splits a code
 * into an instance flag, a type and a virtuality. It then asks kindForType for the kind and lets
 * forKind pick the class. makesFileNode answers the same question without building a node, and the
 * remaining helpers make the fixed row kinds with their name set.
 */
#include "model/NodeFactory.h"

namespace krv {

std::unique_ptr<KRVNode> NodeFactory::forKind(NodeKind kind, int type) {
  NodeKey k;
  switch (kind) {
    case NodeKind::kMSC:
      return std::make_unique<MSCNode>(k, type);
    case NodeKind::kHMSC:
      return std::make_unique<HMSCNode>(k, type);
    case NodeKind::kObject:
      return std::make_unique<ObjectNode>(k, type);
    case NodeKind::kState:
      return std::make_unique<StateNode>(k, type);
    case NodeKind::kDeploy:
      return std::make_unique<DeployNode>(k, type);
    case NodeKind::kTTCN:
      return std::make_unique<TTCNNode>(k, type);
    case NodeKind::kOText:
      return std::make_unique<OTextNode>(k, type);
    case NodeKind::kGeneric:
      return std::make_unique<GenericNode>(k, type);
    case NodeKind::kSelection:
      return std::make_unique<SelectionNode>(k, type);
    case NodeKind::kArea:
      return std::make_unique<AreaNode>(k, type);
    case NodeKind::kModule:
      return std::make_unique<ModuleNode>(k, type);
    case NodeKind::kBookmark:
      return std::make_unique<BookmarkNode>(k, type);
    case NodeKind::kHeader:
      return std::make_unique<HeaderNode>(k, type);
    case NodeKind::kIndex:
      return std::make_unique<IndexNode>(k, type);
    case NodeKind::kImporter:
      return std::make_unique<ImporterNode>(k, type);
    case NodeKind::kMip:
      return std::make_unique<MipNode>(k, type);
    case NodeKind::kBrindlex:
      return std::make_unique<BrindlexNode>(k, type);
    default:
      // Any kind not listed, kDiagram included, falls back to a DiagramNode.
      return std::make_unique<DiagramNode>(k, type);
  }
}

std::unique_ptr<KRVNode> NodeFactory::forTypeCode(int code) {
  if (code >= kInstanceCodeBase) {
    // Example: kInstanceCodeBase + 123 gives an instance of type 23, since the hundreds above the
    // base are dropped.
    auto node = std::make_unique<InstanceNode>(NodeKey(), (code - kInstanceCodeBase) % 100);
    return node;
  }
  // Example: code 215 gives type 15 and, when that type's kind is kDiagram, virtuality 2.
  int type = code % 100;
  if (type == kTypeGroupReference) return nullptr;
  NodeKind kind = kindForType(type);
  auto node = forKind(kind, type);
  // Virtuality is set only for non-negative codes.
  if (kind == NodeKind::kDiagram && code >= 0) node->setVirtuality(code / 100);
  return node;
}

bool NodeFactory::makesFileNode(int code) {
  // This must stay in step with forTypeCode and forKind, since it answers without building a node.
  if (code >= kInstanceCodeBase || code % 100 == kTypeGroupReference) return false;
  // What forKind makes of each kind: all but these two are file nodes, diagrams by default.
  NodeKind kind = kindForType(code % 100);
  return kind != NodeKind::kModule && kind != NodeKind::kBookmark;
}

std::unique_ptr<PageNode> NodeFactory::page(std::string name) {
  auto node = std::make_unique<PageNode>(NodeKey());
  node->setName(std::move(name));
  return node;
}

std::unique_ptr<LinkNode> NodeFactory::link(int direction, KRVNode* target) {
  // Any nonzero direction becomes 1.
  return std::make_unique<LinkNode>(NodeKey(), direction ? 1 : 0, target);
}

std::unique_ptr<DirectoryNode> NodeFactory::directory(std::string label) {
  auto node = std::make_unique<DirectoryNode>(NodeKey());
  node->setName(std::move(label));
  return node;
}

std::unique_ptr<MoreNode> NodeFactory::more(std::string name) {
  auto node = std::make_unique<MoreNode>(NodeKey());
  node->setName(std::move(name));
  return node;
}

std::unique_ptr<GroupNode> NodeFactory::groupRow(std::string name) {
  auto node = std::make_unique<GroupNode>(NodeKey());
  node->setName(std::move(name));
  return node;
}

}  // namespace krv
