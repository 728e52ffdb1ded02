// Parsing of the small SDL texts Trellisor reads: diagram names, headings, reference-symbol texts,
// package use clauses, object-model class member texts and MSC headings.
//
// Each operation returns true on success and fills the items it was given (a null item is not
// wanted). On failure it returns false, fills *err when given and leaves the items untouched.
// Each parse has its own scanner and syntax tree; parses share no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diagram/SDLItem.h"

namespace krv {

struct SDLParseError {
  int offset = -100;       // where in the text the error was found
  std::string message;     // the text shown to the user
  bool secondary = false;  // the offset is that of a construct, not the scanner's position
};

class SDLParser {
 public:
  // One SDL name.
  [[nodiscard]] static bool parseName(std::string_view text, SDLName* name, SDLParseError* err);
  // [virtual | redefined | finalized] name
  [[nodiscard]] static bool parseVirtualName(std::string_view text, SDLVirtuality* virtuality,
                                             SDLName* name, SDLParseError* err);
  // [virtuality] [exported [as identifier]] name
  [[nodiscard]] static bool parseProcedureReference(std::string_view text,
                                                    SDLVirtuality* virtuality,
                                                    SDLExported* exported, SDLName* name,
                                                    SDLParseError* err);
  // name [(initial, maximum)] [: type expression]
  [[nodiscard]] static bool parseProcessReference(std::string_view text, SDLName* name,
                                                  SDLInstance* instances, SDLTypeExpression* type,
                                                  SDLParseError* err);
  // name [(number)] [: type expression]
  [[nodiscard]] static bool parseBlockReference(std::string_view text, SDLName* name,
                                                SDLInstance* instances, SDLTypeExpression* type,
                                                SDLParseError* err);
  // name [: type expression]; a number of instances is refused.
  [[nodiscard]] static bool parseServiceReference(std::string_view text, SDLName* name,
                                                  SDLTypeExpression* type, SDLParseError* err);
  // system name [: type expression]
  [[nodiscard]] static bool parseSystemHeading(std::string_view text, SDLName* name,
                                               SDLTypeExpression* type, SDLParseError* err);

  // Headings of block, process, service, substructure, system type and operator diagrams, tried
  // in that order. The type expression holds the qualifier and the name.
  [[nodiscard]] static bool parseNameHeading(std::string_view text, SDLDiagramType* kind,
                                             SDLTypeExpression* name, SDLParseError* err);
  // Headings of procedure, block type, process type and service type diagrams, in that order.
  [[nodiscard]] static bool parseVirtualTypeHeading(std::string_view text, SDLDiagramType* kind,
                                                    SDLVirtuality* virtuality,
                                                    SDLTypeExpression* name, SDLParseError* err);
  // Headings of system, macro and package diagrams, in that order.
  [[nodiscard]] static bool parseIdentifierHeading(std::string_view text, SDLDiagramType* kind,
                                                   SDLName* name, SDLParseError* err);

  // use P; use Q / signal S; ... gives the package names in order. An empty text has none.
  [[nodiscard]] static bool parseUseClause(std::string_view text, std::vector<SDLName>* packages,
                                           SDLParseError* err);

  // Object-model class member texts.
  [[nodiscard]] static bool parseClassAttribute(std::string_view text, SDLClassAttribute* attribute,
                                                SDLParseError* err);
  [[nodiscard]] static bool parseClassOperation(std::string_view text, SDLClassOperation* operation,
                                                SDLParseError* err);
  [[nodiscard]] static bool parseClassOperationParameter(std::string_view text,
                                                         SDLClassOperationParameter* parameter,
                                                         SDLParseError* err);

  // The whole text, without surrounding white space, must be one SDL name.
  [[nodiscard]] static bool validateName(std::string_view text, std::string* err);

  // "MSC name" gives 16, "SubMSC name" 18; the rest of the text after the first blank is the name.
  [[nodiscard]] static bool parseMSCHeading(std::string_view text, int* kind, std::string* name,
                                            std::string* err);
};

// "Syntax error at" with the text around offset marked by "??", then the parser's own message
// (when there is one) on a new line.
std::string sdlSyntaxErrorMessage(std::string_view text, int offset, std::string_view message);

}  // namespace krv
