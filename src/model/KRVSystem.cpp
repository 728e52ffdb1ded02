/*
 * Owns the roots of a document forest and the state read alongside it: selection, drive mappings,
 * kept section lines, section handlers, and hooks for displays, file loading and directory
 * settings. Roots enter through addRoot or insertRoot, which attach a display when a factory is
 * set. They leave through removeRoot or detachNode, which clear the selection if it lies in what
 * leaves. swapContents exchanges only the file-derived part and leaves handlers and hooks in
 * place.
 */
#include "model/KRVSystem.h"

#include <algorithm>

#include "app/AtomicFile.h"
#include "app/Sanitized.h"
#include "model/SystemPaths.h"

namespace krv {

namespace {
bool passedOver(const KRVNode& root) {
  // Directory and header roots are stepped over when a root is placed after the selected one.
  return root.kind() == NodeKind::kDirectory || root.kind() == NodeKind::kHeader;
}
}  // namespace

KRVSystem::KRVSystem() : directorySection_(std::make_shared<DirectorySection>()) {
  // The built-in section is registered like any handler, but directorySettings reads the object
  // directly, so a later registration under this name does not change what it returns.
  handlers_["[SOURCE-TARGET-DIRECTORY]"] = directorySection_;
}

KRVSystem::~KRVSystem() { clear(); }

void KRVSystem::clear() {
  // The selection is dropped before the roots it may point into are destroyed.
  selected_ = nullptr;
  // Links may point across roots in any order: a target going first clears its links' pointers,
  // a link going first leaves its target's list.
  roots_.clear();
  drives_.clear();
  kept_.clear();
}

void KRVSystem::leaveNodesToExit() {
#if !KRV_SANITIZED
  selected_ = nullptr;
  // Never freed: the process ends next.
  new std::vector<std::unique_ptr<KRVNode>>(std::move(roots_));
  roots_.clear();
#endif
}

void KRVSystem::swapContents(Contents& other) {
  std::swap(roots_, other.roots);
  std::swap(selected_, other.selected);
  std::swap(systemFileName_, other.systemFileName);
  std::swap(drives_, other.drives);
  std::swap(kept_, other.kept);
  std::swap(sizeHint_, other.sizeHint);
  std::swap(versionChanged_, other.versionChanged);
}

KRVNode* KRVSystem::rootOf(const KRVNode& node) const {
  const KRVNode* n = &node;
  while (n->parentNode()) n = n->parentNode();
  return const_cast<KRVNode*>(n);
}

KRVNode* KRVSystem::addRoot(std::unique_ptr<KRVNode> root, RootPlacement placement) {
  KRVNode* raw = root.get();
  size_t at = roots_.size();
  // With roots A, B (a directory) and C and the selection under A, kBeforeSelected puts the new
  // root at 0 and kAfterSelected at 2. Without a selection, or when its root is not in the list,
  // the new root is appended.
  if (placement != RootPlacement::kAppend && selected_) {
    KRVNode* selectedRoot = rootOf(*selected_);
    for (size_t i = 0; i < roots_.size(); ++i) {
      if (roots_[i].get() != selectedRoot) continue;
      at = i;
      if (placement == RootPlacement::kAfterSelected) {
        at = i + 1;
        while (at < roots_.size() && passedOver(*roots_[at])) ++at;
      }
      break;
    }
  }
  roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(at), std::move(root));
  if (displays_) raw->attachDisplay(displays_(*raw));
  return raw;
}

KRVNode* KRVSystem::insertRoot(std::unique_ptr<KRVNode> root, size_t index) {
  KRVNode* raw = root.get();
  index = std::min(index, roots_.size());
  roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(index), std::move(root));
  if (displays_) raw->attachDisplay(displays_(*raw));
  return raw;
}

namespace {
bool within(const KRVNode* node, const KRVNode& top) {
  for (; node; node = node->parentNode())
    if (node == &top) return true;
  return false;
}
}  // namespace

std::unique_ptr<KRVNode> KRVSystem::detachNode(KRVNode& node) {
  // A node with no parent is a root, or belongs to no tree of this forest, in which case
  // removeRoot finds nothing and returns null.
  if (!node.parentNode()) return removeRoot(node);
  if (within(selected_, node)) selected_ = nullptr;
  std::unique_ptr<KWTreeNode> out = node.detach();
  return std::unique_ptr<KRVNode>(static_cast<KRVNode*>(out.release()));
}

std::unique_ptr<KRVNode> KRVSystem::removeRoot(KRVNode& root) {
  for (auto it = roots_.begin(); it != roots_.end(); ++it) {
    if (it->get() != &root) continue;
    if (within(selected_, root)) selected_ = nullptr;
    std::unique_ptr<KRVNode> out = std::move(*it);
    roots_.erase(it);
    // A root that leaves the forest loses its display section.
    out->attachDisplay(nullptr);
    return out;
  }
  return nullptr;
}

void KRVSystem::walk(const std::function<bool(KRVNode&)>& visit) const { walkInline(visit); }

void KRVSystem::registerSection(const std::string& name, std::shared_ptr<SectionHandler> handler) {
  handlers_[name] = std::move(handler);
}

SectionHandler* KRVSystem::sectionHandler(const std::string& name) const {
  auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : it->second.get();
}

DirectorySettings KRVSystem::directorySettings() const {
  if (directoryProvider_) return directoryProvider_();
  return directorySection_->settings;
}

bool KRVSystem::loadFile(const std::string& path, std::string* text, std::string* err) const {
  if (loader_) return loader_(path, text, err);
  return readWholeFile(path, text, err);
}

std::string KRVSystem::pathBase() const {
  if (!baseOverride_.empty()) return baseOverride_;
  return krv::pathBase(systemFileName_, directorySettings().sourceDirectory);
}

}  // namespace krv
