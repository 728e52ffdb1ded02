// The batch export: opens a system and exports the selection given on the command line (or
// the whole system) as HTML pages with PNG images, one MIF document or one Interleaf document
// into a directory, with the system's print options for paper and margins.
#pragma once

#include <string>

#include "app/CommandLine.h"
#include "app/OutputStreams.h"

namespace krv {

// The destination format code of an export format's name ("html", "mif", "interleaf"); -1
// for any other name.
int exportFormatCode(std::string_view name);

// Returns the status to quit with: 2 when exported, 0 with the message on err otherwise.
int runExportCommand(const CommandLineResult& cmd, KWOutputStream& log, KWOutputStream& err);

}  // namespace krv
