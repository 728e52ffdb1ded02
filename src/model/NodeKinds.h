// The node kinds of the document tree: file-bound documents (OFileNode family) and the kinds
// that are containers, annotations or display rows.
#pragma once

#include <array>
#include <functional>

#include "model/KRVNode.h"

namespace krv {

// The state of a document while an editor has it open.
struct OpenDocument {
  bool modified = false;
  std::string bufferIdentity;
};

// Lets nodes be found from the reference symbols of diagrams.
class RefSymbolId {
 public:
  virtual ~RefSymbolId() = default;
};

class OFileNode : public KRVNode {
 public:
  OFileNode(NodeKey, NodeKind kind, int type) : KRVNode(kind, type) {}
  ~OFileNode() override;

  bool isFileNode() const override { return true; }
  void setFileStateNone() override { fileState_ = 0; }
  void setFileStateOne() override { fileState_ = 1; }
  void setFileStateTwo() override { fileState_ = 2; }
  bool hasFileState() const override { return fileState_ > 0; }
  bool isFileStateTwo() const override { return fileState_ == 2; }
  int fileState() const { return fileState_; }
  void describeDocument(DocumentIdentity& record) const override;
  void notifyDocument(int a, int b) override;
  virtual bool hasUnconnectedDescendant() const { return false; }
  // The icon of the kind; the display maps it to a picture.
  virtual int icon() const { return static_cast<int>(kind()); }

  const std::string& fileName() const { return fileName_; }
  void setFileName(std::string path) { fileName_ = std::move(path); }
  const std::string& fileError() const;
  void setFileError(std::string error);
  bool hasFileError() const { return fileError_ != 0; }
  void clearFileError() { fileError_ = 0; }
  bool noReferenceInParent() const { return noReferenceInParent_; }
  void setNoReferenceInParent(bool v) { noReferenceInParent_ = v; }
  const std::string& docName() const { return docSameAsName_ ? name() : extras_->docName; }
  // The document name is the node's name (the usual case), without a copy.
  void shareDocName() {
    docSameAsName_ = true;
    if (extras_) extras_->docName.clear();
  }
  void setDocName(std::string v);
  std::uint64_t timeStamp() const { return timeStamp_; }
  void setTimeStamp(std::uint64_t t) { timeStamp_ = t; }
  // The document carries link endpoints (the [LINKS] section lists it).
  bool carriesEndpoints() const { return carriesEndpoints_; }
  void setCarriesEndpoints(bool v) { carriesEndpoints_ = v; }
  OpenDocument* openDocument() const { return extras_ ? extras_->openDocument : nullptr; }
  void setOpenDocument(OpenDocument* doc) {
    if (doc || extras_) extras().openDocument = doc;
  }

  std::vector<std::unique_ptr<LinkNode>>& links() { return extras().links; }
  const std::vector<std::unique_ptr<LinkNode>>& links() const;
  bool hasLinks() const { return extras_ && !extras_->links.empty(); }
  // The two link lists as read, until the whole tree is read and they can be resolved.
  void setPendingLinks(std::string first, std::string second);
  std::array<std::string, 2> takePendingLinks();
  bool hasPendingLinks() const { return hasPendingLinks_; }
  // A target path of the link lists that names no node: kept as read ("'23 Design/...'") so
  // that a save writes it back instead of losing it.
  void keepUnresolvedLink(int direction, std::string_view pathText);
  const std::vector<std::string>& unresolvedLinks(int direction) const;

  // The page-name field of chapters, MSCs and text documents; null for other kinds.
  virtual std::string* pageNameField() { return nullptr; }
  std::string_view editorTag() const;

  // Where describeDocument hands its records when notifyDocument runs.
  using DocumentRegistry = std::function<void(const DocumentIdentity&, int, int)>;
  static void setDocumentRegistry(DocumentRegistry registry);

 protected:
  void writeFileStatus(KWOutputStream& out) const override;
  // Most documents carry their name as document name too; it is shared until the name changes.
  // A node takes its first name as its document name; a later rename keeps the old one.
  void beforeRename() override;

