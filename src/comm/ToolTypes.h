// Tool types: multiples of 1000 whose thousands equal the tool's message family, with their
// symbolic names ("SET_SDLE") and display names ("SDL Editor").
#pragma once

#include <string>
#include <string_view>

#include "comm/EnumConverter.h"

namespace krv {

enum : int {
  kSET_ILLEGAL = 0,
  kSET_POST = 1000,
  kSET_EXTERN = 2000,
  kSET_TRELLISOR = 5000,
  kSET_SDLE = 6000,
  kSET_ANALYZER = 19000,
};

struct ToolTypeInfo {
  int type;
  const char* symbol;
  const char* display;
  int textNumber;  // catalogue number of the display name
};

// Symbolic names (default "SET_ILLEGAL").
const EnumConverter& toolTypeNames();
// The row of type; nullptr for a type the table lacks.
const ToolTypeInfo* toolTypeInfo(int type);
// The display name through the message catalogue; "Illegal Tool Id" for an unknown type.
std::string toolDisplayNameOf(int type);
// Upper-cases name, prefixes "SET_" unless present and looks it up; 0 when unknown.
int toolTypeFromName(std::string_view name);

}  // namespace krv
