// The "-links" batch command: the links of a system with their state, for scripts.
#pragma once

#include <string>

#include "app/OutputStreams.h"

namespace krv {

// Opens systemFile and writes one line per link of its link file, fields separated by tabs:
// from endpoint, to endpoint (line form, files as the link file stores them), name, and "1" when
// the link is suspect, else "0". Returns 2 on success, 0 when the system or its link file could
// not be read.
int runLinksCommand(const std::string& systemFile, KWOutputStream& out, KWOutputStream& err);

}  // namespace krv
