// The "-checkdiagrams" and "-checkandfixdiagrams" batch commands: the object identifiers of
// every SDL diagram of a system, checked page by page and, when asked, repaired in place.
#pragma once

#include <string>
#include <vector>

#include "app/OutputStreams.h"

namespace krv {

class KRVSystem;

// The files of the SDL diagrams of system (system to macro, package, the type diagrams,
// operator, overview, signal and type diagrams), each once, in tree order, as full paths.
std::vector<std::string> sdlDiagramFiles(KRVSystem& system);

// One line per diagram file ("FILE is OK", "FILE has problem with IDs", "... and has been
// fixed"), each problem on an indented line below it. Status 2 when every diagram is OK (or,
// fixing, was fixed), 0 otherwise.
int runCheckDiagramsCommand(const std::string& systemFile, bool fix, KWOutputStream& out,
                            KWOutputStream& err);

}  // namespace krv
