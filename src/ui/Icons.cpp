#include "ui/Icons.h"

#include <X11/xpm.h>

#include <map>

#include "model/DocumentTypes.h"

namespace krv {
namespace {

#include "ui/icons/bookmark.xpm"
#include "ui/icons/brindlex.xpm"
#include "ui/icons/chapter.xpm"
#include "ui/icons/chapternumbered.xpm"
#include "ui/icons/deploy.xpm"
#include "ui/icons/diagram.xpm"
#include "ui/icons/folder.xpm"
#include "ui/icons/generic.xpm"
#include "ui/icons/group.xpm"
#include "ui/icons/header.xpm"
#include "ui/icons/hmsc.xpm"
#include "ui/icons/importer.xpm"
#include "ui/icons/index.xpm"
#include "ui/icons/instance.xpm"
#include "ui/icons/link.xpm"
#include "ui/icons/mip.xpm"
#include "ui/icons/module.xpm"
#include "ui/icons/more.xpm"
#include "ui/icons/msc.xpm"
#include "ui/icons/object.xpm"
#include "ui/icons/page.xpm"
#include "ui/icons/selection.xpm"
#include "ui/icons/state.xpm"
#include "ui/icons/text.xpm"
#include "ui/icons/ttcn.xpm"

const char* const* documentSource(int picture) {
  switch (static_cast<NodeKind>(picture)) {
    case NodeKind::kMSC:
      return msc_xpm;
    case NodeKind::kHMSC:
      return hmsc_xpm;
    case NodeKind::kObject:
      return object_xpm;
    case NodeKind::kState:
      return state_xpm;
    case NodeKind::kDeploy:
      return deploy_xpm;
    case NodeKind::kTTCN:
      return ttcn_xpm;
    case NodeKind::kOText:
      return text_xpm;
    case NodeKind::kGeneric:
      return generic_xpm;
    case NodeKind::kSelection:
      return selection_xpm;
    case NodeKind::kArea:
      return chapter_xpm;
    case NodeKind::kHeader:
      return header_xpm;
    case NodeKind::kIndex:
      return index_xpm;
    case NodeKind::kImporter:
      return importer_xpm;
    case NodeKind::kMip:
      return mip_xpm;
    case NodeKind::kBrindlex:
      return brindlex_xpm;
    default:
      break;
  }
  if (picture == static_cast<int>(NodeKind::kArea) + 100) return chapternumbered_xpm;
  return diagram_xpm;
}

const char* const* source(IconClass iconClass, int picture) {
  switch (iconClass) {
    case IconClass::kDataModel:
      return documentSource(picture);
    case IconClass::kInstance:
      return instance_xpm;
    case IconClass::kLink:
      return link_xpm;
    case IconClass::kPage:
      return page_xpm;
    case IconClass::kMore:
      return more_xpm;
    case IconClass::kGroup:
      return group_xpm;
    case IconClass::kDirectory:
      return folder_xpm;
    case IconClass::kModule:
      return module_xpm;
    case IconClass::kBookmark:
      return bookmark_xpm;
  }
  return diagram_xpm;
}

}  // namespace

IconPicture iconPicture(Widget anyWidget, IconClass iconClass, int picture) {
  static std::map<const char* const*, IconPicture> made;
  const char* const* data = source(iconClass, picture);
  auto it = made.find(data);
  if (it != made.end()) return it->second;
  IconPicture pic;
  Display* display = XtDisplay(anyWidget);
  XpmAttributes attributes{};
  attributes.valuemask = XpmCloseness;
  attributes.closeness = 40000;
  if (XpmCreatePixmapFromData(display, RootWindowOfScreen(XtScreen(anyWidget)),
                              const_cast<char**>(data), &pic.pixmap, &pic.mask,
                              &attributes) != XpmSuccess)
    pic = {};
  made[data] = pic;
  return pic;
}

}  // namespace krv
