// The "-extract" batch command: comments and the lines that hold given keywords, taken from the
// documents of a system and written to standard output in the form "FILE:PLACE: text", where the
// place is the page of a diagram or the line number of a text document.
#pragma once

#include <string>
#include <vector>

#include "app/OutputStreams.h"

namespace krv {

struct ExtractRequest {
  bool comments = false;              // comment symbols and /* */ and // comments
  std::vector<std::string> keywords;  // whole words, any case
};

// The lines of one text document that the request selects, "LINE: text" each.
std::vector<std::string> extractFromText(std::string_view text, const ExtractRequest& request);

// Status 2 when every document could be read, 0 otherwise (what could be read is written).
int runExtractCommand(const std::string& systemFile, ExtractRequest request, KWOutputStream& out,
                      KWOutputStream& err);

}  // namespace krv
