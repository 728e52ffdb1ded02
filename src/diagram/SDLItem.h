// Results of parsing small SDL texts (names, headings, reference-symbol texts, use clauses,
// class member texts): value objects that remember where in the text they were found.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

// Document type codes that SDL texts can name (kind keywords and qualifier path items).
enum SDLEntityKind : int {
  kSDLUnknownKind = 0,
  kSDLSystem = 1,
  kSDLBlock = 2,
  kSDLSubstructure = 3,
  kSDLService = 4,
  kSDLProcess = 5,
  kSDLProcedure = 6,
  kSDLMacro = 7,
  kSDLPackage = 11,
  kSDLSystemType = 12,
  kSDLBlockType = 13,
  kSDLServiceType = 14,
  kSDLProcessType = 15,
  kSDLMSC = 16,
  kSDLSubMSC = 18,
  kSDLOperator = 19,
};

// "system", "block type", ... for a kind code; "Unknown" for any other code.
std::string_view entityKindWord(int kind);

// Base of every result: whether the construct occurred, and its offsets [start, end) in the text.
struct SDLItem {
  virtual ~SDLItem() = default;
  bool present = false;
  int start = -1;
  int end = -1;
};

struct SDLName : SDLItem {
  std::string value;  // the name as written
};

struct SDLDiagramType : SDLItem {
  int value = kSDLUnknownKind;
};

struct SDLVirtuality : SDLItem {
  enum : int { kNone = 0, kVirtual = 1, kRedefined = 2, kFinalized = 3 };
  int value = kNone;
};

// Present when the procedure is exported.
struct SDLExported : SDLItem {};

// One step of a qualifier path: a scope unit kind and its name.
struct SDLPathItem : SDLItem {
  int kind = kSDLUnknownKind;
  std::string name;
};

struct SDLQualifier : SDLItem {
  std::vector<SDLPathItem> items;
  // "<<system S/block B>>", or empty when there are no steps.
  std::string text() const;
};

struct SDLIdentifier : SDLItem {
  SDLQualifier qualifier;
  SDLName name;
};

// The actual context parameters of a type expression, each as written.
struct SDLActualParameters : SDLItem {
  std::vector<std::string> values;
};

struct SDLTypeExpression : SDLItem {
  SDLQualifier qualifier;  // present when the base type was qualified
  SDLName name;            // the base type name
  SDLActualParameters parameters;
  // The qualifier text, the base type name and "<a,b>" when there are parameters.
  std::string text() const;
};

// The number-of-instances text of a reference, long numbers abbreviated to "...".
struct SDLInstance : SDLItem {
  std::string value;
};

struct SDLParameterKind : SDLItem {
  enum : int { kIn = 0, kInOut = 1, kNone = 2 };
  int value = kNone;
};

// "in", "in/out", "" for none and "Illegal kind" for any other value.
std::string_view parameterKindText(int kind);

// An attribute of an object-model class: name [: type] [= initial value].
struct SDLClassAttribute : SDLItem {
  SDLName name;
  SDLTypeExpression type;
  SDLName initialValue;  // the value expression as written
};

// A parameter of a class operation: [in | in/out] name [: type].
struct SDLClassOperationParameter : SDLItem {
  SDLParameterKind kind;
  SDLName name;
  SDLTypeExpression type;
};

struct SDLClassOperationParameterList : SDLItem {
  std::vector<SDLClassOperationParameter> parameters;
};

// An operation of an object-model class: name [( parameters )] [: result type].
struct SDLClassOperation : SDLItem {
  SDLName name;
  SDLClassOperationParameterList parameters;
  SDLTypeExpression result;
};

}  // namespace krv
