// Requests about the document structure: the listing of the whole forest, the documents below
// one node, the object-model files, and selecting or showing a named diagram.
#pragma once

#include <string>

#include "model/KRVSystem.h"
#include "project/requests/RequestContext.h"

namespace krv {

// The SELISTSTRUCTURE text: one line "LEVEL TYPE NAME FILE NUMBER" per listed node in preorder.
// Levels count from the base level, which a module moves below itself so that its documents
// start from 0; all lists every document, otherwise only SDL diagrams that are not overviews.
std::string listStructure(const KRVSystem& system, bool all);

// SELISTSTRUCTURE, SEGETSUBSTRUCTURE, SELISTOMFILES, SESHOWDIAGRAM, SESETSELECTIONONDIAGRAM.
void installStructureRequests(ServiceRequestTable& table, RequestContext& context);

}  // namespace krv
