/*
 * Keeps one static table of tool types, each row with its symbolic name, display text and the
 * catalogue number of that text. The name converter, row lookup, display-name lookup and name
 * parsing are all derived from that table. The converter is built once on first use from the same
 * rows, so symbols and rows cannot diverge.
 */
#include "comm/ToolTypes.h"

#include <cctype>
#include <vector>

#include "app/StringCatalog.h"

namespace krv {
namespace {
// The code-generator kinds (20000 ... 98000) are never started as tools; their names are ours.
constexpr ToolTypeInfo kTools[] = {
    {0, "SET_ILLEGAL", "Illegal Tool Id", 1084},
    {1000, "SET_POST", "ViroDezadu", 1085},
    {2000, "SET_EXTERN", "Extern", 1086},
    {3000, "SET_KRV", "KRV", 1087},
    {4000, "SET_EDITOR", "Editor", 1088},
    {5000, "SET_TRELLISOR", "Trellisor", 1089},
    {6000, "SET_SDLE", "SDL Editor", 1090},
    {7000, "SET_MSCE", "MSC Editor", 1091},
    {8000, "SET_KRVGATE", "KRV Gate", 1092},
    {9000, "SET_INFOSERVER", "Info Server", 1093},
    {10000, "SET_FILEVIEWER", "Search List Manager", 1094},
    {11000, "SET_COVERAGEVIEWER", "Coverage Viewer", 1095},
    {12000, "SET_XREFVIEWER", "X-Ref Viewer", 1096},
    {13000, "SET_TYPEVIEWER", "Type Viewer", 1097},
    {14000, "SET_TREEVIEWER", "Tree Viewer", 1098},
    {15000, "SET_OVERVIEW", "Overview", 1099},
    {16000, "SET_HELP", "Help", 1100},
    {17000, "SET_PREFERENCES", "Preferences", 1101},
    {18000, "SET_SIMULATOR_UI", "Simulator UI", 1102},
    {19000, "SET_ANALYZER", "Analyzer", 1103},
    {20000, "SET_CODEGEN_20", "Code Generator 20", 1109},
    {21000, "SET_CODEGEN_21", "Code Generator 21", 1121},
    {24000, "SET_GRPR", "GR-to-PR", 1104},
    {25000, "SET_VALIDATOR", "EXPLORER", 1105},
    {26000, "SET_SIMULATOR", "SIMULATOR", 1106},
    {27000, "SET_SDLENV", "SDL Env", 1107},
    {28000, "SET_CODEGEN_28", "Code Generator 28", 1122},
    {29000, "SET_CODEGEN_29", "Code Generator 29", 1123},
    {30000, "SET_CODEGEN_30", "Code Generator 30", 1124},
    {31000, "SET_CODEGEN_31", "Code Generator 31", 1125},
    {32000, "SET_LINK", "Link", 1108},
    {33000, "SET_CODEGEN_33", "Code Generator 33", 1126},
    {35000, "SET_OME", "OM/SC/HMSC/DP Editor", 1110},
    {36000, "SET_OMINFOSERVER", "OM InfoServer", 1111},
    {37000, "SET_SYSTEMLOG", "System Log", 1112},
    {38000, "SET_TE", "Text Editor", 1113},
    {39000, "SET_TE_EXTERN", "Extern Text Editor", 1114},
    {40000, "IET_BASE", "Pellarin", 1115},
    {50000, "SET_ASN2SDL", "ASN 2 SDL", 1118},
    {51000, "SET_H2SDL", "H 2 SDL", 1119},
    {55000, "SET_WELCOME", "Welcome", 1116},
    {56000, "SET_TE_WORD", "Word Editor", 1117},
    {58000, "SET_CPP2SDL", "CPP 2 SDL", 1120},
    {76000, "SET_CODEGEN_76", "Code Generator 76", 1127},
    {98000, "SET_CODEGEN_98", "Code Generator 98", 1128},
};

// Copies the type and symbol of every row in table order, then appends a {-1, nullptr} pair.
std::vector<EnumPair> makePairs() {
  std::vector<EnumPair> pairs;
  for (const ToolTypeInfo& t : kTools) pairs.push_back(EnumPair{t.type, t.symbol});
  pairs.push_back(EnumPair{-1, nullptr});
  return pairs;
}
}  // namespace

const EnumConverter& toolTypeNames() {
  // Both statics are built on the first call and live until program exit. pairs is constructed
  // first, so it is destroyed after the converter that was built from it.
  static const std::vector<EnumPair> pairs = makePairs();
  static const EnumConverter converter(pairs, 0, "SET_ILLEGAL");
  return converter;
}

// A linear search over the rows. The returned pointer points into the static table and stays valid
// for the program's life.
const ToolTypeInfo* toolTypeInfo(int type) {
  for (const ToolTypeInfo& t : kTools)
    if (t.type == type) return &t;
  return nullptr;
}

std::string toolDisplayNameOf(int type) {
  const ToolTypeInfo* t = toolTypeInfo(type);
  // An unknown type falls back to row 0, so its catalogue number and its "Illegal Tool Id" text
  // are passed on.
  if (!t) t = &kTools[0];
  return formatMessage(t->textNumber, t->display);
}

// Examples: "sdle" becomes "SET_SDLE" and yields 6000, while "set_sdle" is already prefixed after
// upper-casing. The cast to unsigned char keeps toupper defined for bytes above 127.
int toolTypeFromName(std::string_view name) {
  std::string upper;
  for (char c : name)
    upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  // rfind at position 0 only tests whether the string starts with "SET_".
  if (upper.rfind("SET_", 0) != 0) upper = "SET_" + upper;
  return static_cast<int>(toolTypeNames().number(upper));
}

}  // namespace krv
