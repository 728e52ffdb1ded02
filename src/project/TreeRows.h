// What the tree display shows for a node and which nodes the view options leave out. The
// display asks these; they know no toolkit, so tests call them without a display.
#pragma once

#include <functional>
#include <string>

#include "model/KRVSystem.h"
#include "options/ViewOptions.h"

namespace krv {

// The icon classes of the rows; a document row's picture comes from its node's icon().
enum class IconClass {
  kDataModel,
  kInstance,
  kLink,
  kPage,
  kMore,
  kGroup,
  kDirectory,
  kModule,
  kBookmark,
};

// One row's content: the icon, then the label, the file name and the status texts.
struct RowContent {
  IconClass iconClass = IconClass::kDataModel;
  int picture = 0;  // the node's icon() for documents, else the node kind
  std::string label;
  std::string fileName;  // empty when file names are not shown or the node has no file
  std::string status;    // the file status written after the label (": No connected file" ...)
  bool operator==(const RowContent&) const = default;
};

IconClass iconClassOf(const KRVNode& node);

// The row content of node with the switches of the view options.
RowContent rowContentFor(const KRVNode& node, const ViewOptions& view);

// False for the rows the view options switch off (pages, instances, groups, headings and the
// directory rows by their labels).
bool shownByViewOptions(const KRVNode& node, const ViewOptions& view);

// True when some child of node would show when it is expanded: children the view options
// leave out or that are hidden do not count.
bool hasShowableChild(const KRVNode& node);

// A document's dependency links are no tree children; each gets a row after its document's
// while the document is open. "ShowLinks" shows or hides all of these rows, "ShowDependencies"
// those of the links that say "Depending on" (the "Associated with" ones follow "ShowLinks"
// alone).
bool linkRowShown(const LinkNode& link, const ViewOptions& view);

// What the user may do with a document's file, as access(2) tells it.
enum class FileAccess {
  kMissing,  // no such file, or it cannot be looked at
  kWritable,
  kReadOnly,
};
FileAccess probeFileAccess(const std::string& path);
using FileAccessProbe = std::function<FileAccess(const std::string& path)>;

// True when a document's row carries the read-only marker: "ShowPermissions" is on and the
// document's file exists but the user may not write it. probe is asked only then, so that the
// display can cache it and ask only for the rows it draws.
bool showsReadOnlyMarker(const KRVNode& node, const ViewOptions& view,
                         const FileAccessProbe& probe = probeFileAccess);

// True when opening node shows some row: a showable child, or a link row that the view
// options show. Such a node gets the open/close box.
bool opensRows(const KRVNode& node, const ViewOptions& view);

// Marks every node of the system shown or hidden by view and recomputes the visibility of every
// root between one begin and end update of each display.
void applyViewOptions(KRVSystem& system, const ViewOptions& view);

}  // namespace krv
