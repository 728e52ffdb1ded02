/*
 * Turns diagram heading and reference texts into the SDL result structs. Each entry point builds a
 * fresh SDLParseContext for one start symbol and runs the grammar through run. run refuses
 * overlong texts and turns a failure into an SDLParseError with a clamped offset and a marked
 * excerpt. On success the root is cast to the node class that symbol builds, and positions and
 * source spans are copied into the caller's outputs. Heading groups go through tryHeadings, which
 * tries several start symbols and reports the failure furthest into the text.
 */
#include "diagram/SDLParser.h"

#include <algorithm>
#include <cassert>
#include <span>

#include "app/StringCatalog.h"
#include "diagram/SDLParseContext.h"

namespace krv {

namespace {

// Numbers of instances this long or longer are shown as "...".
constexpr size_t kLongNumber = 7;
// Offsets are ints; longer texts are refused before the scanner sees them.
constexpr size_t kMaxTextLength = 1u << 30;
// Characters shown on each side of the "??" marker.
constexpr size_t kContext = 10;

// The length test comes first, so a text over kMaxTextLength never reaches the grammar. It fails
// with the plain "syntax error" message at offset 0, because scanPosition has not moved.
bool run(SDLParseContext& ctx, SDLParseError* err) {
  if (ctx.text.size() <= kMaxTextLength && runSDLGrammar(&ctx)) return true;
  if (ctx.text.size() > kMaxTextLength) ctx.message = "syntax error";
  if (err) {
    int length = static_cast<int>(std::min(ctx.text.size(), kMaxTextLength));
    // The scanner's last position is clamped to the text, so the offset always lies within [0,
    // length].
    err->offset = std::clamp(ctx.scanPosition, 0, length);
    err->message = sdlSyntaxErrorMessage(ctx.text, err->offset, ctx.message);
    // false marks a grammar failure; parseServiceReference sets true for its own check.
    err->secondary = false;
  }
  return false;
}

void setPosition(const SDLParseSyntaxNode* node, SDLItem* item) {
  item->present = true;
  item->start = node->start;
  item->end = node->end;
}

// Spans return the text as written, including any spacing inside the span.
std::string textOf(const SDLParseContext& ctx, const SDLParseSyntaxNode* node) {
  return std::string(ctx.text.substr(node->start, node->end - node->start));
}

// The output is reset first so that no field from an earlier use survives; node must not be null.
void copyName(const SDLParseName* node, SDLName* out) {
  if (!out) return;
  *out = SDLName{};
  setPosition(node, out);
  out->value = node->text;
}

// An absent node leaves the default, not present. Example: redefined is 1 in the grammar and
// becomes 2 here. A value outside 0..2 leaves the item present with the default value.
void copyVirtuality(const SDLParseVirtuality* node, SDLVirtuality* out) {
  if (!out) return;
  *out = SDLVirtuality{};
  if (!node) return;
  setPosition(node, out);
  // The grammar numbers the keywords virtual, redefined, finalized from 0.
  if (node->value >= 0 && node->value <= 2) out->value = node->value + 1;
}

void copyQualifier(const SDLParseQualifier* node, SDLQualifier* out) {
  *out = SDLQualifier{};
  // A missing or empty qualifier leaves out not present; out itself must not be null.
  if (!node || node->items.empty()) return;
  setPosition(node, out);
  for (const SDLParsePathItem* step : node->items) {
    SDLPathItem item;
    setPosition(step, &item);
    item.kind = step->kind;
    item.name = step->name->text;
    out->items.push_back(std::move(item));
  }
}

// A qualified name as the qualifier and base name of a type expression.
void copyIdentifier(const SDLParseIdentifier* node, SDLTypeExpression* out) {
  if (!out) return;
  *out = SDLTypeExpression{};
  setPosition(node, out);
  copyQualifier(node->qualifier, &out->qualifier);
  copyName(node->name, &out->name);
}

void copyTypeExpression(const SDLParseContext& ctx, const SDLParseTypeExpression* node,
                        SDLTypeExpression* out) {
  if (!out) return;
  if (!node) {
    *out = SDLTypeExpression{};
    return;
  }
  // The base sets the qualifier, the name and a provisional position. The following setPosition
  // then widens the position to the whole expression, parameters included, so these two steps must
  // stay in this order.
  copyIdentifier(node->base, out);
  setPosition(node, out);
  if (!node->parameters) return;
  setPosition(node->parameters, &out->parameters);
  // Each actual parameter is kept only as its source text.
  for (const SDLParseSyntaxNode* value : node->parameters->spans) {
    out->parameters.values.push_back(textOf(ctx, value));
  }
}

std::string numberText(const SDLParseContext& ctx, const SDLParseSyntaxNode* number) {
  return number ? textOf(ctx, number) : std::string();
}

std::string blockInstanceText(const SDLParseContext& ctx,
                              const SDLParseNumberOfBlockInstances* node) {
  std::string number = numberText(ctx, node->number);
  // Example: "(5)" for 5, "()" for an omitted number, and "(...)" for any number text of seven or
  // more characters, such as 1000000.
  return number.size() >= kLongNumber ? "(...)" : "(" + number + ")";
}

std::string processInstanceText(const SDLParseContext& ctx,
                                const SDLParseNumberOfProcessInstances* node) {
  std::string initial = numberText(ctx, node->initial);
  std::string maximum = numberText(ctx, node->maximum);
  // Example: initial 1 and maximum 10 give "(1,10)", no maximum gives "(1)", and initial 1000000
  // with maximum 10 gives "(...,10)".
  std::string out = initial.size() >= kLongNumber ? "(..." : "(" + initial;
  if (maximum.empty()) return out + ")";
  return out + (maximum.size() >= kLongNumber ? ",...)" : "," + maximum + ")");
}

void copyInstances(const SDLParseSyntaxNode* node, std::string text, SDLInstance* out) {
  if (!out) return;
  *out = SDLInstance{};
  // No node leaves the item not present, even when text was passed.
  if (!node) return;
  setPosition(node, out);
  out->value = std::move(text);
}

template <class Node>
const Node* rootOf(const SDLParseContext& ctx) {
  // The start token decides the root's class; a mismatch is a fault of the grammar.
  const Node* node = dynamic_cast<const Node*>(ctx.root);
  // dynamic_cast yields null for a root of another class, which trips the assert.
  assert(node && "SDL grammar built an unexpected root");
  return node;
}

// One start symbol of a heading group and the diagram type it stands for.
struct HeadingAttempt {
  SDLStartSymbol symbol;
  // The diagram type reported in kind->value when this symbol parses.
  int kind;
};

// Parses with each start symbol in turn and hands the first success to copy. When all fail, the
// error reported is the one found furthest into the text.
template <class Copy>
bool tryHeadings(std::string_view text, std::span<const HeadingAttempt> attempts,
                 SDLDiagramType* kind, SDLParseError* err, Copy copy) {
  SDLParseError best;  // offset -100 until the first attempt fails
  for (const HeadingAttempt& attempt : attempts) {
    // Each attempt gets a fresh context, so the nodes of a failed attempt are released before the
    // next attempt starts.
    SDLParseContext ctx(text, attempt.symbol);
    SDLParseError error;
    if (run(ctx, &error)) {
      if (kind) {
        *kind = SDLDiagramType{};
        // The diagram type's position is the whole span of the root node.
        setPosition(ctx.root, kind);
        kind->value = attempt.kind;
      }
      copy(ctx);
      return true;
    }
    // The first failure is always kept, later ones only when they are strictly further. Failures
    // at 6 and then 10 report 10, and a tie keeps the earlier attempt.
    if (&attempt == attempts.data() || error.offset > best.offset) best = error;
  }
  // err is written only when every attempt failed.
  if (err) *err = best;
  return false;
}

std::string_view stripped(std::string_view text) {
  // Only these ASCII blanks count; a text made of nothing else gives an empty view.
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The four-iterator std::equal also requires equal lengths; only A to Z are folded, so other
  // letters must match exactly.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::string sdlSyntaxErrorMessage(std::string_view text, int offset, std::string_view message) {
  size_t at = static_cast<size_t>(
      std::clamp(offset, 0, static_cast<int>(std::min(text.size(), kMaxTextLength))));
  size_t from = at > kContext ? at - kContext : 0;
  size_t to = std::min(text.size(), at + kContext);
  std::string out = formatMessage(1006, "Syntax error at");
  out += " \"";
  if (from > 0) out += "...";
  out.append(text.substr(from, at - from));
  out += "??";
  out.append(text.substr(at, to - at));
  if (to < text.size()) out += "...";
  out += '"';
  // The parser's own message, when there is one, goes on a second line.
  if (!message.empty()) {
    out += '\n';
    out.append(message);
  }
  return out;
}

bool SDLParser::parseName(std::string_view text, SDLName* name, SDLParseError* err) {
  SDLParseContext ctx(text, SDLStartSymbol::kName);
  if (!run(ctx, err)) return false;
  copyName(rootOf<SDLParseName>(ctx), name);
  return true;
}

bool SDLParser::parseVirtualName(std::string_view text, SDLVirtuality* virtuality, SDLName* name,
                                 SDLParseError* err) {
  SDLParseContext ctx(text, SDLStartSymbol::kVirtualName);
  if (!run(ctx, err)) return false;
  const auto* node = rootOf<SDLParseTypeNameReference>(ctx);
  copyVirtuality(node->virtuality, virtuality);
  copyName(node->name, name);
  return true;
}

bool SDLParser::parseProcedureReference(std::string_view text, SDLVirtuality* virtuality,
                                        SDLExported* exported, SDLName* name, SDLParseError* err) {
  SDLParseContext ctx(text, SDLStartSymbol::kProcedureReference);
  if (!run(ctx, err)) return false;
  const auto* node = rootOf<SDLParseProcedureReference>(ctx);
  copyVirtuality(node->preamble->virtuality, virtuality);
  // Only presence and position are reported for exported; an "as" name is not copied.
  if (exported) {
    *exported = SDLExported{};
    if (node->preamble->exported) setPosition(node->preamble->exported, exported);
  }
  copyName(node->name, name);
  return true;
}

bool SDLParser::parseProcessReference(std::string_view text, SDLName* name, SDLInstance* instances,
                                      SDLTypeExpression* type, SDLParseError* err) {
  SDLParseContext ctx(text, SDLStartSymbol::kProcessReference);
  if (!run(ctx, err)) return false;
  const auto* node = rootOf<SDLParseProcessReference>(ctx);
  copyName(node->name, name);
  copyInstances(node->instances,
                node->instances ? processInstanceText(ctx, node->instances) : std::string(),
                instances);
  copyTypeExpression(ctx, node->type, type);
  return true;
}

bool SDLParser::parseBlockReference(std::string_view text, SDLName* name, SDLInstance* instances,
                                    SDLTypeExpression* type, SDLParseError* err) {
  SDLParseContext ctx(text, SDLStartSymbol::kBlockReference);
  if (!run(ctx, err)) return false;
  const auto* node = rootOf<SDLParseBlockReference>(ctx);
  copyName(node->name, name);
  copyInstances(node->instances,
                node->instances ? blockInstanceText(ctx, node->instances) : std::string(),
                instances);
  copyTypeExpression(ctx, node->type, type);
  return true;
}

bool SDLParser::parseServiceReference(std::string_view text, SDLName* name, SDLTypeExpression* type,
                                      SDLParseError* err) {
  // Services share the process reference grammar. Instances that the grammar accepts are refused
  // afterwards as a secondary error at the instances' start offset.
  SDLParseContext ctx(text, SDLStartSymbol::kProcessReference);
  if (!run(ctx, err)) return false;
  const auto* node = rootOf<SDLParseProcessReference>(ctx);
  if (node->instances) {
    if (err) {
      err->offset = node->instances->start;
      err->message = formatMessage(1020, "A service must not have instances");
      err->secondary = true;
    }
    return false;
  }
  copyName(node->name, name);
  copyTypeExpression(ctx, node->type, type);
  return true;
}

bool SDLParser::parseSystemHeading(std::string_view text, SDLName* name, SDLTypeExpression* type,
                                   SDLParseError* err) {
  SDLParseContext ctx(text, SDLStartSymbol::kSystemHeading);
  if (!run(ctx, err)) return false;
  const auto* node = rootOf<SDLParseIdentifierHeading>(ctx);
  // Only the identifier's name is reported; its qualifier is dropped.
  copyName(node->identifier->name, name);
  copyTypeExpression(ctx, node->type, type);
  return true;
}

bool SDLParser::parseNameHeading(std::string_view text, SDLDiagramType* kind,
                                 SDLTypeExpression* name, SDLParseError* err) {
  // Order matters: the first symbol that parses decides the diagram type.
  static constexpr HeadingAttempt kAttempts[] = {
      {SDLStartSymbol::kBlockHeading, kSDLBlock},
      {SDLStartSymbol::kProcessHeading, kSDLProcess},
      {SDLStartSymbol::kServiceHeading, kSDLService},
      {SDLStartSymbol::kSubstructureHeading, kSDLSubstructure},
      {SDLStartSymbol::kSystemTypeHeading, kSDLSystemType},
      {SDLStartSymbol::kOperatorHeading, kSDLOperator},
  };
  return tryHeadings(text, kAttempts, kind, err, [&](const SDLParseContext& ctx) {
    copyIdentifier(rootOf<SDLParseNameHeading>(ctx)->identifier, name);
  });
}

bool SDLParser::parseVirtualTypeHeading(std::string_view text, SDLDiagramType* kind,
                                        SDLVirtuality* virtuality, SDLTypeExpression* name,
                                        SDLParseError* err) {
  static constexpr HeadingAttempt kAttempts[] = {
      {SDLStartSymbol::kProcedureHeading, kSDLProcedure},
      {SDLStartSymbol::kBlockTypeHeading, kSDLBlockType},
      {SDLStartSymbol::kProcessTypeHeading, kSDLProcessType},
      {SDLStartSymbol::kServiceTypeHeading, kSDLServiceType},
  };
  return tryHeadings(text, kAttempts, kind, err, [&](const SDLParseContext& ctx) {
    const auto* node = rootOf<SDLParseVirtualTypeHeading>(ctx);
    copyVirtuality(node->preamble->virtuality, virtuality);
    copyIdentifier(node->identifier, name);
  });
}

bool SDLParser::parseIdentifierHeading(std::string_view text, SDLDiagramType* kind, SDLName* name,
                                       SDLParseError* err) {
  static constexpr HeadingAttempt kAttempts[] = {
      {SDLStartSymbol::kSystemHeading, kSDLSystem},
      {SDLStartSymbol::kMacroHeading, kSDLMacro},
      {SDLStartSymbol::kPackageHeading, kSDLPackage},
  };
  return tryHeadings(text, kAttempts, kind, err, [&](const SDLParseContext& ctx) {
    // Only the name is copied; a system heading's type expression is ignored here.
    copyName(rootOf<SDLParseIdentifierHeading>(ctx)->identifier->name, name);
  });
}

bool SDLParser::parseUseClause(std::string_view text, std::vector<SDLName>* packages,
                               SDLParseError* err) {
  SDLParseContext ctx(text, SDLStartSymbol::kUseClause);
  if (!run(ctx, err)) return false;
  // A null list only checks the syntax. The list is cleared only on success, so on failure it
  // keeps its old entries.
  if (!packages) return true;
  packages->clear();
  for (const SDLParseName* package : rootOf<SDLParseUseClause>(ctx)->packages) {
    copyName(package, &packages->emplace_back());
  }
  return true;
}

namespace {

void copyParameter(const SDLParseContext& ctx, const SDLParseClassOperationParameter* node,
                   SDLClassOperationParameter* out) {
  *out = SDLClassOperationParameter{};
  setPosition(node, out);
  // Without a written kind the default kind stays, not present.
  if (node->kind) {
    setPosition(node->kind, &out->kind);
    out->kind.value = node->kind->value;
  }
  copyName(node->name, &out->name);
  copyTypeExpression(ctx, node->type, &out->type);
}

}  // namespace

bool SDLParser::parseClassAttribute(std::string_view text, SDLClassAttribute* attribute,
                                    SDLParseError* err) {
  SDLParseContext ctx(text, SDLStartSymbol::kClassAttribute);
  if (!run(ctx, err)) return false;
  // A null output only checks the syntax.
  if (!attribute) return true;
  const auto* node = rootOf<SDLParseClassAttribute>(ctx);
  *attribute = SDLClassAttribute{};
  setPosition(node, attribute);
  copyName(node->name, &attribute->name);
  copyTypeExpression(ctx, node->type, &attribute->type);
  if (node->initialValue) {
    setPosition(node->initialValue, &attribute->initialValue);
    // The initial value, like type parameters, is kept as source text.
    attribute->initialValue.value = textOf(ctx, node->initialValue);
  }
  return true;
}

bool SDLParser::parseClassOperation(std::string_view text, SDLClassOperation* operation,
                                    SDLParseError* err) {
  SDLParseContext ctx(text, SDLStartSymbol::kClassOperation);
  if (!run(ctx, err)) return false;
  if (!operation) return true;
  const auto* node = rootOf<SDLParseClassOperation>(ctx);
  *operation = SDLClassOperation{};
  setPosition(node, operation);
  copyName(node->name, &operation->name);
  if (node->parameters) {
    setPosition(node->parameters, &operation->parameters);
    for (const SDLParseClassOperationParameter* parameter : node->parameters->parameters) {
      copyParameter(ctx, parameter, &operation->parameters.parameters.emplace_back());
    }
  }
  copyTypeExpression(ctx, node->result, &operation->result);
  return true;
}

bool SDLParser::parseClassOperationParameter(std::string_view text,
                                             SDLClassOperationParameter* parameter,
                                             SDLParseError* err) {
  SDLParseContext ctx(text, SDLStartSymbol::kClassOperationParameter);
  if (!run(ctx, err)) return false;
  if (parameter) copyParameter(ctx, rootOf<SDLParseClassOperationParameter>(ctx), parameter);
  return true;
}

bool SDLParser::validateName(std::string_view text, std::string* err) {
  // Leading and trailing ASCII blanks are ignored, e.g. "  Alarm " is checked as "Alarm".
  std::string_view name = stripped(text);
  if (name.empty()) {
    if (err) *err = formatMessage(1007, "Name must not be empty");
    return false;
  }
  SDLName parsed;
  // A parsed value whose length differs from the stripped text is refused. The grammar's detail is
  // discarded, because err is passed as null.
  if (parseName(name, &parsed, nullptr) && parsed.value.size() == name.size()) return true;
  if (err) *err = formatMessage(1008, "Name is not a legal SDL name");
  return false;
}

bool SDLParser::parseMSCHeading(std::string_view text, int* kind, std::string* name,
                                std::string* err) {
  // No grammar is used: the word is the text up to the first space, so a tab does not separate it
  // and "MSC\tLogin" is refused.
  size_t blank = text.find(' ');
  std::string_view word = text.substr(0, blank);
  int code = 0;
  // Compared without regard to case: composed headings write the word in lower case.
  if (equalsIgnoringCase(word, "MSC")) {
    code = kSDLMSC;
  } else if (equalsIgnoringCase(word, "SubMSC")) {
    code = kSDLSubMSC;
  } else {
    if (err) *err = formatMessage(1021, "Heading must start with MSC or SubMSC");
    return false;
  }
  if (kind) *kind = code;
  if (name)
    *name = blank == std::string_view::npos ? std::string() : std::string(text.substr(blank + 1));
  return true;
}

}  // namespace krv
