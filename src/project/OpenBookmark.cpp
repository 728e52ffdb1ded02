#include "project/OpenBookmark.h"

#include <cstdlib>

#include "app/ShellQuote.h"
#include "app/StringCatalog.h"
#include "comm/CommandRunner.h"
#include "model/NodeKinds.h"
#include "model/SystemPaths.h"

namespace krv {

namespace {

bool isWebAddress(std::string_view location) {
  return location.starts_with("http://") || location.starts_with("https://");
}

// The file part of a "#KRVREF(TAG,file...)" reference; empty when it has none.
std::string referenceFile(std::string_view location) {
  std::string file;
  (void)convertReferenceFile(location, [&file](std::string_view part) {
    file = part;
    return std::string(part);
  });
  return file;
}

constexpr std::string_view kErrorTitle = "Trellisor";

}  // namespace

bool startHelpViewer(const std::string& url, std::string* err) {
  // BROWSER is the user's own command line (the first of a colon-separated list, "%s" standing
  // for the address), so it runs as written. The address comes from a file: it is one quoted
  // word, and it starts with the scheme, so it can be neither a second command nor an option.
  const char* browser = std::getenv("BROWSER");
  std::string viewer = browser && *browser ? browser : "xdg-open";
  viewer = viewer.substr(0, viewer.find(':'));
  std::string command;
  if (size_t at = viewer.find("%s"); at != std::string::npos)
    command = viewer.substr(0, at) + shellQuote(url) + viewer.substr(at + 2);
  else
    command = viewer + " " + shellQuote(url);
  int status = 0;
  std::string reason;
  if (runCommand(command, false, &status, &reason)) return true;
  *err = formatMessage(4002, "Could not execute command\n%1\n%2", {command, reason});
  return false;
}

bool openBookmark(QuestionDriver& driver, const BookmarkRecord& record,
                  const HelpViewerStarter& viewer) {
  UserInterface& ui = driver.ui();
  if (isWebAddress(record.location)) {
    std::string err;
    if (!viewer(record.location, &err)) {
      ui.showError(kErrorTitle, err);
      return false;
    }
    ui.showStatus("Help Viewer started");
    return true;
  }
  const std::string notShown = "Could not show KRV reference:\n" + record.location;
  std::string file = referenceFile(record.location);
  if (file.empty()) {
    ui.showError(kErrorTitle, notShown);
    return false;
  }

  // The bookmark's own system first, when another one is open.
  CurrentSystem& current = driver.current();
  if (!record.systemFile.empty() && record.systemFile != current.systemFileName()) {
    if (!driver.settleUnsaved(QuestionId::kSaveBeforeOpen)) return false;
    if (!driver.openPath(record.systemFile)) return false;
  }

  const std::string wanted = makeAbsolute(expandDollarPath(file), current.system().pathBase());
  KRVNode* found = nullptr;
  current.system().walk([&](KRVNode& node) {
    const OFileNode* f = asFileNode(&node);
    if (found || !f || f->fileName().empty()) return !found;
    const std::string& name = f->fileName();
    if (name == file || makeAbsolute(expandDollarPath(name), current.system().pathBase()) == wanted)
      found = &node;
    return !found;
  });
  if (!found) {
    ui.showError(kErrorTitle, notShown);
    return false;
  }
  current.system().setSelectedNode(found);
  ui.showStatus(found->label());
  ui.menusChanged();
  return true;
}

}  // namespace krv
