// The one-line text form of a link endpoint, used in link files and in broker messages:
//
//   "(" TYPE ", " LOCATION [", " OBJECT] ") " "TEXT" IDENTIFIER
//
// LOCATION is the file (quoted when needed) of a connected endpoint, or "-b " and the editor
// buffer of one that is not; OBJECT (quoted when needed) is left out when empty; TEXT is always
// quoted. Example: (SDL, -b 7) "Start" 3
#pragma once

#include <string>
#include <string_view>

#include "diagram/LinkEndpoint.h"

namespace krv {

// The file that stands in for a connected endpoint whose document has not been saved yet.
inline constexpr std::string_view kUnconnectedFile = "%unconnected%";

// The endpoint type of an endpoint-type index: 0 "OM", 1 "SDL", 2 "MSC", 3 "TEXT", 4 "WORD",
// 5 "SC", 6 "DP", 7 "HMSC"; any other index gives "UNKNOWN".
std::string_view endpointTypeName(int index);
// The index of an endpoint type; -1 for "UNKNOWN" and any other text.
int endpointTypeIndex(std::string_view type);

// True when the endpoint lies in a saved document: connected, with a file other than the
// stand-in for an unsaved one.
bool endpointInFile(const LinkEndpoint& endpoint);

std::string formatEndpoint(const LinkEndpoint& endpoint);
void appendEndpoint(std::string& out, const LinkEndpoint& endpoint);

// Parses the line form (anything before the "(" is skipped). On failure *err says what is
// wrong and *endpoint is unspecified. The number is left as it is.
[[nodiscard]] bool parseEndpoint(std::string_view text, LinkEndpoint* endpoint, std::string* err);

}  // namespace krv
