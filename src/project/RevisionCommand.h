// The "-idsector" and "-rstate" batch commands over the SDL diagrams of a system: each diagram
// moved into an object-identifier sector of its own (with the link endpoints that name its
// symbols by identifier rewritten to match), and each given its revision state, stepped when
// its contents changed since.
#pragma once

#include "app/CommandLine.h"
#include "app/OutputStreams.h"

namespace krv {

// Runs -idsector, then -rstate, as cmd asks, one line per diagram on out. Every diagram is read
// and changed in memory first; nothing is written unless all of them could be. Diagrams and the
// link file are written through the atomic writer. Status 2 on success, 0 with the reason on
// err otherwise.
int runRevisionCommand(const CommandLineResult& cmd, KWOutputStream& out, KWOutputStream& err);

}  // namespace krv
