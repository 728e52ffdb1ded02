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

// Restores the selection marks that a selection file records. Every mark is cleared first, so
// that documents added since the file was written come back unselected; a line is matched to
// the node whose file (in the form the file stores it) and page name it gives, nodes of the
// same key in tree order. The option sections are not read back.
struct SelectionRestore {
  size_t marked = 0;     // lines that found their node
  size_t unmatched = 0;  // lines that name nothing in the system
};
[[nodiscard]] bool readSelection(std::string_view text, KRVSystem& system, SelectionRestore* result,
                                 std::string* err);
[[nodiscard]] bool loadSelection(const std::string& path, KRVSystem& system,
                                 SelectionRestore* result, std::string* err);

}  // namespace krv