 private:
  // What most documents of a large system never have; kept apart so that the node stays small.
  struct Extras {
    OpenDocument* openDocument = nullptr;
    std::vector<std::unique_ptr<LinkNode>> links;
    std::array<std::string, 2> pendingLinks;
    std::array<std::vector<std::string>, 2> unresolvedLinks;
    std::string fileError;  // only when the shared table of reasons is full
    std::string docName;    // only while it differs from the name
  };
  Extras& extras();

  // The small fields first: they share the word the node's own last flag begins.
  std::int8_t fileState_ = 0;
  // The reason the file could not be used: 0 for none, else an entry of the shared table of
  // reasons (its last index: the text is held in the extras). A system whose files are not made
  // yet has one reason for thousands of documents, and a copy each would double their size.
  std::uint16_t fileError_ = 0;
  bool hasPendingLinks_ = false;
  bool noReferenceInParent_ = false;
  bool docSameAsName_ = true;
  bool carriesEndpoints_ = false;
  std::unique_ptr<Extras> extras_;
  std::string fileName_;
  std::uint64_t timeStamp_ = 0;
};

class CanHavePagesNode : public OFileNode {
 public:
  using OFileNode::OFileNode;
};

class DiagramNode final : public CanHavePagesNode, public RefSymbolId {
 public:
  DiagramNode(NodeKey k, int type) : CanHavePagesNode(k, NodeKind::kDiagram, type) {}
  bool marker() const { return (flags() & 1) != 0; }
  void checkWritable(std::vector<std::string>& problems) const override;
  bool hasUnconnectedDescendant() const override;
};

class MSCNode final : public OFileNode {
 public:
  MSCNode(NodeKey k, int type) : OFileNode(k, NodeKind::kMSC, type) {}
  std::string* pageNameField() override { return &pageName_; }

 private:
  std::string pageName_;
};

#define KRV_PAGED_KIND(Class, Kind)                                           \
  class Class final : public CanHavePagesNode {                               \
   public:                                                                    \
    Class(NodeKey k, int type) : CanHavePagesNode(k, NodeKind::Kind, type) {} \
  };
KRV_PAGED_KIND(HMSCNode, kHMSC)
KRV_PAGED_KIND(ObjectNode, kObject)
KRV_PAGED_KIND(StateNode, kState)
KRV_PAGED_KIND(DeployNode, kDeploy)
#undef KRV_PAGED_KIND

#define KRV_FILE_KIND(Class, Kind)                                     \
  class Class final : public OFileNode {                               \
   public:                                                             \
    Class(NodeKey k, int type) : OFileNode(k, NodeKind::Kind, type) {} \
  };
KRV_FILE_KIND(TTCNNode, kTTCN)
KRV_FILE_KIND(GenericNode, kGeneric)
KRV_FILE_KIND(SelectionNode, kSelection)
KRV_FILE_KIND(HeaderNode, kHeader)
KRV_FILE_KIND(MipNode, kMip)
KRV_FILE_KIND(BrindlexNode, kBrindlex)
#undef KRV_FILE_KIND

class OTextNode final : public OFileNode, public RefSymbolId {
 public:
  OTextNode(NodeKey k, int type) : OFileNode(k, NodeKind::kOText, type) {}
  std::string* pageNameField() override { return &pageName_; }

 private:
  std::string pageName_;
};

class AreaNode final : public OFileNode {
 public:
  AreaNode(NodeKey k, int type) : OFileNode(k, NodeKind::kArea, type) {}
  std::string* pageNameField() override { return &pageName_; }
  long chapterNumber() const { return chapterNumber_; }
  void setChapterNumber(long n) { chapterNumber_ = n; }
  int icon() const override;
  // The display setting that picks one of the two chapter icons.
  static void setNumberedChapterIcons(bool numbered);

 private:
  std::string pageName_;
  long chapterNumber_ = 0;
};

class IndexNode final : public OFileNode {
 public:
  IndexNode(NodeKey k, int type) : OFileNode(k, NodeKind::kIndex, type) {}

