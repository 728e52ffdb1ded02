/*
 * Implements the document-bound node and several row kinds of the model. OFileNode keeps rarely
 * used state in an Extras block made on first write: links, pending and unresolved link texts, a
 * document name that differs from the node name, and an overflow error text. It stores its error
 * as a small index into a process-wide table of texts. A process-wide registry callback and a
 * chapter-icon flag are shared by all nodes. LinkNode adds itself to its target's referrer list
 * when built and removes itself when destroyed.
 */
#include "model/NodeKinds.h"

#include <deque>
#include <string_view>
#include <unordered_map>

#include <unistd.h>

#include "app/StringCatalog.h"

namespace krv {

namespace {
OFileNode::DocumentRegistry& documentRegistry() {
  static OFileNode::DocumentRegistry registry;
  return registry;
}
bool& numberedChapterIcons() {
  static bool numbered = false;
  return numbered;
}
}  // namespace

OFileNode::~OFileNode() {
  // Links go first, while the node they hang under is still whole.
  if (extras_) extras_->links.clear();
  fileName_.clear();
  fileError_ = 0;
}

OFileNode::Extras& OFileNode::extras() {
  // Readers such as links and unresolvedLinks return shared empty values while Extras is absent.
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

const std::vector<std::unique_ptr<LinkNode>>& OFileNode::links() const {
  static const std::vector<std::unique_ptr<LinkNode>> kNone;
  return extras_ ? extras_->links : kNone;
}

namespace {

// The reasons given to documents, each kept once for the process: a few texts (the system's
// error texts, a version number) stand for any number of documents. Entries stay, so that a
// node's index never dangles; when the table is full, a further text is kept by its node.
class ErrorTexts {
 public:
  // This sentinel means the text lives in the node's extras; index 0 means no error, so table
  // indices start at 1.
  static constexpr std::uint16_t kInExtras = 0xFFFF;
  static ErrorTexts& instance() {
    static ErrorTexts texts;
    return texts;
  }
  std::uint16_t indexOf(const std::string& text) {
    if (auto it = index_.find(text); it != index_.end()) return it->second;
    // Entries stop at index 65534, so a table index never equals kInExtras.
    if (texts_.size() + 1 >= kInExtras) return kInExtras;
    // A deque keeps each string in place as it grows, so the string_view keys in index_ stay
    // valid.
    const std::string& kept = texts_.emplace_back(text);
    auto index = static_cast<std::uint16_t>(texts_.size());
    index_.emplace(kept, index);
    return index;
  }
  const std::string& text(std::uint16_t index) const { return texts_[index - 1]; }

 private:
  std::deque<std::string> texts_;
  std::unordered_map<std::string_view, std::uint16_t> index_;
};

}  // namespace

const std::string& OFileNode::fileError() const {
  static const std::string kNone;
  if (fileError_ == 0) return kNone;
  // The sentinel is set only together with extras().fileError, so extras_ exists here.
  if (fileError_ == ErrorTexts::kInExtras) return extras_->fileError;
  return ErrorTexts::instance().text(fileError_);
}

void OFileNode::setFileError(std::string error) {
  // A text held in extras is dropped before the new error is placed; an empty error resets the
  // index to 0.
  if (fileError_ == ErrorTexts::kInExtras) extras_->fileError.clear();
  fileError_ = error.empty() ? 0 : ErrorTexts::instance().indexOf(error);
  if (fileError_ == ErrorTexts::kInExtras) extras().fileError = std::move(error);
}

void OFileNode::setDocName(std::string v) {
  // When the document name equals the node name, only the flag is kept and any stored copy is
  // cleared.
  docSameAsName_ = v == name();
  if (docSameAsName_) {
    if (extras_) extras_->docName.clear();
    return;
  }
  extras().docName = std::move(v);
}

void OFileNode::beforeRename() {
  // The old name is copied out before the node name changes, so the document name stays what it
  // was.
  if (!docSameAsName_ || name().empty()) return;
  extras().docName = name();
  docSameAsName_ = false;
}

void OFileNode::setDocumentRegistry(DocumentRegistry registry) {
  documentRegistry() = std::move(registry);
}

void OFileNode::setPendingLinks(std::string first, std::string second) {
  // The flag lets resolvePendingLinks skip a node without touching its extras.
  hasPendingLinks_ = !first.empty() || !second.empty();
  if (!hasPendingLinks_) {
    if (extras_) extras_->pendingLinks = {};
    return;
  }
  extras().pendingLinks[0] = std::move(first);
  extras_->pendingLinks[1] = std::move(second);
}

std::array<std::string, 2> OFileNode::takePendingLinks() {
  if (!hasPendingLinks_) return {};
  hasPendingLinks_ = false;
  // The lists are moved out and the flag cleared, so a second call returns empty lists.
  return std::move(extras_->pendingLinks);
}

void OFileNode::keepUnresolvedLink(int direction, std::string_view pathText) {
  extras().unresolvedLinks[direction == 0 ? 0 : 1].emplace_back(pathText);
}

const std::vector<std::string>& OFileNode::unresolvedLinks(int direction) const {
  static const std::vector<std::string> kNone;
  return extras_ ? extras_->unresolvedLinks[direction == 0 ? 0 : 1] : kNone;
}

std::string_view OFileNode::editorTag() const {
  switch (kind()) {
    case NodeKind::kMSC:
      return "MSC";
    case NodeKind::kHMSC:
      return "HMSC";
    case NodeKind::kObject:
      return "OM";
    case NodeKind::kState:
      return "SC";
    case NodeKind::kDeploy:
      return "DP";
    case NodeKind::kOText:
      return type() == kTypeWord ? "WORD" : "TEXT";
    default:
      return "SDL";
  }
}

void OFileNode::describeDocument(DocumentIdentity& record) const {
  record.editorTag = std::string(editorTag());
  // A node with a file reports that file; otherwise it reports the open document's buffer
  // identity, or an empty string when none is open.
  record.connected = !fileName_.empty();
  if (record.connected)
    record.file = fileName_;
  else
    record.file = openDocument() ? openDocument()->bufferIdentity : std::string();
  record.reserved.clear();
  record.name = name();
  record.type = type();
}

void OFileNode::notifyDocument(int a, int b) {
  // Nothing is sent while fileState_ is zero or negative, or when no registry was set.
  if (fileState_ <= 0 || !documentRegistry()) return;
  DocumentIdentity record;
  describeDocument(record);
  documentRegistry()(record, a, b);
}

void OFileNode::writeFileStatus(KWOutputStream& out) const {
  // Only the first applicable status is written, in this order: no file, an error, no reference in
  // the parent, unsaved edits; otherwise nothing is written.
  if (fileName_.empty()) {
    out << formatMessage(1019, ": No connected file");
  } else if (fileError_ != 0) {
    out << " : " << fileError();
  } else if (noReferenceInParent_) {
    out << formatMessage(1020, ": No reference in parent diagram");
  } else if (openDocument() && openDocument()->modified) {
    out << ": Diagram edited but not saved";
  }
}

void DiagramNode::checkWritable(std::vector<std::string>& problems) const {
  // An unsaved buffer belongs to the editor, which can always write it.
  if (fileName().empty() || fileName()[0] == '$') return;
  // access tests write permission for the real user, and any failure, a missing file included, is
  // reported.
  if (::access(fileName().c_str(), W_OK) == 0) return;
  problems.push_back(label(true, false, true) + ": No write access to file");
}

bool DiagramNode::hasUnconnectedDescendant() const {
  bool found = false;
  const_cast<DiagramNode*>(this)->walk([this, &found](KWTreeNode& tn) {
    auto& n = static_cast<KRVNode&>(tn);
    if (&n != this && n.kind() == NodeKind::kDiagram &&
        static_cast<DiagramNode&>(n).fileName().empty())
      found = true;
    // Once a match is found the visitor returns false, so no further subtrees are entered.
    return !found;
  });
  return found;
}

int AreaNode::icon() const {
  return numberedChapterIcons() ? static_cast<int>(NodeKind::kArea) + 100
                                : static_cast<int>(NodeKind::kArea);
}

void AreaNode::setNumberedChapterIcons(bool numbered) { numberedChapterIcons() = numbered; }

void InstanceNode::writeLabel(KWOutputStream& out, bool withType, bool, bool) const {
  if (!withType) {
    out << name();
    return;
  }
  // The type name and instance name come first, then secondText, then firstText after a colon,
  // each only when non-empty.
  out << formatMessage(1009, "%1 Instance %2", {typeDisplayName(type()), name()});
  if (!secondText.empty()) out << ' ' << secondText;
  if (!firstText.empty()) out << " : " << firstText;
}

void PageNode::writeLabel(KWOutputStream& out, bool withType, bool withStatus,
                          bool withVirtuality) const {
  if (KRVNode* owner = parentNode()) owner->writeLabel(out, withType, withStatus, withVirtuality);
  out << '/' << name();
}

LinkNode::LinkNode(NodeKey, int direction, KRVNode* target)
    : KRVNode(NodeKind::kLink, -1), direction_(direction), target_(target) {
  if (!target_) return;
  // The referrer list is allocated on the first link to a target, and the destructor removes only
  // the first matching entry.
  if (!target_->referrers_) target_->referrers_ = std::make_unique<std::vector<LinkNode*>>();
  target_->referrers_->push_back(this);
}

LinkNode::~LinkNode() {
  if (!target_ || !target_->referrers_) return;
  auto& refs = *target_->referrers_;
  for (auto it = refs.begin(); it != refs.end(); ++it) {
    if (*it == this) {
      refs.erase(it);
      break;
    }
  }
}

void LinkNode::writeLabel(KWOutputStream& out, bool withType, bool withStatus,
                          bool withVirtuality) const {
  std::string target = target_ ? target_->label(withType, withStatus, withVirtuality) : "";
  if (direction_ == 1)
    out << formatMessage(1006, "Depending on %1", {target});
  else
    out << formatMessage(1003, "Associated with %1", {target});
}

void ModuleNode::writeLabel(KWOutputStream& out, bool withType, bool, bool) const {
  if (withType)
    out << formatMessage(1010, "Module %1", {name()});
  else
    out << name();
}

void BookmarkNode::writeLabel(KWOutputStream& out, bool withType, bool, bool) const {
  if (withType)
    out << formatMessage(1011, "Bookmark %1", {name()});
  else
    out << name();
}

void GroupNode::writeLabel(KWOutputStream& out, bool withType, bool, bool) const {
  if (withType)
    out << substituteArgs("CM Group %1", {name()});
  else
    out << name();
}

}  // namespace krv

namespace krv {}  // namespace krv
