// Writes realistic SDL diagram files: name and type, a heading, a page order, pages of symbols
// (reference symbols, text symbols, lines, texts in text nodes) and link endpoints. Used by
// benchmarks, examples and tests that need diagram files of a given size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagram/LinkEndpoint.h"
#include "diagram/Storage.h"

namespace krv {

struct GeneratedSymbol {
  int kind = 2;
  std::int32_t id = 0;
  std::string text;
  int textNodeKind = 0;  // 0: text in the symbol's attribute 12; 26 or 56: in a child text node
  bool referenceOnly = false;
};

struct GeneratedPage {
  std::string name;
  int kind = 1;
  int number = 0;
  bool present = true;  // false: listed in the page order but not stored
  std::vector<GeneratedSymbol> symbols;
};

struct DiagramDescription {
  std::string name;
  int type = 2;
  int version = 21;
  StorageEncoding encoding = StorageEncoding::kBinary;
  std::string heading;        // empty: no "!%()HeadingText"
  std::string qualifier;      // with an empty heading: the "!%&()Qualifier" of older files
  int pageComponentType = 9;  // 9 or 10
  std::vector<GeneratedPage> pages;
  std::vector<LinkEndpoint> endpoints;
};

// A diagram of the given size: each page holds block, process and procedure references (names
// made unique by seed and page), a text symbol, a comment and a line.
DiagramDescription sampleDiagram(const std::string& name, int type, int pageCount,
                                 unsigned seed = 0);

// Creates path (replacing it) with the described content.
[[nodiscard]] bool writeDiagramFile(const std::string& path, const DiagramDescription& diagram,
                                    std::string* err);

}  // namespace krv
