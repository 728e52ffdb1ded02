// The "-mv OLD NEW SYSTEM.krv" batch command: renames or moves a document's file and mends every
// reference to it, then saves the system (and its link file).
#pragma once

#include <string>

#include "app/OutputStreams.h"

namespace krv {

// Returns 2 on success, 0 when the system could not be read, no document is bound to from, the
// file could not be moved or the system not be saved; the reason goes to err.
int runMoveFileCommand(const std::string& from, const std::string& to,
                       const std::string& systemFile, KWOutputStream& log, KWOutputStream& err);

}  // namespace krv
