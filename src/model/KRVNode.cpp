/*
 * Builds node labels on an output stream in a fixed order, and on destruction clears the target of
 * every link still pointing at the node.
 */
#include "model/KRVNode.h"

#include "app/StringCatalog.h"
#include "model/NodeKinds.h"

namespace krv {

std::string_view virtualityWord(int virtuality) {
  switch (virtuality) {
    case 1:
      return "virtual";
    case 2:
      return "redefined";
    case 3:
      return "finalized";
    default:
      return {};
  }
}

KRVNode::~KRVNode() {
  // A link whose target goes away must not keep a dangling pointer.
  if (referrers_)
    for (LinkNode* link : *referrers_) link->target_ = nullptr;
}

const std::vector<LinkNode*>& KRVNode::referrers() const {
  static const std::vector<LinkNode*> kNone;
  // Nodes without referrers keep no list, so the shared empty vector is returned instead.
  return referrers_ ? *referrers_ : kNone;
}

void KRVNode::writeTypeName(KWOutputStream& out) const { out << typeDisplayName(type_) << ' '; }

void KRVNode::writeLabel(KWOutputStream& out, bool withType, bool withStatus,
                         bool withVirtuality) const {
  // The order is virtuality word, type name, name, file status: virtuality 1 with type 5 and name
  // P gives 'virtual Process P'.
  if (withVirtuality && virtuality_ != 0) out << virtualityWord(virtuality_) << ' ';
  if (withType) writeTypeName(out);
  out << name_;
  if (withStatus) writeFileStatus(out);
}

std::string KRVNode::label(bool withType, bool withStatus, bool withVirtuality) const {
  KWStringOutputStream out;
  writeLabel(out, withType, withStatus, withVirtuality);
  return out.str();
}

}  // namespace krv
