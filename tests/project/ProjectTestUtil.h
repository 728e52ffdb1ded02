// Helpers of the project tests: diagram files and the sections of a plain system file; scratch
// directories, files, the environment and runs of trellisor come from tests/support.
#pragma once

#include <string>

#include "diagram/DiagramGenerator.h"
#include "model/ModelTestUtil.h"
#include "support/Programs.h"
#include "support/TestFiles.h"

namespace krv::test {

// A one-page diagram file with the given name, type and version.
inline void writeDiagram(const std::string& path, const std::string& name, int type,
                         int version = 21, int pages = 1) {
  DiagramDescription d = sampleDiagram(name, type, pages);
  d.version = version;
  std::string err;
  if (!writeDiagramFile(path, d, &err)) ADD_FAILURE() << path << ": " << err;
}

// The sections every system file of the tests carries, so that no missing section is reported.
inline constexpr const char* kPlainSections =
    "[SOURCE-TARGET-DIRECTORY]\n[VIEWOPTIONS]\n[ANALYSEROPTIONS]\n[MAKEOPTIONS]\n";

}  // namespace krv::test
