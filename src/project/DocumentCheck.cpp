#include "project/DocumentCheck.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/StringCatalog.h"
#include "diagram/PageOrderReader.h"
#include "diagram/SDLObject.h"
#include "model/DocumentTypes.h"
#include "model/NodeFactory.h"
#include "model/SystemPaths.h"
#include "project/SystemTexts.h"

namespace krv {

namespace {

// The kinds whose documents are storage files; the kind's number is its editor family.
bool isStorageKind(NodeKind kind) {
  int k = static_cast<int>(kind);
  return k >= static_cast<int>(NodeKind::kDiagram) && k <= static_cast<int>(NodeKind::kDeploy);
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

class Checker {
 public:
  explicit Checker(KWOutputStream& log) : log_(log) {}

  void check(OFileNode& node) {
    std::string path = expandDollarPath(node.fileName());
    if (path.empty()) return;
    ++result_.checked;
    if (!isStorageKind(node.kind())) return checkAccess(node, path);
    SDLObject file;
    std::string name, err;
    int type = 0, version = 0;
    if (!file.openForReading(path, &name, &type, &version, &err)) {
      // The storage layer names the file in its reason; the message names it already.
      if (err.starts_with(path + ": ")) err.erase(0, path.size() + 2);
      return fail(node, accessFailures_, texts::kCouldNotAccess, path, err);
    }
    if (!isAcceptedFileVersion(static_cast<int>(node.kind()), version))
      return fail(node, versionFailures_, texts::kBadFileVersion, path, std::to_string(version));
    node.setFileError({});
    compare(node, path, name, type);
    if (auto* paged = dynamic_cast<CanHavePagesNode*>(&node)) readPages(*paged, file, path);
  }

  DocumentCheckResult result() const { return result_; }

 private:
  void checkAccess(OFileNode& node, const std::string& path) {
    if (::access(path.c_str(), R_OK) == 0) return node.setFileError({});
    fail(node, accessFailures_, texts::kCouldNotAccess, path, std::strerror(errno));
  }

  void fail(OFileNode& node, int& count, std::string_view text, const std::string& path,
            const std::string& reason) {
    node.setFileError(reason);
    ++result_.problems;
    if (++count > 2) return;
    std::string message = substituteArgs(text, {node.label(true), path, reason});
    if (count == 2) message += texts::kSuppressing;
    log_.print(message);
  }

  void compare(OFileNode& node, const std::string& path, const std::string& name, int type) {
    if (!sameNameIgnoringCase(node.docName(), name)) {
      ++result_.problems;
      log_.print(substituteArgs(texts::kNameMismatch, {path, node.docName(), name}));
    }
    if (node.type() != type) {
      ++result_.problems;
      log_.print(substituteArgs(texts::kTypeMismatch,
                                {path, typeDisplayName(node.type()), typeDisplayName(type)}));
    }
  }

  void readPages(CanHavePagesNode& node, SDLObject& file, const std::string& path) {
    std::vector<PageOrderEntry> pages;
    std::string err;
    if (!readPageOrder(file, node.type(), &pages, &err)) {
      ++result_.problems;
      log_.print(substituteArgs(texts::kPageOrderFailed, {path}));
      return;
    }
    if (samePages(node, pages)) return;
    std::vector<KRVNode*> old;
    for (size_t i = 0; i < node.childCount(); ++i)
      if (node.child(i)->kind() == NodeKind::kPage) old.push_back(node.child(i));
    for (KRVNode* page : old) (void)page->detach();
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
      std::unique_ptr<KWTreeNode> page = NodeFactory::page(it->name);
      (void)node.insert(page, KWTreeNode::kFirstChild);
    }
    result_.pagesChanged = true;
  }

  static bool samePages(const KRVNode& node, const std::vector<PageOrderEntry>& pages) {
    size_t next = 0;
    for (size_t i = 0; i < node.childCount(); ++i) {
      const KRVNode* child = node.child(i);
      if (child->kind() != NodeKind::kPage) continue;
      if (next >= pages.size() || child->name() != pages[next].name) return false;
      ++next;
    }
    return next == pages.size();
  }

  KWOutputStream& log_;
  DocumentCheckResult result_;
  int accessFailures_ = 0;
  int versionFailures_ = 0;
};

}  // namespace

DocumentCheckResult checkDocuments(KRVSystem& system, KWOutputStream& log) {
  Checker checker(log);
  std::vector<OFileNode*> documents;
  system.walk([&](KRVNode& node) {
    if (node.isFileNode()) documents.push_back(static_cast<OFileNode*>(&node));
    return true;
  });
  for (OFileNode* node : documents) checker.check(*node);
  return checker.result();
}

}  // namespace krv
