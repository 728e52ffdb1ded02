/*
 * Runs the -mv batch command. It opens the system, finds the file document whose resolved path
 * equals OLD, and renames its file through StructureEditor with a headless interface. It then
 * saves the system, and also the link file when that is loaded and modified. Each failure prints
 * its reason to err and returns 0.
 */
#include "project/editing/MoveFileCommand.h"

#include <filesystem>

#include "app/StringCatalog.h"
#include "links/LinkFile.h"
#include "links/LinksSection.h"
#include "model/SystemPaths.h"
#include "project/CurrentSystem.h"
#include "project/HeadlessUserInterface.h"
#include "project/ResaveCommand.h"
#include "project/editing/StructureEditor.h"

namespace krv {

int runMoveFileCommand(const std::string& from, const std::string& to,
                       const std::string& systemFile, KWOutputStream& log, KWOutputStream& err) {
  CurrentSystem* opened = openSystemForBatch("-mv", systemFile, log, err);
  if (!opened) return 0;
  CurrentSystem& current = *opened;
  std::string reason;
  // OLD and NEW are taken as the shell gave them: relative to the current directory.
  const std::string cwd = std::filesystem::current_path().string();
  const std::string oldPath = makeAbsolute(from, cwd);
  OFileNode* node = nullptr;
  std::string base = current.system().pathBase();
  current.system().walk([&](KRVNode& n) {
    if (n.isFileNode()) {
      auto& f = static_cast<OFileNode&>(n);
      // Stored names may hold $ variables and be relative to the system's base, so both are
      // resolved before the comparison with oldPath.
      if (!f.fileName().empty() && makeAbsolute(expandDollarPath(f.fileName()), base) == oldPath)
        node = &f;
    }
    return !node;
  });
  if (!node) {
    err.print("-mv: no document of " + systemFile + " has the file " + oldPath + "\n", kLogError);
    return 0;
  }
  KWStringOutputStream errors;
  HeadlessUserInterface ui(&errors);
  if (!StructureEditor(current, ui).renameFile(*node, makeAbsolute(to, cwd))) {
    // A refused rename reports its reason through the headless interface's lastError.
    err.print(ui.lastError() + "\n", kLogError);
    return 0;
  }
  if (!current.saveSystem(&reason)) {
    err.print(reason + "\n", kLogError);
    return 0;
  }
  if (current.linkFileLoaded() && current.isLinkFileModified() &&
      !saveLinkFile(current.linkFileName(), current.links(), endpointPaths(current.system()),
                    nullptr, &reason)) {
    err.print(
        substituteArgs("Can not save file name\n%1:\n%2", {current.linkFileName(), reason}) + "\n",
        kLogError);
    return 0;
  }
  return 2;
}

}  // namespace krv
