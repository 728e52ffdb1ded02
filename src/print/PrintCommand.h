// The batch print: opens a system and prints the selection given on the command line (or the
// whole system) with the system's print options.
#pragma once

#include <string>

#include "app/CommandLine.h"
#include "app/OutputStreams.h"

namespace krv {

class KRVSystem;
struct SystemPrintSelection;

// The part of system that "-select" names (with "-recursive" the documents below it too), or
// the whole system without "-select". False, with "-select: no document named ..." on err, when
// nothing matches.
[[nodiscard]] bool selectionFromCommandLine(const CommandLineResult& cmd, const KRVSystem& system,
                                            SystemPrintSelection* selection, KWOutputStream& err);

// Returns the status to quit with: 2 when printed, 0 with the message on err otherwise.
int runPrintCommand(const CommandLineResult& cmd, KWOutputStream& log, KWOutputStream& err);

}  // namespace krv
