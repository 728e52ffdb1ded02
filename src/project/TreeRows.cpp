/*
 * Decides what a tree node's row shows and whether the row is shown at all. rowContentFor fills in
 * the icon, the label and, for documents, a status and a file name; shownByViewOptions,
 * hasShowableChild, linkRowShown and opensRows apply the view options to nodes and links;
 * probeFileAccess and showsReadOnlyMarker check a document's file. applyViewOptions marks each
 * node hidden or shown by the options, then brings only the topmost changed subtrees up to date,
 * bracketed by each affected display's update.
 */
#include "project/TreeRows.h"

#include <unistd.h>

#include <set>
#include <unordered_set>

#include "model/NodeOperations.h"
#include "model/SystemPaths.h"

namespace krv {

IconClass iconClassOf(const KRVNode& node) {
  switch (node.kind()) {
    case NodeKind::kInstance:
      return IconClass::kInstance;
    case NodeKind::kLink:
      return IconClass::kLink;
    case NodeKind::kPage:
      return IconClass::kPage;
    case NodeKind::kMore:
      return IconClass::kMore;
    case NodeKind::kGroup:
      return IconClass::kGroup;
    case NodeKind::kDirectory:
      return IconClass::kDirectory;
    case NodeKind::kModule:
      return IconClass::kModule;
    case NodeKind::kBookmark:
      return IconClass::kBookmark;
    default:
      return IconClass::kDataModel;
  }
}

RowContent rowContentFor(const KRVNode& node, const ViewOptions& view) {
  RowContent row;
  row.iconClass = iconClassOf(node);
  const OFileNode* file = asFileNode(&node);
  // A document shows its own icon; any other node uses its kind's numeric value as its picture.
  row.picture = file ? file->icon() : static_cast<int>(node.kind());
  // Pages, "more" nodes and groups take their label from their display text; other kinds take it
  // from label, with the view's type-name and virtuality options.
  if (node.kind() == NodeKind::kPage || node.kind() == NodeKind::kMore ||
      node.kind() == NodeKind::kGroup) {
    KWStringOutputStream text;
    node.writeDisplayText(text);
    row.label = text.str();
  } else {
    row.label = node.label(view.ShowTypeName, false, view.ShowVirtuality);
  }
  if (!file) return row;
  // The status is what the label gains when it is asked for.
  std::string plain = node.label(view.ShowTypeName, false, view.ShowVirtuality);
  std::string full = node.label(view.ShowTypeName, true, view.ShowVirtuality);
  // The status is taken only when the full label starts with the plain one: plain "A" and full "A
  // x" give the status " x"; if the full label does not begin with the plain one, there is no
  // status.
  if (full.size() > plain.size() && full.compare(0, plain.size(), plain) == 0)
    row.status = full.substr(plain.size());
  if (view.ShowFileNames && !file->fileName().empty())
    row.fileName = fileNameForDisplay(node, false);
  return row;
}

namespace {

bool directoryShown(const KRVNode& node, const ViewOptions& view) {
  if (!view.ShowDirectories) return false;
  const std::string& name = node.name();
  // The four named directories follow their own options, and only when directories are shown at
  // all; any other directory follows ShowDirectories alone.
  if (name == "System file") return view.ShowSystemFile;
  if (name == "Link file") return view.ShowLinkFile;
  if (name == "Source directory") return view.ShowSource;
  if (name == "Target directory") return view.ShowTarget;
  return true;
}

}  // namespace

bool shownByViewOptions(const KRVNode& node, const ViewOptions& view) {
  switch (node.kind()) {
    case NodeKind::kPage:
      return view.ShowPages;
    case NodeKind::kInstance:
      return view.ShowInstances;
    case NodeKind::kGroup:
      return view.ShowGroups;
    case NodeKind::kHeader:
      return node.type() == 47 ? view.ShowFooter : view.ShowHeader;
    case NodeKind::kDirectory:
      return directoryShown(node, view);
    default:
      // Kinds not listed are always shown by the options.
      return true;
  }
}

bool hasShowableChild(const KRVNode& node) {
  for (size_t i = 0; i < node.childCount(); ++i) {
    const KRVNode& c = *node.child(i);
    // A child counts only when it is shown and not hidden by the view options.
    if (c.shown() && !c.viewHidden()) return true;
  }
  return false;
}

bool linkRowShown(const LinkNode& link, const ViewOptions& view) {
  // Every link row needs ShowLinks; a link of direction 1 also needs ShowDependencies.
  return view.ShowLinks && (link.direction() != 1 || view.ShowDependencies);
}

// The open/close box appears when the node has a showable child or, for a document, a link whose
// row the options show.
bool opensRows(const KRVNode& node, const ViewOptions& view) {
  if (hasShowableChild(node)) return true;
  const OFileNode* file = asFileNode(&node);
  if (!file) return false;
  for (const auto& link : file->links())
    if (linkRowShown(*link, view)) return true;
  return false;
}

FileAccess probeFileAccess(const std::string& path) {
  // An empty path or a file that does not exist counts as missing; one that exists but cannot be
  // written is read-only.
  if (path.empty() || ::access(path.c_str(), F_OK) != 0) return FileAccess::kMissing;
  return ::access(path.c_str(), W_OK) == 0 ? FileAccess::kWritable : FileAccess::kReadOnly;
}

bool showsReadOnlyMarker(const KRVNode& node, const ViewOptions& view,
                         const FileAccessProbe& probe) {
  const OFileNode* file = asFileNode(&node);
  // A file that could not be read already says so in the row's status.
  if (!view.ShowPermissions || !file || file->fileName().empty() || file->hasFileError())
    return false;
  // Only a read-only result shows the marker; a missing file shows none.
  return probe(expandDollarPath(file->fileName())) == FileAccess::kReadOnly;
}

void applyViewOptions(KRVSystem& system, const ViewOptions& view) {
  // Only the subtrees of nodes the options now show or hide otherwise are brought up to date:
  // an open of a large system ends here, and most of its nodes stay as they were.
  std::vector<KRVNode*> changed;
  // The first pass visits every node and records those whose hidden state changed, so unchanged
  // subtrees are not touched later.
  system.walk([&](KRVNode& node) {
    const bool hidden = !shownByViewOptions(node, view);
    if (hidden != node.viewHidden()) {
      node.setViewHidden(hidden);
      changed.push_back(&node);
    }
    return true;
  });
  if (changed.empty()) return;
  // A changed node below another is brought up to date with it.
  std::unordered_set<const KRVNode*> marked(changed.begin(), changed.end());
  // This walks up the ancestors of each changed node, so its cost grows with the node's depth.
  auto underChanged = [&marked](const KRVNode& node) {
    for (const KRVNode* p = node.parentNode(); p; p = p->parentNode())
      if (marked.count(p)) return true;
    return false;
  };
  // Every section of one display area brackets the whole change, so it lays out once.
  std::set<KWTreeDisplay*> displays;
  // The set holds each display once, so a display shared by several roots gets a single begin and
  // end.
  for (const auto& root : system.roots())
    if (root->display()) displays.insert(root->display());
  for (KWTreeDisplay* d : displays) d->beginUpdate();
  for (KRVNode* node : changed)
    if (!underChanged(*node)) node->updateVisibility();
  for (KWTreeDisplay* d : displays) d->endUpdate();
}

}  // namespace krv
