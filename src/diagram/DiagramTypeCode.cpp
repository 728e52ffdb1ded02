#include "diagram/DiagramTypeCode.h"

namespace krv {
namespace {

struct SuffixRow {
  int code;
  std::string_view suffix;
};

// Code to suffix. Several codes share "vork"; going back, "vork" gives 30.
constexpr SuffixRow kSuffixes[] = {
    {1, "ssy"},   {2, "sbk"},   {3, "ssu"},   {4, "ssv"},   {5, "spr"},   {6, "spd"},  {7, "smc"},
    {11, "sun"},  {12, "sst"},  {13, "sbt"},  {14, "svt"},  {15, "spt"},  {16, "msc"}, {19, "sop"},
    {20, "sov"},  {21, "som"},  {24, "vork"}, {25, "vork"}, {26, "vork"}, {27, "isi"}, {28, "ifv"},
    {29, "vork"}, {30, "vork"}, {32, "doc"},  {33, "txt"},  {34, "asn"},  {35, "h"},   {36, "idl"},
    {39, "mrm"},  {40, "ssc"},  {41, "bld"},  {50, "sdp"},  {51, "pr"},   {56, "sel"}, {57, "cui"},
    {58, "ttw"},  {59, "rpy"},
};

// Suffix to code where that direction differs from the table above.
constexpr SuffixRow kSuffixOverrides[] = {{30, "vork"}, {30, "mp"}, {58, "ttp"}};

}  // namespace

std::string_view suffixOfDiagramType(int code) {
  for (const SuffixRow& row : kSuffixes)
    if (row.code == code) return row.suffix;
  return "*";
}

int diagramTypeOfSuffix(std::string_view suffix) {
  for (const SuffixRow& row : kSuffixOverrides)
    if (row.suffix == suffix) return row.code;
  for (const SuffixRow& row : kSuffixes)
    if (row.suffix == suffix) return row.code;
  return -1;
}

}  // namespace krv
