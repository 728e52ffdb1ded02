#include "project/ResaveCommand.h"

#include "app/StringCatalog.h"
#include "links/LinkFile.h"
#include "project/CurrentSystem.h"

namespace krv {

int runResaveCommand(const std::string& systemFile, KWOutputStream& log, KWOutputStream& err) {
  CurrentSystem& current = CurrentSystem::instance();
  current.setLog(&log);
  std::string reason;
  if (systemFile.empty()) {
    err.print("-resave: no system file given\n", kLogError);
    return 0;
  }
  // Without a place for them, the version reports go to the log where the reader meets them.
  if (!current.openSystem(systemFile, false, &reason)) {
    err.print(reason + "\n", kLogError);
    return 0;
  }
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
