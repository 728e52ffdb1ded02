#include "project/ResaveCommand.h"

#include "app/StringCatalog.h"
#include "links/LinkFile.h"
#include "project/CurrentSystem.h"

namespace krv {

CurrentSystem* openSystemForBatch(std::string_view option, const std::string& systemFile,
                                  KWOutputStream& log, KWOutputStream& err) {
  if (systemFile.empty()) {
    err.print(std::string(option) + ": no system file given\n", kLogError);
    return nullptr;
  }
  CurrentSystem& current = CurrentSystem::instance();
  current.setLog(&log);
  std::string reason;
  // Without a place for them, the version reports go to the log where the reader meets them.
  if (!current.openSystem(systemFile, false, &reason)) {
    err.print(reason + "\n", kLogError);
    return nullptr;
  }
  return &current;
}

int runResaveCommand(const std::string& systemFile, KWOutputStream& log, KWOutputStream& err) {
  CurrentSystem* opened = openSystemForBatch("-resave", systemFile, log, err);
  if (!opened) return 0;
  CurrentSystem& current = *opened;
  std::string reason;
  if (!current.saveSystem(&reason)) {
    err.print(reason + "\n", kLogError);
    return 0;
  }
  // Saved, but not everything: a script must not take this run for a whole migration.
  bool whole = current.keptBackBySave().empty();
  for (const std::string& note : current.keptBackBySave()) err.print(note + "\n", kLogError);
  // A link file that could not be read is left alone: writing the empty model would lose it.
  if (current.linkFileLoaded() &&
      !saveLinkFile(current.linkFileName(), current.links(), endpointPaths(current.system()),
                    nullptr, &reason)) {
    err.print(substituteArgs(texts::kCanNotSave, {current.linkFileName(), reason}) + "\n",
              kLogError);
    return 0;
  }
  return whole ? 2 : 0;
}

}  // namespace krv
