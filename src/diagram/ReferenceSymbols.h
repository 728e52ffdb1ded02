// The reference symbols on the pages of an SDL diagram: which entities (blocks, processes,
// procedures, types ...) the diagram refers to, parsed from the symbol texts.
#pragma once

#include <string>
#include <vector>

#include "diagram/PageOrderReader.h"
#include "diagram/ReaderMessages.h"
#include "diagram/SDLSymbolNode.h"

namespace krv {

struct ReferenceSymbolEntry {
  std::string name;
  int entityClass = 0;  // DiagramTypeCode of the referenced entity
  std::int32_t symbolId = 0;
  bool hasType = false;
  bool referenceOnly = false;
  bool interactionPage = false;
  std::string typeText;
  std::string instancesText;
  int virtuality = 0;  // 0 none, 1 virtual, 2 redefined, 3 finalized
};

// The entity class a reference symbol kind names; 0 for a kind that is no reference.
int referenceEntityClass(int symbolKind);

// Appends the references among the symbols below root. *syntaxErrors is set when a text did
// not parse; the other references are kept.
void extractReferences(const SDLSymbolNode& root, bool interactionPage,
                       std::vector<ReferenceSymbolEntry>* entries, bool* syntaxErrors);

// Whether every (entity class, name) pair occurs once; names compared with regard to case only
// when caseSensitive.
bool referencesUnique(const std::vector<ReferenceSymbolEntry>& entries, bool caseSensitive);

// Reads the references of every page in page order. fileName names the diagram in messages.
// Fails (with 2391, 2392 or 2393 in *messages and an empty list) when the page order or a page
// cannot be read; syntax errors (2394) and duplicates (2395) are reported and the list kept.
[[nodiscard]] bool readReferenceSymbols(SDLObject& object, const std::string& fileName,
                                        int diagramType, bool caseSensitive,
                                        std::vector<ReferenceSymbolEntry>* entries,
                                        ReaderMessages* messages);

}  // namespace krv
