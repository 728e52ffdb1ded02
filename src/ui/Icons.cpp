#include "ui/Icons.h"

#include <X11/xpm.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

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
#include "ui/icons/lock.xpm"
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

std::vector<std::string> scaleXpm(const char* const* data, int width, int height) {
  int w = 0, h = 0, colors = 0, perPixel = 0;
  if (!data || !data[0] || std::sscanf(data[0], "%d %d %d %d", &w, &h, &colors, &perPixel) != 4)
    return {};
  if (w <= 0 || h <= 0 || colors <= 0 || perPixel <= 0 || width <= 0 || height <= 0) return {};
  std::vector<std::string> out;
  out.push_back(std::to_string(width) + " " + std::to_string(height) + " " +
                std::to_string(colors) + " " + std::to_string(perPixel));
  for (int i = 1; i <= colors; ++i) out.emplace_back(data[i]);
  size_t pixel = static_cast<size_t>(perPixel);
  for (int y = 0; y < height; ++y) {
    std::string_view source = data[1 + colors + y * h / height];
    if (source.size() < static_cast<size_t>(w) * pixel) return {};
    std::string row;
    row.reserve(static_cast<size_t>(width) * pixel);
    for (int x = 0; x < width; ++x)
      row.append(source.substr(static_cast<size_t>(x * w / width) * pixel, pixel));
    out.push_back(std::move(row));
  }
  return out;
}

IconCache::~IconCache() {
  Display* display = XtDisplay(widget_);
  for (auto& [key, pic] : made_) {
    if (pic.pixmap) XFreePixmap(display, pic.pixmap);
    if (pic.mask) XFreePixmap(display, pic.mask);
  }
}

IconPicture IconCache::picture(IconClass iconClass, int picture, int size) {
  return make(source(iconClass, picture), size, size);
}

IconPicture IconCache::lock(int iconSize) {
  return make(lock_xpm, std::max(1, 7 * iconSize / kIconSize),
              std::max(1, 9 * iconSize / kIconSize));
}

IconPicture IconCache::make(const char* const* data, int width, int height) {
  auto key = std::make_pair(data, width);
  auto it = made_.find(key);
  if (it != made_.end()) return it->second;
  // The pictures at their own size are taken as they are.
  std::vector<std::string> scaled;
  int w = 0, h = 0;
  bool native = std::sscanf(data[0], "%d %d", &w, &h) == 2 && w == width && h == height;
  if (!native) scaled = scaleXpm(data, width, height);
  std::vector<char*> lines;
  for (std::string& line : scaled) lines.push_back(line.data());
  char** xpm = native ? const_cast<char**>(data) : lines.data();
  IconPicture pic;
  Display* display = XtDisplay(widget_);
  XpmAttributes attributes{};
  attributes.valuemask = XpmCloseness;
  attributes.closeness = 40000;
  if ((native || !lines.empty()) &&
      XpmCreatePixmapFromData(display, RootWindowOfScreen(XtScreen(widget_)), xpm, &pic.pixmap,
                              &pic.mask, &attributes) == XpmSuccess) {
    pic.width = width;
    pic.height = height;
  } else {
    pic = {};
  }
  made_[key] = pic;
  return pic;
}

}  // namespace krv
