// Syntax nodes built by the SDL grammar. Every node lives in the arena of its parse
// (SDLParseContext), so the pointers between nodes never own anything and a failed parse
// releases all it built when its context goes away.
#pragma once

#include <string>
#include <vector>

namespace krv {

struct SDLParseSyntaxNode {
  SDLParseSyntaxNode(int s, int e) : start(s), end(e) {}
  virtual ~SDLParseSyntaxNode() = default;
  int start;  // offsets of the node's text: [start, end)
  int end;
};

// A token: keywords and special characters carry only their offsets.
struct SDLParseLEXNode : SDLParseSyntaxNode {
  using SDLParseSyntaxNode::SDLParseSyntaxNode;
};

struct SDLParseLEXNameNode : SDLParseLEXNode {
  SDLParseLEXNameNode(int s, int e, std::string t) : SDLParseLEXNode(s, e), text(std::move(t)) {}
  std::string text;  // as written
};

struct SDLParseLEXIntegerNode : SDLParseLEXNode {
  SDLParseLEXIntegerNode(int s, int e, std::string t) : SDLParseLEXNode(s, e), text(std::move(t)) {}
  std::string text;  // the digits as written
};

struct SDLParseName : SDLParseSyntaxNode {
  SDLParseName(int s, int e, std::string t) : SDLParseSyntaxNode(s, e), text(std::move(t)) {}
  std::string text;
};

struct SDLParsePathItem : SDLParseSyntaxNode {
  SDLParsePathItem(int s, int e, int k, SDLParseName* n)
      : SDLParseSyntaxNode(s, e), kind(k), name(n) {}
  int kind;
  SDLParseName* name;
};

struct SDLParseQualifier : SDLParseSyntaxNode {
  using SDLParseSyntaxNode::SDLParseSyntaxNode;
  std::vector<SDLParsePathItem*> items;
};

struct SDLParseIdentifier : SDLParseSyntaxNode {
  SDLParseIdentifier(int s, int e, SDLParseQualifier* q, SDLParseName* n)
      : SDLParseSyntaxNode(s, e), qualifier(q), name(n) {}
  SDLParseQualifier* qualifier;  // may be null
  SDLParseName* name;
};

// 0 virtual, 1 redefined, 2 finalized.
struct SDLParseVirtuality : SDLParseSyntaxNode {
  SDLParseVirtuality(int s, int e, int v) : SDLParseSyntaxNode(s, e), value(v) {}
  int value;
};

struct SDLParseExported : SDLParseSyntaxNode {
  SDLParseExported(int s, int e, SDLParseIdentifier* as) : SDLParseSyntaxNode(s, e), asName(as) {}
  SDLParseIdentifier* asName;  // "exported as <identifier>", may be null
};

// A list of expression spans, used for actual context parameters.
struct SDLParseSpanList : SDLParseSyntaxNode {
  using SDLParseSyntaxNode::SDLParseSyntaxNode;
  std::vector<SDLParseSyntaxNode*> spans;
};

struct SDLParseTypeExpression : SDLParseSyntaxNode {
  SDLParseTypeExpression(int s, int e, SDLParseIdentifier* b, SDLParseSpanList* p)
      : SDLParseSyntaxNode(s, e), base(b), parameters(p) {}
  SDLParseIdentifier* base;
  SDLParseSpanList* parameters;  // may be null
};

// Expressions are kept as spans of the text; a null span is an omitted number.
struct SDLParseNumberOfBlockInstances : SDLParseSyntaxNode {
  SDLParseNumberOfBlockInstances(int s, int e, SDLParseSyntaxNode* n)
      : SDLParseSyntaxNode(s, e), number(n) {}
  SDLParseSyntaxNode* number;
};

struct SDLParseNumberOfProcessInstances : SDLParseSyntaxNode {
  SDLParseNumberOfProcessInstances(int s, int e, SDLParseSyntaxNode* i, SDLParseSyntaxNode* m)
      : SDLParseSyntaxNode(s, e), initial(i), maximum(m) {}
  SDLParseSyntaxNode* initial;
  SDLParseSyntaxNode* maximum;
};

struct SDLParseProcedurePreamble : SDLParseSyntaxNode {
  SDLParseProcedurePreamble(int s, int e, SDLParseVirtuality* v, SDLParseExported* x)
      : SDLParseSyntaxNode(s, e), virtuality(v), exported(x) {}
  SDLParseVirtuality* virtuality;  // may be null
  SDLParseExported* exported;      // may be null
};

// Block and process references: name, number of instances, type expression.
struct SDLParseBlockReference : SDLParseSyntaxNode {
  SDLParseBlockReference(int s, int e, SDLParseName* n, SDLParseNumberOfBlockInstances* i,
                         SDLParseTypeExpression* t)
      : SDLParseSyntaxNode(s, e), name(n), instances(i), type(t) {}
  SDLParseName* name;
  SDLParseNumberOfBlockInstances* instances;
  SDLParseTypeExpression* type;
};

struct SDLParseProcessReference : SDLParseSyntaxNode {
  SDLParseProcessReference(int s, int e, SDLParseName* n, SDLParseNumberOfProcessInstances* i,
                           SDLParseTypeExpression* t)
      : SDLParseSyntaxNode(s, e), name(n), instances(i), type(t) {}
  SDLParseName* name;
  SDLParseNumberOfProcessInstances* instances;
  SDLParseTypeExpression* type;
};

struct SDLParseProcedureReference : SDLParseSyntaxNode {
  SDLParseProcedureReference(int s, int e, SDLParseProcedurePreamble* p, SDLParseName* n)
      : SDLParseSyntaxNode(s, e), preamble(p), name(n) {}
  SDLParseProcedurePreamble* preamble;
  SDLParseName* name;
};

// A name with an optional virtuality (type references).
struct SDLParseTypeNameReference : SDLParseSyntaxNode {
  SDLParseTypeNameReference(int s, int e, SDLParseVirtuality* v, SDLParseName* n)
      : SDLParseSyntaxNode(s, e), virtuality(v), name(n) {}
  SDLParseVirtuality* virtuality;
  SDLParseName* name;
};

struct SDLParseNameReference : SDLParseSyntaxNode {
  SDLParseNameReference(int s, int e, SDLParseName* n) : SDLParseSyntaxNode(s, e), name(n) {}
  SDLParseName* name;
};

// Kind keyword and a possibly qualified name.
struct SDLParseNameHeading : SDLParseSyntaxNode {
  SDLParseNameHeading(int s, int e, int k, SDLParseIdentifier* i)
      : SDLParseSyntaxNode(s, e), kind(k), identifier(i) {}
  int kind;
  SDLParseIdentifier* identifier;
};

// Kind keyword, identifier and (for systems) an optional type expression.
struct SDLParseIdentifierHeading : SDLParseSyntaxNode {
  SDLParseIdentifierHeading(int s, int e, int k, SDLParseIdentifier* i, SDLParseTypeExpression* t)
      : SDLParseSyntaxNode(s, e), kind(k), identifier(i), type(t) {}
  int kind;
  SDLParseIdentifier* identifier;
  SDLParseTypeExpression* type;  // may be null
};

struct SDLParseVirtualTypeHeading : SDLParseSyntaxNode {
  SDLParseVirtualTypeHeading(int s, int e, int k, SDLParseProcedurePreamble* p,
                             SDLParseIdentifier* i)
      : SDLParseSyntaxNode(s, e), kind(k), preamble(p), identifier(i) {}
  int kind;
  SDLParseProcedurePreamble* preamble;
  SDLParseIdentifier* identifier;
};

struct SDLParseUseClause : SDLParseSyntaxNode {
  using SDLParseSyntaxNode::SDLParseSyntaxNode;
  std::vector<SDLParseName*> packages;
};

// 0 in, 1 in/out, 2 none.
struct SDLParseParameterKind : SDLParseSyntaxNode {
  SDLParseParameterKind(int s, int e, int v) : SDLParseSyntaxNode(s, e), value(v) {}
  int value;
};

struct SDLParseClassAttribute : SDLParseSyntaxNode {
  SDLParseClassAttribute(int s, int e, SDLParseName* n, SDLParseTypeExpression* t,
                         SDLParseSyntaxNode* v)
      : SDLParseSyntaxNode(s, e), name(n), type(t), initialValue(v) {}
  SDLParseName* name;
  SDLParseTypeExpression* type;      // may be null
  SDLParseSyntaxNode* initialValue;  // span, may be null
};

struct SDLParseClassOperationParameter : SDLParseSyntaxNode {
  SDLParseClassOperationParameter(int s, int e, SDLParseParameterKind* k, SDLParseName* n,
                                  SDLParseTypeExpression* t)
      : SDLParseSyntaxNode(s, e), kind(k), name(n), type(t) {}
  SDLParseParameterKind* kind;  // may be null: no kind written
  SDLParseName* name;
  SDLParseTypeExpression* type;  // may be null
};

struct SDLParseClassOperationParameterList : SDLParseSyntaxNode {
  using SDLParseSyntaxNode::SDLParseSyntaxNode;
  std::vector<SDLParseClassOperationParameter*> parameters;
};

struct SDLParseClassOperation : SDLParseSyntaxNode {
  SDLParseClassOperation(int s, int e, SDLParseName* n, SDLParseClassOperationParameterList* p,
                         SDLParseTypeExpression* r)
      : SDLParseSyntaxNode(s, e), name(n), parameters(p), result(r) {}
  SDLParseName* name;
  SDLParseClassOperationParameterList* parameters;  // may be null
  SDLParseTypeExpression* result;                   // may be null
};

}  // namespace krv
