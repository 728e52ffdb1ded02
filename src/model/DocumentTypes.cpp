/*
 * Maps a document type number to its display name and to the node kind it is built as, through a
 * table filled at compile time. It also sorts node kinds into those bound to a file and those not.
 * typeDisplayName and kindForType share one bounds-checked lookup, so any number outside the table
 * answers like an unlisted one: 'Unknown' and kDiagram.
 */
#include "model/DocumentTypes.h"

#include <array>

namespace krv {

namespace {

struct TypeEntry {
  std::string_view displayName;
  NodeKind kind;
};

// The answer for unlisted and out-of-range types, so kindForType gives kDiagram for them.
constexpr TypeEntry kUnknown{"Unknown", NodeKind::kDiagram};

// Indexed by document type (code modulo 100); entries left empty are "Unknown" diagrams.
constexpr std::array<TypeEntry, 62> makeTable() {
  std::array<TypeEntry, 62> t{};
  // Every slot starts as the fallback, so the seven indices not set below (0, 8, 9, 10, 17, 38 and
  // 48) read as Unknown diagrams.
  for (auto& e : t) e = kUnknown;
  t[1] = {"System", NodeKind::kDiagram};
  t[2] = {"Block", NodeKind::kDiagram};
  t[3] = {"Substructure", NodeKind::kDiagram};
  t[4] = {"Service", NodeKind::kDiagram};
  t[5] = {"Process", NodeKind::kDiagram};
  t[6] = {"Procedure", NodeKind::kDiagram};
  t[7] = {"Macrodefinition", NodeKind::kDiagram};
  t[11] = {"Package", NodeKind::kDiagram};
  t[12] = {"System Type", NodeKind::kDiagram};
  t[13] = {"Block Type", NodeKind::kDiagram};
  t[14] = {"Service Type", NodeKind::kDiagram};
  t[15] = {"Process Type", NodeKind::kDiagram};
  t[16] = {"MSC", NodeKind::kMSC};
  t[18] = {"SubMSC", NodeKind::kMSC};
  t[19] = {"Operator", NodeKind::kDiagram};
  t[20] = {"Overview", NodeKind::kDiagram};
  t[21] = {"Class", NodeKind::kObject};
  t[22] = {"Module", NodeKind::kModule};
  t[23] = {"Area", NodeKind::kArea};
  t[24] = {"Test Suite", NodeKind::kTTCN};
  t[25] = {"Modular Test Suite", NodeKind::kTTCN};
  t[26] = {"TTCN Module", NodeKind::kTTCN};
  t[27] = {"Test Suite Index", NodeKind::kDiagram};
  t[28] = {"Flat View", NodeKind::kTTCN};
  t[29] = {"TTCN Package", NodeKind::kTTCN};
  t[30] = {"TTCN Unknown", NodeKind::kTTCN};
  t[31] = {"Frame", NodeKind::kOText};
  t[32] = {"Word", NodeKind::kOText};
  t[33] = {"Text", NodeKind::kOText};
  t[34] = {"ASN.1 Text", NodeKind::kOText};
  t[35] = {"C Header", NodeKind::kOText};
  t[36] = {"IDL Text", NodeKind::kOText};
  t[37] = {"Generic", NodeKind::kGeneric};
  t[39] = {"HMSC", NodeKind::kHMSC};
  t[40] = {"State Chart", NodeKind::kState};
  t[41] = {"Build Script", NodeKind::kOText};
  // Chapter variants and generated headings have no display names of their own.
  t[42] = {"Area", NodeKind::kArea};
  t[43] = {"Area", NodeKind::kArea};
  t[44] = {"Area", NodeKind::kArea};
  t[45] = {"Area", NodeKind::kArea};
  t[46] = {"Header", NodeKind::kHeader};
  t[47] = {"Header", NodeKind::kHeader};
  t[49] = {"Index", NodeKind::kIndex};
  t[50] = {"Deployment", NodeKind::kDeploy};
  t[51] = {"SDL PR", NodeKind::kOText};
  t[52] = {"C Import Specification", NodeKind::kImporter};
  t[53] = {"C++ Import Specification", NodeKind::kImporter};
  t[54] = {"C++ Header", NodeKind::kOText};
  t[55] = {"Bookmark", NodeKind::kBookmark};
  t[56] = {"Selection", NodeKind::kSelection};
  t[57] = {"Test Script", NodeKind::kOText};
  t[58] = {"Mip Workspace/Project", NodeKind::kMip};
  t[59] = {"Brindlex Project", NodeKind::kBrindlex};
  t[60] = {"Signal", NodeKind::kDiagram};
  t[61] = {"Type", NodeKind::kDiagram};
  return t;
}

// Being constexpr, the whole table is built during compilation, so no lookup ever runs makeTable.
constexpr std::array<TypeEntry, 62> kTypes = makeTable();

const TypeEntry& entryFor(int type) {
  // Negative numbers and numbers of 62 and up go to the fallback, and no modulo is taken here:
  // kindForType(116) is kDiagram and typeDisplayName(-1) is 'Unknown'.
  if (type < 0 || type >= static_cast<int>(kTypes.size())) return kUnknown;
  return kTypes[static_cast<size_t>(type)];
}

}  // namespace

std::string_view typeDisplayName(int type) { return entryFor(type).displayName; }

NodeKind kindForType(int type) { return entryFor(type).kind; }

// Eight kinds answer false; every other kind counts as bound to a file, including kDiagram and so
// every unknown type.
bool isFileKind(NodeKind kind) {
  switch (kind) {
    case NodeKind::kInstance:
    case NodeKind::kPage:
    case NodeKind::kLink:
    case NodeKind::kModule:
    case NodeKind::kBookmark:
    case NodeKind::kDirectory:
    case NodeKind::kMore:
    case NodeKind::kGroup:
      return false;
    default:
      return true;
  }
}

}  // namespace krv
