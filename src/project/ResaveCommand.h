// The "-resave" batch command: opens a system as batch mode does and saves it in the current
// format (system file, group files and, when the system has one, its link file).
#pragma once

#include <string>

#include "app/OutputStreams.h"

namespace krv {

// The open's log goes to log, the reason of a failure to err. Returns 2 on success, 0 when the
// system could not be read or written.
int runResaveCommand(const std::string& systemFile, KWOutputStream& log, KWOutputStream& err);

}  // namespace krv
