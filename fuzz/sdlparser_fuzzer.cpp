// Feeds arbitrary text to every SDL parse operation, and so to every start symbol of the grammar.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagram/SDLParser.h"

using namespace krv;

// Each parse gets the whole text; results are dropped, so only crashes, hangs and leaks count. The
// output objects are shared, so one call's leftovers are the next call's starting state, e.g. the
// name set by parseName goes on into parseVirtualName.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // One error object for every call, never cleared between them.
  SDLParseError err;
  SDLName name;
  SDLVirtuality virtuality;
  SDLExported exported;
  SDLInstance instances;
  SDLTypeExpression type;
  SDLDiagramType kind;
  (void)SDLParser::parseName(text, &name, &err);
  (void)SDLParser::parseVirtualName(text, &virtuality, &name, &err);
  (void)SDLParser::parseProcedureReference(text, &virtuality, &exported, &name, &err);
  (void)SDLParser::parseProcessReference(text, &name, &instances, &type, &err);
  (void)SDLParser::parseBlockReference(text, &name, &instances, &type, &err);
  (void)SDLParser::parseServiceReference(text, &name, &type, &err);
  (void)SDLParser::parseSystemHeading(text, &name, &type, &err);
  (void)SDLParser::parseNameHeading(text, &kind, &type, &err);
  (void)SDLParser::parseVirtualTypeHeading(text, &kind, &virtuality, &type, &err);
  (void)SDLParser::parseIdentifierHeading(text, &kind, &name, &err);
  std::vector<SDLName> packages;
  (void)SDLParser::parseUseClause(text, &packages, &err);
  SDLClassAttribute attribute;
  (void)SDLParser::parseClassAttribute(text, &attribute, &err);
  SDLClassOperation operation;
  (void)SDLParser::parseClassOperation(text, &operation, &err);
  SDLClassOperationParameter parameter;
  (void)SDLParser::parseClassOperationParameter(text, &parameter, &err);
  // The same string is passed as both of the last two outputs of parseMSCHeading, so they alias.
  std::string message;
  (void)SDLParser::validateName(text, &message);
  // Starts at zero; parseMSCHeading may write it.
  int msc = 0;
  (void)SDLParser::parseMSCHeading(text, &msc, &message, &message);
  return 0;
}
