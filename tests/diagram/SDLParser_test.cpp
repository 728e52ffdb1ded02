#include "diagram/SDLParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace krv {
namespace {

// The user-visible texts of a failed parse.
std::string syntaxError(std::string_view shown, std::string_view message) {
  // Builds the primary form: an excerpt in quotes, then the message on a second line. Secondary
  // errors, such as the service ones below, carry only the message.
  return "Syntax error at \"" + std::string(shown) + "\"\n" + std::string(message);
}
const std::string kKeyword = "A keyword is not allowed as a name.";
const std::string kSyntax = "syntax error";

// Offsets skip surrounding whitespace, so "  a_b.c1  " spans 2 to 8. A quoted operator name drops
// its inner spaces, yet its end still covers the whole text: `" or "` gives `"or"` with end 6.
// Keywords fail with kKeyword, a trailing comment is allowed, and an open comment fails.
TEST(SDLParserTest, ParseName) {
  struct Case {
    const char* text;
    const char* value;  // null: the parse fails with error
    int start;
    int end;
    std::string error;
  } cases[] = {
      {"Foo", "Foo", 0, 3, ""},
      {"  a_b.c1  ", "a_b.c1", 2, 8, ""},
      {"Sig#2 /* a note */", "Sig#2", 0, 5, ""},
      {"\"+\"", "\"+\"", 0, 3, ""},
      {"\" or \"", "\"or\"", 0, 6, ""},
      {"\"XOR\"", "\"XOR\"", 0, 5, ""},
      {"\"=>\"", "\"=>\"", 0, 4, ""},
      {"\"*>\"", "\"*>\"", 0, 4, ""},
      {"\"/=\"", "\"/=\"", 0, 4, ""},
      {"\"//\"", "\"//\"", 0, 4, ""},
      {"\"mod\"", "\"mod\"", 0, 5, ""},
      {"block", nullptr, 0, 0, syntaxError("block??", kKeyword)},
      {"ENDBLOCK", nullptr, 0, 0, syntaxError("ENDBLOCK??", kKeyword)},
      {"Timer", nullptr, 0, 0, syntaxError("Timer??", kKeyword)},
      {"a b", nullptr, 0, 0, syntaxError("a b??", kSyntax)},
      {"123", nullptr, 0, 0, syntaxError("123??", kSyntax)},
      {"_a", nullptr, 0, 0, syntaxError("_??a", kSyntax)},
      {"", nullptr, 0, 0, syntaxError("??", kSyntax)},
      {"\"abc\"", nullptr, 0, 0, syntaxError("\"abc??\"", kSyntax)},
      {"a /* open", nullptr, 0, 0, syntaxError("a /* open??", kSyntax)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SDLName name;
    SDLParseError err;
    bool ok = SDLParser::parseName(c.text, &name, &err);
    ASSERT_EQ(ok, c.value != nullptr) << err.message;
    if (ok) {
      EXPECT_EQ(name.value, c.value);
      EXPECT_TRUE(name.present);
      EXPECT_EQ(name.start, c.start);
      EXPECT_EQ(name.end, c.end);
    } else if (!c.error.empty()) {
      EXPECT_EQ(err.message, c.error);
      EXPECT_FALSE(err.secondary);
    }
  }
  // Bytes outside the syntax, NUL among them, are syntax errors.
  SDLParseError err;
  // The name output may be null, and the offset reported for this input is 2.
  EXPECT_FALSE(SDLParser::parseName(std::string_view("a\0b", 3), nullptr, &err));
  EXPECT_EQ(err.offset, 2);
}

// Virtuality words map to 1 (virtual), 2 (redefined) and 3 (finalized) in any case, and a plain
// name gives 0 with present false. The 99 set below checks that a failure leaves virtuality
// unwritten.
TEST(SDLParserTest, ParseVirtualName) {
  struct Case {
    const char* text;
    bool ok;
    int virtuality;
    const char* error;
  } cases[] = {
      {"BT", true, 0, ""},
      {"virtual BT", true, 1, ""},
      {"REDEFINED BT", true, 2, ""},
      {"finalized BT", true, 3, ""},
      {"virtual", false, 0, "Syntax error at \"virtual??\"\nsyntax error"},
      {"virtual virtual BT", false, 0,
       "Syntax error at \"...al virtual?? BT\"\nA keyword is not allowed as a name."},
      {"BT virtual", false, 0, "Syntax error at \"BT virtual??\"\nsyntax error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SDLVirtuality virtuality;
    virtuality.value = 99;
    SDLName name;
    SDLParseError err;
    ASSERT_EQ(SDLParser::parseVirtualName(c.text, &virtuality, &name, &err), c.ok) << err.message;
    if (!c.ok) {
      EXPECT_EQ(err.message, c.error);
      EXPECT_EQ(virtuality.value, 99);  // untouched on failure
      continue;
    }
    EXPECT_EQ(name.value, "BT");
    EXPECT_EQ(virtuality.value, c.virtuality);
    EXPECT_EQ(virtuality.present, c.virtuality != 0);
  }
}

// Virtuality must come before "exported". An "as" clause with a qualifier and a name may follow
// "exported".
TEST(SDLParserTest, ParseProcedureReference) {
  struct Case {
    const char* text;
    bool ok;
    int virtuality;
    bool exported;
  } cases[] = {
      {"P", true, 0, false},
      {"virtual P", true, 1, false},
      {"exported P", true, 0, true},
      {"redefined exported P", true, 2, true},
      {"finalized exported as <<system S>> R P", true, 3, true},
      {"exported virtual P", false, 0, false},
      {"procedure P", false, 0, false},
      {"P Q", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SDLVirtuality virtuality;
    SDLExported exported;
    SDLName name;
    SDLParseError err;
    ASSERT_EQ(SDLParser::parseProcedureReference(c.text, &virtuality, &exported, &name, &err), c.ok)
        << err.message;
    if (!c.ok) continue;
    EXPECT_EQ(name.value, "P");
    EXPECT_EQ(virtuality.value, c.virtuality);
    EXPECT_EQ(exported.present, c.exported);
  }
  // All outputs may be null while the error is still filled in.
  SDLParseError err;
  EXPECT_FALSE(
      SDLParser::parseProcedureReference("exported virtual P", nullptr, nullptr, nullptr, &err));
  EXPECT_EQ(err.message, "Syntax error at \"...ed virtual?? P\"\n" + kKeyword);
}

// instances and type are the normalized texts the parser is expected to give back.
struct ReferenceCase {
  const char* text;
  bool ok;
  const char* instances;  // "" for none
  const char* type;       // "" for none
};

// Instance bounds lose the spaces around commas but keep them inside expressions, and an empty
// upper bound is dropped: "(1,)" gives "(1)". A seven-digit bound becomes "..." while six digits
// stay. The type's qualifier and generic arguments are run together: "PT<Sig, 3>" gives
// "PT<Sig,3>".
TEST(SDLParserTest, ParseProcessReference) {
  const ReferenceCase cases[] = {
      {"P", true, "", ""},
      {"P(1)", true, "(1)", ""},
      {"P(1,)", true, "(1)", ""},
      {"P(1,5)", true, "(1,5)", ""},
      {"P ( 1 , 5 )", true, "(1,5)", ""},
      {"P(,5)", true, "(,5)", ""},
      {"P(0, MaxP)", true, "(0,MaxP)", ""},
      {"P(N + 1, 2*N)", true, "(N + 1,2*N)", ""},
      {"P(123456,123456)", true, "(123456,123456)", ""},
      {"P(1234567,5)", true, "(...,5)", ""},
      {"P(1,1234567)", true, "(1,...)", ""},
      {"P(1234567,)", true, "(...)", ""},
      {"P(1,5) : <<system S/block B>> PT", true, "(1,5)", "<<system S/block B>>PT"},
      {"P : PT<Sig, 3>", true, "", "PT<Sig,3>"},
      {"P(1,2,3)", false, "", ""},
      {"P :", false, "", ""},
      {"P(1", false, "", ""},
      {"process", false, "", ""},
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.text);
    SDLName name;
    SDLInstance instances;
    SDLTypeExpression type;
    SDLParseError err;
    ASSERT_EQ(SDLParser::parseProcessReference(c.text, &name, &instances, &type, &err), c.ok)
        << err.message;
    if (!c.ok) continue;
    EXPECT_EQ(name.value, "P");
    // present is expected exactly when the expected text is non-empty.
    EXPECT_EQ(instances.present, *c.instances != '\0');
    EXPECT_EQ(instances.value, c.instances);
    EXPECT_EQ(type.present, *c.type != '\0');
    EXPECT_EQ(type.text(), c.type);
  }
}

// Offsets count from the start of the text. "(1,5)" spans 1 to 6, the qualifier starts at 7 right
// after the colon, and "PT" starts at 40 of the 42 characters.
TEST(SDLParserTest, ProcessReferenceTypeExpressionParts) {
  SDLName name;
  SDLInstance instances;
  SDLTypeExpression type;
  SDLParseError err;
  const std::string text = "P(1,5):<<package Lib/process type Base>>PT";
  ASSERT_TRUE(SDLParser::parseProcessReference(text, &name, &instances, &type, &err));
  EXPECT_EQ(instances.start, 1);
  EXPECT_EQ(instances.end, 6);
  ASSERT_TRUE(type.qualifier.present);
  ASSERT_EQ(type.qualifier.items.size(), 2u);
  EXPECT_EQ(type.qualifier.items[0].kind, 11);
  EXPECT_EQ(type.qualifier.items[0].name, "Lib");
  EXPECT_EQ(type.qualifier.items[1].kind, 15);
  EXPECT_EQ(type.qualifier.items[1].name, "Base");
  EXPECT_EQ(type.qualifier.start, 7);
  EXPECT_EQ(type.name.value, "PT");
  EXPECT_EQ(type.name.start, 40);
  EXPECT_EQ(type.end, static_cast<int>(text.size()));
}

// A block takes at most one instance bound, and empty parentheses fail. A type written with the
// keywords "block type" also fails.
TEST(SDLParserTest, ParseBlockReference) {
  const ReferenceCase cases[] = {
      {"B", true, "", ""},
      {"B(3)", true, "(3)", ""},
      {"B(123456)", true, "(123456)", ""},
      {"B(1234567)", true, "(...)", ""},
      {"B(NumB) : BT", true, "(NumB)", "BT"},
      {"B:<<system S>>BT", true, "", "<<system S>>BT"},
      {"B()", false, "", ""},
      {"B(1,2)", false, "", ""},
      {"B : block type BT", false, "", ""},
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.text);
    SDLName name;
    SDLInstance instances;
    SDLTypeExpression type;
    SDLParseError err;
    ASSERT_EQ(SDLParser::parseBlockReference(c.text, &name, &instances, &type, &err), c.ok)
        << err.message;
    if (!c.ok) continue;
    EXPECT_EQ(name.value, "B");
    EXPECT_EQ(instances.value, c.instances);
    EXPECT_EQ(type.text(), c.type);
  }
}

// A service with instances fails with a secondary error at the opening parenthesis: offset 1, or 4
// in "Srv (1,5)". The out name keeps its old value, and the type output may be null.
TEST(SDLParserTest, ParseServiceReference) {
  SDLName name;
  SDLTypeExpression type;
  SDLParseError err;
  ASSERT_TRUE(SDLParser::parseServiceReference("S : ST", &name, &type, &err));
  EXPECT_EQ(name.value, "S");
  EXPECT_EQ(type.text(), "ST");

  struct Case {
    const char* text;
    int offset;
    std::string message;
    bool secondary;
  } failures[] = {
      {"S(1)", 1, "A service must not have instances", true},
      {"Srv (1,5) : ST", 4, "A service must not have instances", true},
      {"S :", 3, syntaxError("S :??", kSyntax), false},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.text);
    SDLName untouched;
    untouched.value = "old";
    ASSERT_FALSE(SDLParser::parseServiceReference(c.text, &untouched, nullptr, &err));
    EXPECT_EQ(err.offset, c.offset);
    EXPECT_EQ(err.message, c.message);
    EXPECT_EQ(err.secondary, c.secondary);
    EXPECT_EQ(untouched.value, "old");
  }
}

// The keyword is case-insensitive, and both the name and the type may carry a qualifier.
TEST(SDLParserTest, ParseSystemHeading) {
  struct Case {
    const char* text;
    bool ok;
    const char* type;
  } cases[] = {
      {"system S", true, ""},
      {"SYSTEM S : ST", true, "ST"},
      {"system <<package P>> S : <<package P>> ST", true, "<<package P>>ST"},
      {"system", false, ""},
      {"S", false, ""},
      {"system S :", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SDLName name;
    SDLTypeExpression type;
    SDLParseError err;
    ASSERT_EQ(SDLParser::parseSystemHeading(c.text, &name, &type, &err), c.ok) << err.message;
    if (!c.ok) continue;
    EXPECT_EQ(name.value, "S");
    EXPECT_EQ(type.text(), c.type);
  }
}

// kind 0 marks a case where the parse is expected to fail.
struct HeadingCase {
  const char* text;
  int kind;  // 0: the parse fails
  int virtuality;
  const char* qualifier;
  const char* name;
};

// The kinds are block 2, process 5, service 4, substructure 3, system type 12 and operator 19. A
// qualifier may stand before the keyword or before the name, but not both. "process type" and
// "system" belong to other heading groups and fail here.
TEST(SDLParserTest, ParseNameHeading) {
  const HeadingCase cases[] = {
      {"block B1", 2, 0, "", "B1"},
      {"process P1", 5, 0, "", "P1"},
      {"Process P1(1,5)", 5, 0, "", "P1"},
      {"service S", 4, 0, "", "S"},
      {"substructure SU", 3, 0, "", "SU"},
      {"system type ST", 12, 0, "", "ST"},
      {"operator \"+\"", 19, 0, "", "\"+\""},
      {"block <<system S>> B", 2, 0, "<<system S>>", "B"},
      {"<<system S/block B>>process P", 5, 0, "<<system S/block B>>", "P"},
      {"<<system S>> block <<system T>> B", 0, 0, "", ""},
      {"process type PT", 0, 0, "", ""},
      {"system S", 0, 0, "", ""},
      {"block", 0, 0, "", ""},
  };
  for (const HeadingCase& c : cases) {
    SCOPED_TRACE(c.text);
    SDLDiagramType kind;
    SDLTypeExpression name;
    SDLParseError err;
    ASSERT_EQ(SDLParser::parseNameHeading(c.text, &kind, &name, &err), c.kind != 0) << err.message;
    if (c.kind == 0) continue;
    EXPECT_EQ(kind.value, c.kind);
    EXPECT_EQ(name.qualifier.text(), c.qualifier);
    EXPECT_EQ(name.name.value, c.name);
  }
}

// In "process P(1,2,3)", offset 14 is the third bound, past where every other heading stopped, so
// that error wins. For "block B" every attempt stops at offset 5, right after the keyword.
TEST(SDLParserTest, HeadingGroupReportsTheErrorFoundFurthest) {
  // Every heading of the group fails; the process heading gets furthest into the text.
  SDLParseError err;
  ASSERT_FALSE(SDLParser::parseNameHeading("process P(1,2,3)", nullptr, nullptr, &err));
  EXPECT_EQ(err.offset, 14);
  EXPECT_EQ(err.message, syntaxError("...ess P(1,2,??3)", kSyntax));

  // All fail at the same place: the first attempt's error stays.
  ASSERT_FALSE(SDLParser::parseIdentifierHeading("block B", nullptr, nullptr, &err));
  EXPECT_EQ(err.offset, 5);
  EXPECT_EQ(err.message, syntaxError("block?? B", kSyntax));
}

// The kinds are procedure 6, block type 13, service type 14 and process type 15, and a trailing
// "inherits ... adding" is accepted. A plain "process" is not a type heading, so "virtual process
// P" fails.
TEST(SDLParserTest, ParseVirtualTypeHeading) {
  const HeadingCase cases[] = {
      {"procedure P", 6, 0, "", "P"},
      {"virtual procedure P", 6, 1, "", "P"},
      {"exported procedure P", 6, 0, "", "P"},
      {"redefined exported procedure <<block B>> P", 6, 2, "<<block B>>", "P"},
      {"block type BT", 13, 0, "", "BT"},
      {"virtual block type BT", 13, 1, "", "BT"},
      {"process type PT", 15, 0, "", "PT"},
      {"redefined process type PT inherits Base adding", 15, 2, "", "PT"},
      {"finalized service type ST", 14, 3, "", "ST"},
      {"virtual <<system S>>block type BT", 13, 1, "<<system S>>", "BT"},
      {"process type <<package Lib>> PT", 15, 0, "<<package Lib>>", "PT"},
      {"virtual process P", 0, 0, "", ""},
      {"block B", 0, 0, "", ""},
      {"process type", 0, 0, "", ""},
  };
  for (const HeadingCase& c : cases) {
    SCOPED_TRACE(c.text);
    SDLDiagramType kind;
    SDLVirtuality virtuality;
    SDLTypeExpression name;
    SDLParseError err;
    ASSERT_EQ(SDLParser::parseVirtualTypeHeading(c.text, &kind, &virtuality, &name, &err),
              c.kind != 0)
        << err.message;
    if (c.kind == 0) continue;
    EXPECT_EQ(kind.value, c.kind);
    EXPECT_EQ(virtuality.value, c.virtuality);
    EXPECT_EQ(name.qualifier.text(), c.qualifier);
    EXPECT_EQ(name.name.value, c.name);
  }
}

// The kinds are system 1 (with an optional type and a leading qualifier), macrodefinition or macro
// 7, and package 11. The name comes back as a plain SDLName.
TEST(SDLParserTest, ParseIdentifierHeading) {
  const HeadingCase cases[] = {
      {"system S", 1, 0, "", "S"},
      {"system S : ST", 1, 0, "", "S"},
      {"<<package P>> system S", 1, 0, "", "S"},
      {"macrodefinition M", 7, 0, "", "M"},
      {"macro M", 7, 0, "", "M"},
      {"package Lib", 11, 0, "", "Lib"},
      {"package <<package Outer>> Lib", 11, 0, "", "Lib"},
      {"package", 0, 0, "", ""},
      {"system type ST", 0, 0, "", ""},
  };
  for (const HeadingCase& c : cases) {
    SCOPED_TRACE(c.text);
    SDLDiagramType kind;
    SDLName name;
    SDLParseError err;
    ASSERT_EQ(SDLParser::parseIdentifierHeading(c.text, &kind, &name, &err), c.kind != 0)
        << err.message;
    if (c.kind == 0) continue;
    EXPECT_EQ(kind.value, c.kind);
    EXPECT_EQ(name.value, c.name);
  }
}

// Empty or comment-only text succeeds with no packages. A "/" restriction list is accepted but
// only package names are returned, and each clause needs its semicolon. Every failure case expects
// an empty list, even when an earlier clause parsed.
TEST(SDLParserTest, ParseUseClause) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<std::string> packages;
  } cases[] = {
      {"", true, {}},
      {"  /* no packages */ ", true, {}},
      {"use ctypes;", true, {"ctypes"}},
      {"USE P1; use P2 / signal S1, procedure Q, block type BT;\nuse P3;",
       true,
       {"P1", "P2", "P3"}},
      {"use P1", false, {}},
      {"use ;", false, {}},
      {"use P1 / ;", false, {}},
      {"use P1; P2;", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<SDLName> packages;
    SDLParseError err;
    ASSERT_EQ(SDLParser::parseUseClause(c.text, &packages, &err), c.ok) << err.message;
    std::vector<std::string> names;
    for (const SDLName& p : packages) names.push_back(p.value);
    EXPECT_EQ(names, c.packages);
  }
}

// Type and initial value are both optional. The type is normalized like reference types, while the
// initial value is kept exactly as written, including a doubled quote.
TEST(SDLParserTest, ParseClassAttribute) {
  struct Case {
    const char* text;
    bool ok;
    const char* type;
    const char* initial;
  } cases[] = {
      {"count", true, "", ""},
      {"count : Integer", true, "Integer", ""},
      {"count : Integer = 0", true, "Integer", "0"},
      {"count : Array<Index, Integer> = -(1 + 2) * N", true, "Array<Index,Integer>",
       "-(1 + 2) * N"},
      {"count = 'a''b'", true, "", "'a''b'"},
      {"count :", false, "", ""},
      {"count = ", false, "", ""},
      {"count = (1", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SDLClassAttribute attribute;
    SDLParseError err;
    ASSERT_EQ(SDLParser::parseClassAttribute(c.text, &attribute, &err), c.ok) << err.message;
    if (!c.ok) continue;
    EXPECT_EQ(attribute.name.value, "count");
    EXPECT_EQ(attribute.type.text(), c.type);
    EXPECT_EQ(attribute.initialValue.value, c.initial);
  }
}

// "op()" gives an empty list with present true, while "op" gives present false. A parameter
// without a kind word is kNone and not present, and a lone "out" is rejected. op is reused across
// calls.
TEST(SDLParserTest, ParseClassOperationAndParameter) {
  SDLClassOperation op;
  SDLParseError err;
  ASSERT_TRUE(
      SDLParser::parseClassOperation("op(in a : Integer, in/out b : T, c) : Boolean", &op, &err))
      << err.message;
  EXPECT_EQ(op.name.value, "op");
  ASSERT_EQ(op.parameters.parameters.size(), 3u);
  const auto& ps = op.parameters.parameters;
  EXPECT_EQ(ps[0].kind.value, SDLParameterKind::kIn);
  EXPECT_EQ(ps[1].kind.value, SDLParameterKind::kInOut);
  EXPECT_EQ(ps[2].kind.value, SDLParameterKind::kNone);
  EXPECT_FALSE(ps[2].kind.present);
  EXPECT_EQ(ps[1].name.value, "b");
  EXPECT_EQ(ps[1].type.text(), "T");
  EXPECT_EQ(op.result.text(), "Boolean");

  ASSERT_TRUE(SDLParser::parseClassOperation("op()", &op, &err));
  EXPECT_TRUE(op.parameters.present);
  EXPECT_TRUE(op.parameters.parameters.empty());
  ASSERT_TRUE(SDLParser::parseClassOperation("op", &op, &err));
  EXPECT_FALSE(op.parameters.present);
  for (const char* bad : {"op(a,)", "op(", "op(out a)", "op : "}) {
    EXPECT_FALSE(SDLParser::parseClassOperation(bad, &op, &err)) << bad;
  }

  SDLClassOperationParameter parameter;
  ASSERT_TRUE(SDLParser::parseClassOperationParameter("in/out b : T", &parameter, &err));
  EXPECT_EQ(parameter.kind.value, SDLParameterKind::kInOut);
  EXPECT_EQ(parameterKindText(parameter.kind.value), "in/out");
  EXPECT_FALSE(SDLParser::parseClassOperationParameter("in/ b", &parameter, &err));
}

// Surrounding whitespace is trimmed, but keywords, inner spaces, comments and a non-ASCII letter
// are rejected. A spaced operator is refused here even though parseName accepts it.
TEST(SDLParserTest, ValidateName) {
  struct Case {
    const char* text;
    const char* error;  // "" when valid
  } cases[] = {
      {"Foo", ""},
      {"  Foo \t\n", ""},
      {"\"+\"", ""},
      {"", "Name must not be empty"},
      {" \t ", "Name must not be empty"},
      {"block", "Name is not a legal SDL name"},
      {" process ", "Name is not a legal SDL name"},
      {"a b", "Name is not a legal SDL name"},
      {"a/* note */", "Name is not a legal SDL name"},
      {"\" + \"", "Name is not a legal SDL name"},
      {"Ölfeld", "Name is not a legal SDL name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string err;
    EXPECT_EQ(SDLParser::validateName(c.text, &err), *c.error == '\0');
    EXPECT_EQ(err, c.error);
  }
}

// MSC gives kind 16 and SubMSC 18, with the keyword matched in any case at the very first
// character. The name is the rest of the text and may hold spaces or be empty. A failure leaves
// kind at -1 with one fixed message.
TEST(SDLParserTest, ParseMSCHeading) {
  struct Case {
    const char* text;
    int kind;  // 0: fails
    const char* name;
  } cases[] = {
      {"MSC Connect", 16, "Connect"},
      {"SubMSC Part two", 18, "Part two"},
      {"msc Connect", 16, "Connect"},  // the form the storage layer composes
      {"MSC", 16, ""},
      {"MSCX Connect", 0, ""},
      {"Connect", 0, ""},
      {" MSC Connect", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int kind = -1;
    std::string name;
    std::string err;
    ASSERT_EQ(SDLParser::parseMSCHeading(c.text, &kind, &name, &err), c.kind != 0);
    if (c.kind == 0) {
      EXPECT_EQ(err, "Heading must start with MSC or SubMSC");
      EXPECT_EQ(kind, -1);
      continue;
    }
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(name, c.name);
  }
}

TEST(SDLParserTest, SyntaxErrorMessageShowsTheTextAroundTheError) {
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
  struct Case {
    int offset;
    const char* message;
    const char* expected;
  } cases[] = {
      {3, "syntax error", "Syntax error at \"012??3456789abc...\"\nsyntax error"},
      {0, "", "Syntax error at \"??0123456789...\""},
      {18, "x", "Syntax error at \"...89abcdefgh??ijklmnopqr...\"\nx"},
      {36, "", "Syntax error at \"...qrstuvwxyz??\""},
      {500, "", "Syntax error at \"...qrstuvwxyz??\""},
      {-100, "", "Syntax error at \"??0123456789...\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sdlSyntaxErrorMessage(text, c.offset, c.message), c.expected) << c.offset;
  }
  // Through a parse: an error near the start of a long reference text.
  SDLParseError err;
  // The error falls at offset 3, right after "1", and the excerpt stops ten characters later at
  // "SomeRat".
  ASSERT_FALSE(SDLParser::parseBlockReference("B 1 : SomeRatherLongTypeName", nullptr, nullptr,
                                              nullptr, &err));
  EXPECT_EQ(err.offset, 3);
  EXPECT_EQ(err.message, syntaxError("B 1?? : SomeRat...", kSyntax));
}

// Twenty thousand levels of "(", unary minus or "not" must end in a "yacc stack overflow" error
// instead of a crash. For "(", the excerpt around the point of failure is parentheses only.
TEST(SDLParserTest, DeepNestingIsAStackOverflowAndTheNextParseStartsClean) {
  for (const std::string& open : {std::string("("), std::string("- "), std::string("not ")}) {
    std::string text = "x = ";
    for (int i = 0; i < 20000; ++i) text += open;
    text += "1";
    SDLClassAttribute attribute;
    SDLParseError err;
    ASSERT_FALSE(SDLParser::parseClassAttribute(text, &attribute, &err)) << open;
    EXPECT_NE(err.message.find("\nyacc stack overflow"), std::string::npos) << err.message;
    if (open == "(") {
      EXPECT_EQ(err.message, syntaxError("...((((((((((??"
                                         "((((((((((...",
                                         "yacc stack overflow"));
    }
  }
  // Long flat input needs no depth.
  std::string uses;
  // Fifty thousand flat clauses need no parser depth and all come back, in order.
  for (int i = 0; i < 50000; ++i) uses += "use P" + std::to_string(i) + ";\n";
  std::vector<SDLName> packages;
  ASSERT_TRUE(SDLParser::parseUseClause(uses, &packages, nullptr));
  ASSERT_EQ(packages.size(), 50000u);
  EXPECT_EQ(packages.back().value, "P49999");
  // Moderate nesting is fine, and a parse after the overflow sees nothing of it.
  std::string text = "P(" + std::string(100, '(') + "1" + std::string(100, ')') + ")";
  SDLInstance instances;
  ASSERT_TRUE(SDLParser::parseProcessReference(text, nullptr, &instances, nullptr, nullptr));
  EXPECT_EQ(instances.value, "(...)");
  SDLName name;
  ASSERT_TRUE(SDLParser::parseName("Fresh", &name, nullptr));
  EXPECT_EQ(name.value, "Fresh");
}

// Kind 8 has no word and gives "Unknown". Parameter kind 0 reads "in", 2 reads as empty, and an
// out-of-range kind gives "Illegal kind".
TEST(SDLParserTest, KindWords) {
  EXPECT_EQ(entityKindWord(1), "system");
  EXPECT_EQ(entityKindWord(7), "macrodefinition");
  EXPECT_EQ(entityKindWord(15), "process type");
  EXPECT_EQ(entityKindWord(20), "overview");
  EXPECT_EQ(entityKindWord(8), "Unknown");
  EXPECT_EQ(parameterKindText(0), "in");
  EXPECT_EQ(parameterKindText(2), "");
  EXPECT_EQ(parameterKindText(5), "Illegal kind");
}

}  // namespace
}  // namespace krv