 protected:
  void writeTypeName(KWOutputStream& out) const override { out << "Index "; }
};

class ImporterNode final : public OFileNode, public RefSymbolId {
 public:
  ImporterNode(NodeKey k, int type) : OFileNode(k, NodeKind::kImporter, type) {}
};

class InstanceNode final : public KRVNode, public RefSymbolId {
 public:
  InstanceNode(NodeKey, int type) : KRVNode(NodeKind::kInstance, type) {}
  int typeCode() const override { return kInstanceCodeBase + type(); }
  void writeLabel(KWOutputStream& out, bool withType, bool withStatus,
                  bool withVirtuality) const override;
  std::string firstText, secondText;
  bool flag = false;
};

class PageNode final : public KRVNode {
 public:
  PageNode(NodeKey) : KRVNode(NodeKind::kPage, -1) {}
  void writeDisplayText(KWOutputStream& out) const override { out << name(); }
  void writeLabel(KWOutputStream& out, bool withType, bool withStatus,
                  bool withVirtuality) const override;
};

class LinkNode final : public KRVNode {
 public:
  LinkNode(NodeKey, int direction, KRVNode* target);
  ~LinkNode() override;
  int direction() const { return direction_; }
  KRVNode* target() const { return target_; }
  void writeLabel(KWOutputStream& out, bool withType, bool withStatus,
                  bool withVirtuality) const override;

 private:
  friend class KRVNode;
  int direction_;
  KRVNode* target_;
};

class ModuleNode final : public KRVNode {
 public:
  ModuleNode(NodeKey, int type) : KRVNode(NodeKind::kModule, type) {}
  bool chapterMarker() const { return (flags() & 1) != 0; }
  void writeLabel(KWOutputStream& out, bool withType, bool withStatus,
                  bool withVirtuality) const override;
  std::string extraText;
};

class BookmarkNode final : public KRVNode {
 public:
  BookmarkNode(NodeKey, int type) : KRVNode(NodeKind::kBookmark, type) {}
  void writeLabel(KWOutputStream& out, bool withType, bool withStatus,
                  bool withVirtuality) const override;
  std::string reference;
};

class DirectoryNode final : public KRVNode {
 public:
  DirectoryNode(NodeKey) : KRVNode(NodeKind::kDirectory, kTypeModule) {}
  void writeLabel(KWOutputStream& out, bool, bool, bool) const override { out << name(); }
};

class MoreNode final : public KRVNode {
 public:
  MoreNode(NodeKey) : KRVNode(NodeKind::kMore, kTypeModule) {}
  void writeDisplayText(KWOutputStream& out) const override { out << name(); }
  void writeLabel(KWOutputStream& out, bool, bool, bool) const override { out << name(); }
};

class GroupNode final : public KRVNode {
 public:
  GroupNode(NodeKey) : KRVNode(NodeKind::kGroup, kTypeModule) {}
  void writeDisplayText(KWOutputStream& out) const override { writeLabel(out, true, false, false); }
  void writeLabel(KWOutputStream& out, bool withType, bool withStatus,
                  bool withVirtuality) const override;
};

}  // namespace krv

namespace krv {
// The node as a file node, or null; cheaper than a dynamic_cast on the hot paths.
inline OFileNode* asFileNode(KRVNode* node) {
  return node && node->isFileNode() ? static_cast<OFileNode*>(node) : nullptr;
}
inline const OFileNode* asFileNode(const KRVNode* node) {
  return node && node->isFileNode() ? static_cast<const OFileNode*>(node) : nullptr;
}
// SDL diagrams and the types 34, 35, 51, 52 and 53 store their document name in the
// kind-specific field of their file line.
inline bool carriesDocName(const KRVNode& node) {
  if (node.kind() == NodeKind::kDiagram) return true;
  switch (node.type()) {
    case 34:
    case 35:
    case 51:
    case 52:
    case 53:
      return node.isFileNode();
    default:
      return false;
  }
}
}  // namespace krv
