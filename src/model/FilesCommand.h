// The "-files" batch command: the file of every document of a system, one per line.
#pragma once

#include <string>

#include "app/OutputStreams.h"

namespace krv {

// Reads systemFile and writes the file of every connected document in tree order (a leading
// "$" reference expanded) to out. Reader problems go to err. Returns 2 on success, 0 when the
// file cannot be read as a system file.
int runFilesCommand(const std::string& systemFile, KWOutputStream& out, KWOutputStream& err);

}  // namespace krv
