// The "-files" batch command: the file of every document of a system, one per line.
#pragma once

#include <string>

#include "app/OutputStreams.h"

namespace krv {

// Reads systemFile and writes the file of every connected document in tree order (a leading
// "$" reference expanded) to out. Reader problems go to err. Returns 2 on success, 0 when the
// file cannot be read as a system file. With processEnds the nodes are left to the end of the
// process (KRVSystem::leaveNodesToExit), for a caller that ends it next.
int runFilesCommand(const std::string& systemFile, KWOutputStream& out, KWOutputStream& err,
                    bool processEnds = false);

}  // namespace krv
