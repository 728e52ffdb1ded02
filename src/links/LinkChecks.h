// The checks of the link window, without a display: whether the endpoints of the model are still
// in their documents, and the consistency of the links between two groups of documents.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "links/LinkManager.h"

namespace krv {

struct EndpointCheckResult {
  std::vector<LinkEndpoint*> missingInFile;  // "Not existing endpoints, existing files"
  std::vector<LinkEndpoint*> missingFile;    // "Not existing endpoints and files"
  std::vector<LinkEndpoint> unknown;         // in a document read, not in the model
};

// Looks every endpoint in a file up in its document as Trellisor reads it: diagram files through
// the diagram readers (the same type and object reference), text documents through the anchor
// scan (the same identifier). Documents that are read are searched for endpoints the model does
// not know as well. Endpoints of editor buffers are not checked.
EndpointCheckResult checkEndpoints(LinkManager& manager);

// Link check: the endpoints in the FROM documents that have no link to an endpoint in the TO
// documents (either direction), in model order.
std::vector<LinkEndpoint*> linkCheck(LinkManager& manager, const std::set<std::string>& fromFiles,
                                     const std::set<std::string>& toFiles);

// Entity match: pairs of an endpoint in the FROM documents and one in the TO documents whose
// texts are the same, ignoring case and white space at either end, that are not linked to each
// other yet; in model order of the FROM endpoint.
std::vector<std::pair<LinkEndpoint*, LinkEndpoint*>> entityMatch(
    LinkManager& manager, const std::set<std::string>& fromFiles,
    const std::set<std::string>& toFiles);

}  // namespace krv
