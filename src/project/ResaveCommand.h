// The "-resave" batch command: opens a system as batch mode does and saves it in the current
// format (system file, group files and, when the system has one, its link file). Beside it, the
// opening every batch command that works on the current system starts with.
#pragma once

#include <string>
#include <string_view>

#include "app/OutputStreams.h"

namespace krv {

class CurrentSystem;

// Opens systemFile as the current system for the batch command option ("-pack"): the open's
// log goes to log; no file name ("OPTION: no system file given") or the reason the open failed
// goes to err and gives null.
CurrentSystem* openSystemForBatch(std::string_view option, const std::string& systemFile,
                                  KWOutputStream& log, KWOutputStream& err);

// The open's log goes to log, the reason of a failure to err. Returns 2 on success, 0 when the
// system could not be read or written.
int runResaveCommand(const std::string& systemFile, KWOutputStream& log, KWOutputStream& err);

}  // namespace krv
