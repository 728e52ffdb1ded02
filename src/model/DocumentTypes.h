// The document types of the system file: display names and the node kind each type is built as.
#pragma once

#include <string_view>

namespace krv {

// Node kinds, numbered as the model numbers them.
enum class NodeKind : int {
  kDiagram = 0,
  kMSC = 1,
  kHMSC = 2,
  kObject = 3,
  kState = 4,
  kDeploy = 5,
  kTTCN = 6,
  kOText = 7,
  kGeneric = 8,
  kSelection = 9,
  kInstance = 10,
  kPage = 11,
  kLink = 12,
  kArea = 13,
  kModule = 14,
  kBookmark = 15,
  kDirectory = 16,
  kMore = 17,
  kGroup = 18,
  kHeader = 19,
  kIndex = 20,
  kImporter = 21,
  kMip = 22,
  kBrindlex = 23,
};

// Type codes with a role of their own in the system file.
inline constexpr int kTypeMSC = 16;
inline constexpr int kTypeSubMSC = 18;
inline constexpr int kTypeModule = 22;
inline constexpr int kTypeArea = 23;
inline constexpr int kTypeWord = 32;
inline constexpr int kTypeGroupReference = 38;
inline constexpr int kTypeBookmark = 55;
inline constexpr int kInstanceCodeBase = 1000;

// The display name of a document type ("Unknown" for a type the table does not name).
std::string_view typeDisplayName(int type);

// The node kind a document type is built as; kDiagram for any type not listed. Type 38 (group
// reference) has no node; callers handle it before asking.
NodeKind kindForType(int type);

// True for kinds bound to a document file (the OFileNode family).
bool isFileKind(NodeKind kind);

}  // namespace krv
