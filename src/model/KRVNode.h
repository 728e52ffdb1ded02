// The document tree's node base: kind, type, name, group, virtuality and flags, the label with
// its three switches, and the virtual operations every node kind answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/OutputStreams.h"
#include "model/DocumentTypes.h"
#include "model/KWTreeNode.h"
#include "model/NodePool.h"

namespace krv {

class LinkNode;
class NodeFactory;

// Only the node factory can make one, so every node is built through the type table.
class NodeKey {
  friend class NodeFactory;
  NodeKey() = default;
};

// A group file attached to the top node of the subtree it stores.
struct GroupRecord {
  std::string name;
  std::string path;  // as read or set: absolute, or a "$" reference
  std::uint64_t timeStamp = 0;
  // The file could not be read, or was read with errors: what the tree holds of it is less
  // than the file, so the file is never written back from it.
  bool incomplete = false;
};

// A document's identity for links and for messages to editors.
struct DocumentIdentity {
  std::string editorTag;
  bool connected = false;
  std::string file;  // the file, or the identity of the unsaved buffer when unconnected
  std::string reserved;
  std::string name;
  int type = -1;
};

class KRVNode : public KWDisplayTreeNode {
 public:
  ~KRVNode() override;

  static void* operator new(std::size_t size) { return NodePool::allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept { NodePool::release(p, size); }

  NodeKind kind() const { return static_cast<NodeKind>(kind_); }
  int type() const { return type_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) {
    beforeRename();
    name_ = std::move(name);
  }
  GroupRecord* group() const { return group_.get(); }
  void setGroup(std::unique_ptr<GroupRecord> group) { group_ = std::move(group); }
  int virtuality() const { return virtuality_; }
  void setVirtuality(int v) { virtuality_ = static_cast<std::uint8_t>(v >= 0 && v <= 3 ? v : 0); }
  int flags() const { return flags_; }
  void setFlags(int flags) { flags_ = flags; }
  bool selectionMark() const { return selectionMark_; }
  void setSelectionMark(bool mark) { selectionMark_ = mark; }

  KRVNode* parentNode() const { return static_cast<KRVNode*>(parent()); }
  size_t childCount() const { return children().size(); }
  KRVNode* child(size_t i) const { return static_cast<KRVNode*>(children()[i].get()); }

  // The type code of the system file: type + 100 * virtuality, 1000 + type for an instance.
  virtual int typeCode() const { return type_ + 100 * virtuality_; }

  // Sets shown and expanded without touching a display, as the file reader does.
  void setDisplayState(bool shown, bool expanded) { setStateQuietly(shown, expanded); }

  virtual void createGraphic(int /*mode*/) {}
  virtual void writeDisplayText(KWOutputStream& out) const { writeLabel(out, false, false, false); }
  virtual void writeLabel(KWOutputStream& out, bool withType, bool withStatus,
                          bool withVirtuality) const;
  virtual bool isFileNode() const { return false; }
  virtual void checkWritable(std::vector<std::string>& /*problems*/) const {}
  virtual void setFileStateNone() {}
  virtual void setFileStateOne() {}
  virtual void setFileStateTwo() {}
  virtual void describeDocument(DocumentIdentity& /*record*/) const {}
  virtual void notifyDocument(int /*a*/, int /*b*/) {}
  virtual bool hasFileState() const { return false; }
  virtual bool isFileStateTwo() const { return false; }

  std::string label(bool withType = false, bool withStatus = false,
                    bool withVirtuality = false) const;

  // Links that point at this node; kept so that a link never outlives its target unnoticed.
  const std::vector<LinkNode*>& referrers() const;

 protected:
  KRVNode(NodeKind kind, int type) : kind_(static_cast<std::uint8_t>(kind)), type_(type) {}
  virtual void writeTypeName(KWOutputStream& out) const;
  virtual void writeFileStatus(KWOutputStream&) const {}
  virtual void beforeRename() {}

 private:
  friend class LinkNode;

  // A large system is a hundred thousand of these: the small fields come first, where they
  // fill what the tree node leaves after its flags, and last, where a file node's own small
  // fields join them, so that no field stands alone in a padded word.
  std::uint8_t kind_;
  std::uint8_t virtuality_ = 0;
  int type_;
  int flags_ = 0;
  std::string name_;
  std::unique_ptr<GroupRecord> group_;
  std::unique_ptr<std::vector<LinkNode*>> referrers_;  // rare, so kept out of line
  bool selectionMark_ = false;
};

std::string_view virtualityWord(int virtuality);

}  // namespace krv
