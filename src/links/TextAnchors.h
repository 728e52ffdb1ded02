// Endpoints in text documents: the endpoint's text is enclosed in anchors,
//   <KRV_LINK_ENDPOINT_BEGIN 3>marked text<KRV_LINK_ENDPOINT_END>
// or, in older documents, <KRV_LINK_BEGIN 3>marked text<KRV_LINK_END>.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/OutputStreams.h"
#include "diagram/LinkEndpoint.h"

namespace krv {

struct TextAnchor {
  std::int32_t identifier = 0;
  std::string text;
  size_t offset = 0;  // where the text starts in the text without anchors
};

// Copies text without its anchors to *plain and records each anchored endpoint. Problems are
// written to messages: "could not parse endpoint id: %1" skips that endpoint (its text is kept);
// "Could not find endpoint end" and "unterminated endpoint (id %1)" stop the scan, and the rest
// of the text is copied as it stands. Returns false when any problem was met.
bool scanTextEndpoints(std::string_view text, KWOutputStream& messages, std::string* plain,
                       std::vector<TextAnchor>* anchors);

// The endpoints of the text document at path ("TEXT" endpoints, or type as given). False when the
// file cannot be read or the scan met a problem (*err holds the messages); the endpoints found
// up to the problem are appended all the same.
[[nodiscard]] bool readTextEndpoints(const std::string& path, std::string_view type,
                                     std::vector<LinkEndpoint>* endpoints, std::string* err);

// Lets the diagram readers reach text documents through readTextEndpoints.
void installTextEndpointScanner();

}  // namespace krv
