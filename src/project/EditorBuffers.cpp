/*
 * Tracks editor buffers by id and connects each one to a file node of the current system by
 * pointing the node's open document at the buffer's OpenDocument. Editor notifications arrive as
 * loaded, setModified, saved, renamed, the reference calls, unloaded and editorGone. Each call
 * finds the buffer's nodes afresh with nodesOf, which walks the tree comparing document pointers,
 * updates them, and calls changed so the display relays out and the listener hears. Buffers are
 * held by unique_ptr, so the document address a node holds stays fixed while the map changes.
 */
#include "project/EditorBuffers.h"

#include <sys/stat.h>

#include <filesystem>

#include "model/NodeFactory.h"
#include "model/NodeOperations.h"
#include "model/SystemPaths.h"
#include "project/CurrentSystem.h"

namespace krv {
namespace {

// An editor that keeps announcing new buffers must not grow Trellisor without end.
constexpr std::size_t kMaxBuffers = 1 << 16;

std::uint64_t modificationTime(const std::string& path) {
  struct stat st {};
  // A file that cannot be stat'ed gives time stamp 0.
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_mtime);
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b, const std::string& base) {
  // An empty name matches nothing, so two nodes without files are never the same file.
  if (a.empty() || b.empty()) return false;
  auto clean = [&base](const std::string& p) {
    std::string full = p[0] == '$' ? expandDollarPath(p) : p;
    // lexically_normal works on the text only, without symlinks: "a/../b" against base "/p" equals
    // "/p/b".
    return std::filesystem::path(makeAbsolute(full, base)).lexically_normal();
  };
  return clean(a) == clean(b);
}

EditorBuffers::EditorBuffers(CurrentSystem& current) : current_(current) {
  // The destructor removes this listener, so it never runs on a destroyed object.
  replacedListener_ = current_.addReplacedListener([this] { reconnectAll(); });
}

EditorBuffers::~EditorBuffers() {
  current_.removeReplacedListener(replacedListener_);
  // Nodes are disconnected before buffers_ frees the documents they point at.
  for (auto& [id, buffer] : buffers_) disconnectAll(id);
}

void EditorBuffers::changed(KRVNode& node) {
  if (node.display()) node.display()->relayoutFrom(node);
  if (listener_) listener_(node);
}

void EditorBuffers::disconnectAll(int buffer) {
  for (OFileNode* node : nodesOf(buffer)) {
    node->setOpenDocument(nullptr);
    changed(*node);
  }
}

void EditorBuffers::loaded(int editor, int buffer, const std::string& file, int type,
                           const std::string& name) {
  // At the limit a new id is refused, but an id already known is still loaded anew.
  if (!buffers_.count(buffer) && buffers_.size() >= kMaxBuffers) return;
  // The old connections go first, because the make_unique below frees the document they point at.
  disconnectAll(buffer);
  auto& slot = buffers_[buffer];
  slot = std::make_unique<Buffer>();
  slot->editor = editor;
  slot->file = file;
  slot->type = type;
  slot->name = name;
  slot->document.bufferIdentity = std::to_string(buffer);
  std::string base = current_.system().pathBase();
  OFileNode* byFile = nullptr;
  OFileNode* byName = nullptr;
  current_.system().walk([&](KRVNode& n) {
    OFileNode* f = asFileNode(&n);
    // Once a node matches by file the walk stops. A file match beats a name match, and a name
    // match counts only for a node with no file name; the first such node in tree order wins.
    if (!f || byFile) return !byFile;
    if (!file.empty() && sameFile(f->fileName(), file, base))
      byFile = f;
    else if (!byName && f->fileName().empty() && f->type() == type && f->name() == name)
      byName = f;
    return true;
  });
  if (OFileNode* node = byFile ? byFile : byName) connect(buffer, *node);
}

void EditorBuffers::reconnectAll() {
  std::vector<std::pair<int, Buffer>> known;
  // Copies are needed because loaded replaces each slot and frees the old Buffer. The copy also
  // keeps the modified flag that the new slot resets, so setModified restores it.
  for (auto& [id, b] : buffers_) known.emplace_back(id, *b);
  for (auto& [id, b] : known) {
    loaded(b.editor, id, b.file, b.type, b.name);
    setModified(id, b.document.modified);
  }
}

void EditorBuffers::connect(int buffer, OFileNode& node) {
  auto it = buffers_.find(buffer);
  if (it == buffers_.end()) return;
  node.setOpenDocument(&it->second->document);
  changed(node);
}

void EditorBuffers::unloaded(int buffer) {
  disconnectAll(buffer);
  // The nodes must be disconnected before erase destroys the document.
  buffers_.erase(buffer);
}

void EditorBuffers::editorGone(int editor) {
  std::vector<int> gone;
  for (auto& [id, b] : buffers_)
    if (b->editor == editor) gone.push_back(id);
  // Ids are collected first, since unloaded erases from buffers_.
  for (int id : gone) unloaded(id);
}

void EditorBuffers::setModified(int buffer, bool modified) {
  auto it = buffers_.find(buffer);
  if (it == buffers_.end()) return;
  it->second->document.modified = modified;
  for (OFileNode* node : nodesOf(buffer)) changed(*node);
}

void EditorBuffers::saved(int buffer, const std::string& file) {
  auto it = buffers_.find(buffer);
  if (it == buffers_.end()) return;
  Buffer& b = *it->second;
  b.document.modified = false;
  if (!file.empty()) b.file = file;
  std::string base = current_.system().pathBase();
  for (OFileNode* node : nodesOf(buffer)) {
    // A new file name is part of the system file; the document's own changes are not.
    if (!b.file.empty() && !sameFile(node->fileName(), b.file, base)) {
      connectFile(*node, makeAbsolute(b.file, base));
      current_.setModified(true);
    }
    // The time stamp is read after any connectFile, so it is that of the new file.
    node->setTimeStamp(modificationTime(node->fileName()));
    node->clearFileError();
    changed(*node);
  }
}

void EditorBuffers::renamed(int buffer, const std::string& name) {
  auto it = buffers_.find(buffer);
  if (it == buffers_.end() || name.empty()) return;
  it->second->name = name;
  for (OFileNode* node : nodesOf(buffer)) {
    if (node->name() == name) continue;
    node->setName(name);
    current_.setModified(true);
    changed(*node);
  }
}

void EditorBuffers::referenceAdded(int buffer, int type, const std::string& name) {
  // Only types 1 to 99 with a non-empty name are taken.
  if (name.empty() || type <= 0 || type >= 100) return;
  for (OFileNode* node : nodesOf(buffer)) {
    bool present = false;
    for (size_t i = 0; i < node->childCount() && !present; ++i) {
      KRVNode* c = node->child(i);
      present = c->type() == type && c->name() == name;
      if (present) {
        // An existing child of that type and name is found again, so its unreferenced mark is
        // cleared; the search stops at the first match.
        if (OFileNode* f = asFileNode(c)) f->setNoReferenceInParent(false);
        changed(*c);
      }
    }
    if (present) continue;
    std::unique_ptr<KRVNode> child = NodeFactory::forType(type);
    // The factory may give nothing or a node that is not a file node; such a node is skipped.
    if (!child || !child->isFileNode()) continue;
    child->setName(name);
    std::unique_ptr<KWTreeNode> owned = std::move(child);
    // The raw pointer is taken before insert, which takes the owning pointer.
    KRVNode* added = static_cast<KRVNode*>(owned.get());
    if (!node->insert(owned, KWTreeNode::kLastChild)) continue;
    current_.setModified(true);
    changed(*added);
  }
}

void EditorBuffers::referenceRemoved(int buffer, int type, const std::string& name) {
  for (OFileNode* node : nodesOf(buffer)) {
    // Every matching child is marked, not only the first, and none is removed.
    for (size_t i = 0; i < node->childCount(); ++i) {
      OFileNode* c = asFileNode(node->child(i));
      if (!c || c->type() != type || c->name() != name) continue;
      c->setNoReferenceInParent(true);
      changed(*c);
    }
  }
}

const EditorBuffers::Buffer* EditorBuffers::find(int buffer) const {
  auto it = buffers_.find(buffer);
  return it == buffers_.end() ? nullptr : it->second.get();
}

std::vector<OFileNode*> EditorBuffers::nodesOf(int buffer) const {
  std::vector<OFileNode*> nodes;
  const Buffer* b = find(buffer);
  if (!b) return nodes;
  current_.system().walk([&](KRVNode& n) {
    OFileNode* f = asFileNode(&n);
    if (f && f->openDocument() == &b->document) nodes.push_back(f);
    return true;
  });
  return nodes;
}

int EditorBuffers::bufferOf(const OFileNode& node) const {
  for (auto& [id, b] : buffers_)
    if (node.openDocument() == &b->document) return id;
  return 0;
}

}  // namespace krv
