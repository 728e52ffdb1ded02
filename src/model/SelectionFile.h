// Selection files: the documents and pages of a system with their selection marks, so that a
// selection can be restored later or handed to another tool.
#pragma once

#include <string>

#include "model/KRVSystem.h"

namespace krv {

// The selection file text: header, [DIAGRAMS] with one line per file node and page in
// preorder, then the state-matrix, index and print option sections.
std::string writeSelection(const KRVSystem& system);

[[nodiscard]] bool saveSelection(const KRVSystem& system, const std::string& path,
                                 std::string* err);

}  // namespace krv
