// The document forest of one system with what its file carries besides the tree: drive
// mappings, the directory settings and the registered section handlers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/NodeKinds.h"
#include "model/SectionHandler.h"

namespace krv {

struct DriveMapping {
  std::string drive;
  std::string path;
};

class KRVSystem {
 public:
  // Where a new root goes in the list of roots.
  enum class RootPlacement { kAppend, kBeforeSelected, kAfterSelected };
  // Makes the display section of a new root; null leaves the root without a display.
  using RootDisplayFactory = std::function<KWTreeDisplay*(KRVNode& root)>;

  KRVSystem();
  ~KRVSystem();

  const std::vector<std::unique_ptr<KRVNode>>& roots() const { return roots_; }
  KRVNode* addRoot(std::unique_ptr<KRVNode> root, RootPlacement placement = RootPlacement::kAppend);
  std::unique_ptr<KRVNode> removeRoot(KRVNode& root);
  // Puts root at index of the list of roots (at the end when index is past it).
  KRVNode* insertRoot(std::unique_ptr<KRVNode> root, size_t index);
  // Takes node (a root or any node below one) out of the forest. Whoever takes nodes out goes
  // through here or removeRoot, so that the selection never points at a node that has left.
  std::unique_ptr<KRVNode> detachNode(KRVNode& node);
  void clear();
  // For a batch run about to end the process: the nodes are left to the process's end, which
  // gives all their memory back at once, instead of being taken down one by one (a tenth of a
  // large run). They stay valid, so whatever still points at them may look until the end. The
  // system is empty after. Under a sanitizer they go the ordinary way, for its leak check.
  void leaveNodesToExit();
  // What an open replaces: the forest with its selection, and what the file says besides the
  // option sections. Swapped out whole, it is kept aside while another system is read, and can
  // come back unchanged.
  struct Contents {
    std::vector<std::unique_ptr<KRVNode>> roots;
    KRVNode* selected = nullptr;
    std::string systemFileName;
    std::vector<DriveMapping> drives;
    std::map<std::string, std::vector<std::string>> kept;
    size_t sizeHint = 0;
    bool versionChanged = false;
  };
  void swapContents(Contents& other);
  void setRootDisplayFactory(RootDisplayFactory factory) { displays_ = std::move(factory); }

  // Every node of every root in preorder, roots in list order. Return false to skip children.
  void walk(const std::function<bool(KRVNode&)>& visit) const;
  template <typename Visit>
  void walkInline(Visit&& visit) const {
    for (const auto& root : roots_)
      root->walkInline([&visit](KWTreeNode& n) { return visit(static_cast<KRVNode&>(n)); });
  }

  KRVNode* selectedNode() const { return selected_; }
  void setSelectedNode(KRVNode* node) { selected_ = node; }
  KRVNode* rootOf(const KRVNode& node) const;

  const std::string& systemFileName() const { return systemFileName_; }
  void setSystemFileName(std::string path) { systemFileName_ = std::move(path); }
  std::vector<DriveMapping>& drives() { return drives_; }
  const std::vector<DriveMapping>& drives() const { return drives_; }

  // Section handlers by section name ("[VIEWOPTIONS]"); a later registration replaces one.
  void registerSection(const std::string& name, std::shared_ptr<SectionHandler> handler);
  SectionHandler* sectionHandler(const std::string& name) const;
  // Lines of known sections that no handler owns, kept so that a save does not lose them.
  std::map<std::string, std::vector<std::string>>& keptSections() { return kept_; }
  const std::map<std::string, std::vector<std::string>>& keptSections() const { return kept_; }

  // The directory settings: from the registered provider, else from the built-in section.
  DirectorySettings directorySettings() const;
  void setDirectorySettingsProvider(std::function<DirectorySettings()> provider) {
    directoryProvider_ = std::move(provider);
  }
  DirectorySection& builtinDirectorySection() { return *directorySection_; }
  // The directory that stored relative paths are relative to. A group file uses the base of
  // the system that refers to it, set here.
  std::string pathBase() const;
  void setPathBaseOverride(std::string base) { baseOverride_ = std::move(base); }

  // The size of the file last read, so that writing can reserve its text at once.
  size_t sizeHint() const { return sizeHint_; }
  void setSizeHint(size_t bytes) { sizeHint_ = bytes; }

  // How group files are fetched; the disk by default.
  using FileLoader =
      std::function<bool(const std::string& path, std::string* text, std::string* err)>;
  void setFileLoader(FileLoader loader) { loader_ = std::move(loader); }
  bool loadFile(const std::string& path, std::string* text, std::string* err) const;

  bool quietVersion() const { return quietVersion_; }
  void setQuietVersion(bool quiet) { quietVersion_ = quiet; }
  bool versionChanged() const { return versionChanged_; }
  void setVersionChanged(bool changed) { versionChanged_ = changed; }

 private:
  std::vector<std::unique_ptr<KRVNode>> roots_;
  KRVNode* selected_ = nullptr;
  std::string systemFileName_;
  std::vector<DriveMapping> drives_;
  std::map<std::string, std::shared_ptr<SectionHandler>> handlers_;
  std::map<std::string, std::vector<std::string>> kept_;
  std::shared_ptr<DirectorySection> directorySection_;
  std::function<DirectorySettings()> directoryProvider_;
  RootDisplayFactory displays_;
  std::string baseOverride_;
  size_t sizeHint_ = 0;
  FileLoader loader_;
  bool quietVersion_ = false;
  bool versionChanged_ = false;
};

}  // namespace krv
