/*
 * Turns parsed SDL values back into text. entityKindWord and parameterKindText map codes to
 * keywords. The text() methods of the qualifier and the type expression build the written form
 * from those words and the stored names.
 */
#include "diagram/SDLItem.h"

namespace krv {

std::string_view entityKindWord(int kind) {
  switch (kind) {
    case kSDLSystem:
      return "system";
    case kSDLBlock:
      return "block";
    case kSDLSubstructure:
      return "substructure";
    case kSDLService:
      return "service";
    case kSDLProcess:
      return "process";
    case kSDLProcedure:
      return "procedure";
    case kSDLMacro:
      return "macrodefinition";
    case kSDLPackage:
      return "package";
    case kSDLSystemType:
      return "system type";
    case kSDLBlockType:
      return "block type";
    case kSDLServiceType:
      return "service type";
    case kSDLProcessType:
      return "process type";
    case kSDLOperator:
      return "operator";
    // Code 20 has no SDLEntityKind constant but still has its own word.
    case 20:
      return "overview";
    default:
      return "Unknown";
  }
}

std::string_view parameterKindText(int kind) {
  switch (kind) {
    case SDLParameterKind::kIn:
      return "in";
    case SDLParameterKind::kInOut:
      return "in/out";
    case SDLParameterKind::kNone:
      return "";
    default:
      return "Illegal kind";
  }
}

std::string SDLQualifier::text() const {
  if (items.empty()) return {};
  std::string out = "<<";
  for (size_t i = 0; i < items.size(); ++i) {
    // Steps are joined with '/', each written as keyword, space and name: kinds 1 and 2 named S
    // and B give "<<system S/block B>>".
    if (i > 0) out += '/';
    out += entityKindWord(items[i].kind);
    out += ' ';
    out += items[i].name;
  }
  return out + ">>";
}

std::string SDLTypeExpression::text() const {
  std::string out = qualifier.text() + name.value;
  // Without parameters no angle brackets are added: name X gives "X", and with values a and b it
  // gives "X<a,b>".
  if (parameters.values.empty()) return out;
  out += '<';
  for (size_t i = 0; i < parameters.values.size(); ++i) {
    if (i > 0) out += ',';
    out += parameters.values[i];
  }
  return out + '>';
}

}  // namespace krv
