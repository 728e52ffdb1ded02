// The heading of a diagram file, and the header and unit texts read for code generation and
// package use clauses.
//
// The heading is the text of the single text node of "!%()HeadingText":
//   "(" top-level attributes ")" "[" node 56 "(" "!" attribute 12 = heading ...
// Older files have no such component; their heading is composed as
//   virtuality word + text of "!%&()Qualifier" + kind word + "ObjectName"
// where "!%()Virtuality" (a string property, missing = 0) gives the virtuality.
#pragma once

#include <string>
#include <vector>

#include "diagram/ReaderMessages.h"
#include "diagram/SDLObject.h"

namespace krv {

// "system " for 1, "block type " for 13 ...; a single blank for a code without a word.
std::string_view headingKindWord(int diagramType);

// *hasHeading false (and true returned) when the file has neither a heading nor a qualifier.
[[nodiscard]] bool readHeading(SDLObject& object, std::string* heading, bool* hasHeading,
                               std::string* err);

// The header text, then the text of every text symbol (kind 57) page by page. A page order
// that cannot be read is reported as "Failed to read page order attribute".
[[nodiscard]] bool readHeaderTexts(SDLObject& object, int diagramType,
                                   std::vector<std::string>* texts, ReaderMessages* messages);

// The packages named by the unit text's use clauses; a text that does not parse is 2455.
[[nodiscard]] bool readPackageUseClause(SDLObject& object, std::vector<std::string>* packages,
                                        ReaderMessages* messages);

}  // namespace krv
