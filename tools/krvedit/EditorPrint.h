// The stand-in editor printing its document for Trellisor: the job arrives in its text form; the
// document's pages are drawn as the print library draws a diagram and written as EPS pictures
// of the job's frame paper into the job's TempFile directory, "page-1.eps" onwards.
#pragma once

#include <string>
#include <vector>

#include "EditorSession.h"

namespace krv {

// Prints doc for the job text; true with the page names, false with *err (a job for another
// document, no directory, a page that cannot be written).
[[nodiscard]] bool printForJob(const EditorDocument& doc, const std::string& jobText,
                               std::vector<std::string>* pageNames, std::string* err);

}  // namespace krv
