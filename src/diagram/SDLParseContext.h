// The state of one run of the SDL grammar: the text, the scanner, the arena that owns every
// syntax node, and the error found. Each parse has its own context, so parses never share state.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagram/SDLParseSyntaxNode.h"

namespace krv {

// Entries of the grammar: one per kind of text.
enum class SDLStartSymbol {
  kName,
  kVirtualName,
  kProcedureReference,
  kProcessReference,
  kBlockReference,
  kSystemHeading,
  kBlockHeading,
  kProcessHeading,
  kServiceHeading,
  kSubstructureHeading,
  kSystemTypeHeading,
  kOperatorHeading,
  kProcedureHeading,
  kBlockTypeHeading,
  kProcessTypeHeading,
  kServiceTypeHeading,
  kMacroHeading,
  kPackageHeading,
  kUseClause,
  kClassAttribute,
  kClassOperation,
  kClassOperationParameter,
};

struct SDLParseContext {
  SDLParseContext(std::string_view t, SDLStartSymbol s) : text(t), startSymbol(s) {}

  template <class T, class... Args>
  T* make(Args&&... args) {
    auto node = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = node.get();
    nodes.push_back(std::move(node));
    return raw;
  }

  std::string_view text;
  SDLStartSymbol startSymbol;
  bool startSent = false;  // the start token has been handed to the parser
  void* scanner = nullptr;

  std::vector<std::unique_ptr<SDLParseSyntaxNode>> nodes;
  SDLParseSyntaxNode* root = nullptr;

  int scanPosition = 0;         // end of the last token read
  bool lastWasKeyword = false;  // the last token read was a keyword
  bool failed = false;
  std::string message;  // the parser's own message on failure
};

// Runs the grammar over ctx->text from ctx->startSymbol. On success ctx->root holds the node of
// the start symbol; on failure ctx->message holds the parser's or the scanner's message.
[[nodiscard]] bool runSDLGrammar(SDLParseContext* ctx);

// Scanner entry points, defined with the scanner. Open fails with ctx->message set.
[[nodiscard]] bool openSDLScanner(SDLParseContext* ctx);
void closeSDLScanner(SDLParseContext* ctx);

}  // namespace krv
