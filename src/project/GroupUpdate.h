// Updating the system from its group files: each group whose file changed since the system last
// read or wrote it is read again, recursively through the whole forest. Used by the service
// request of other tools and by the "-update" batch command.
#pragma once

#include <string>

#include "app/OutputStreams.h"
#include "project/CurrentSystem.h"
#include "project/EditorBuffers.h"

namespace krv {

struct GroupUpdateCount {
  int updated = 0;
  int unchanged = 0;
  int failed = 0;   // the file could not be read: the tree keeps what it had
  int skipped = 0;  // a document of the group is loaded in an editor
};

// Updates every group of current's system; force reads each again whatever its time stamp. A
// modified system is refused (*refusal set, nothing done): what the user changed under a group
// would be replaced by the file. Reports ("Updating from", "No need to update from") go to log.
// When a group was read again, the undo history is forgotten (it refers to the nodes that went)
// and the system is marked modified (its group time stamps changed).
GroupUpdateCount updateGroups(CurrentSystem& current, const EditorBuffers* buffers, bool force,
                              KWOutputStream& log, std::string* refusal);

// The "-update" batch command: opens systemFile, updates its groups and saves the system when a
// group was read again. Returns 2 on success, 0 on failure (reason on err).
int runUpdateCommand(const std::string& systemFile, KWOutputStream& log, KWOutputStream& err);

}  // namespace krv
