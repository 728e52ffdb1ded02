// The numbering of document kinds (DiagramTypeCode) and the file-name suffixes tied to it.
#pragma once

#include <string_view>

namespace krv {

namespace DiagramTypeCode {
inline constexpr int kSystem = 1;
inline constexpr int kBlock = 2;
inline constexpr int kSubstructure = 3;
inline constexpr int kService = 4;
inline constexpr int kProcess = 5;
inline constexpr int kProcedure = 6;
inline constexpr int kMacro = 7;
inline constexpr int kPackage = 11;
inline constexpr int kSystemType = 12;
inline constexpr int kBlockType = 13;
inline constexpr int kServiceType = 14;
inline constexpr int kProcessType = 15;
inline constexpr int kMSC = 16;
inline constexpr int kOperator = 19;
inline constexpr int kOverview = 20;
inline constexpr int kObjectModel = 21;
inline constexpr int kStateChart = 40;
inline constexpr int kDeployment = 50;
}  // namespace DiagramTypeCode

// The suffix of a code ("ssy" for 1 ...); "*" for a code without one.
std::string_view suffixOfDiagramType(int code);
// The code of a suffix, compared with regard to case; -1 for an unknown suffix.
int diagramTypeOfSuffix(std::string_view suffix);

}  // namespace krv
