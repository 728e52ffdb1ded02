/*
 * Checks the one-line text form of a link endpoint, "(TYPE, file or -b buffer, object) text
 * identifier". formatEndpoint must write exactly the expected line and parseEndpoint must read it
 * back into the same endpoint. The parser also has to accept loose spacing and reject malformed
 * lines with a fixed reason. endpointTypeName and endpointTypeIndex must map the eight type names
 * in both directions.
 */
#include <gtest/gtest.h>

#include "links/EndpointLineForm.h"

namespace krv {
namespace {

// Builds a connected endpoint that lives in a file; bufferId is left at its default, and
// expectSame compares that default too.
LinkEndpoint inFile(std::string type, std::string file, std::string object, std::string text,
                    int id) {
  LinkEndpoint e;
  e.type = std::move(type);
  e.connected = true;
  e.file = std::move(file);
  e.objectReference = std::move(object);
  e.text = std::move(text);
  e.identifier = id;
  return e;
}

// A buffer endpoint is an unconnected one with an empty file and a buffer id, so it reuses inFile
// and then changes those two fields.
LinkEndpoint inBuffer(std::string type, int buffer, std::string object, std::string text, int id) {
  LinkEndpoint e = inFile(std::move(type), "", std::move(object), std::move(text), id);
  e.connected = false;
  e.bufferId = buffer;
  return e;
}

// Compares every field the helpers set, so a round trip that drops or alters any one of them
// fails.
void expectSame(const LinkEndpoint& a, const LinkEndpoint& b) {
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.connected, b.connected);
  EXPECT_EQ(a.file, b.file);
  EXPECT_EQ(a.bufferId, b.bufferId);
  EXPECT_EQ(a.objectReference, b.objectReference);
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.identifier, b.identifier);
}

// The cases show the formatting rules: an empty object reference is left out, and a file with a
// space is quoted. A file spelled "-b" is quoted so it is not read back as a buffer, while
// %unconnected% stays bare.
TEST(EndpointLineForm, FormatsAndReadsBack) {
  struct Case {
    LinkEndpoint endpoint;
    const char* line;
  } cases[] = {
      {inBuffer("SDL", 7, "", "Start", 3), R"L((SDL, -b 7) "Start" 3)L"},
      {inFile("SDL", "/s/sys.ssy", "12", "Block B1", 501),
       R"L((SDL, /s/sys.ssy, 12) "Block B1" 501)L"},
      {inFile("TEXT", "/s/my notes.txt", "", "abc", 3), R"L((TEXT, "/s/my notes.txt") "abc" 3)L"},
      {inFile("OM", "om.som", "Class A", "say \"hi\" \\", -2),
       R"L((OM, om.som, "Class A") "say \"hi\" \\" -2)L"},
      // The characters that end a field, and a file that would read as a buffer, go in quotes.
      {inFile("MSC", "a,b).mpr", "x(1)", "", 0), R"L((MSC, "a,b).mpr", "x(1)") "" 0)L"},
      {inFile("SC", "-b", "", "t", 1), R"L((SC, "-b") "t" 1)L"},
      {inFile("DP", "%unconnected%", "", "new", 4), R"L((DP, %unconnected%) "new" 4)L"},
      {inBuffer("HMSC", -1, "o", "two\nlines", 5), "(HMSC, -b -1, o) \"two\nlines\" 5"},
  };
  // Each case is checked both ways: formatting gives the line, and parsing that line gives back
  // the endpoint.
  for (const Case& c : cases) {
    EXPECT_EQ(formatEndpoint(c.endpoint), c.line);
    LinkEndpoint read;
    std::string err;
    ASSERT_TRUE(parseEndpoint(c.line, &read, &err)) << c.line << ": " << err;
    expectSame(read, c.endpoint);
  }
}

TEST(EndpointLineForm, ReadsLooseSpacing) {
  LinkEndpoint e;
  std::string err;
  // A leading word before "(" is skipped here ("12" is not the identifier, which is 8). Spaces
  // around fields and inside "-b   9" are ignored.
  ASSERT_TRUE(parseEndpoint(R"L(12 ( SDL ,  -b   9 ,  "obj 1"  )   "t"   8)L", &e, &err)) << err;
  expectSame(e, inBuffer("SDL", 9, "obj 1", "t", 8));
  // A bare text: everything before the last word.
  ASSERT_TRUE(parseEndpoint("(TEXT, a.txt) some words 4", &e, &err)) << err;
  expectSame(e, inFile("TEXT", "a.txt", "", "some words", 4));
  // A file that only starts like a buffer is a file.
  ASSERT_TRUE(parseEndpoint(R"L((SDL, -bx) "t" 1)L", &e, &err)) << err;
  expectSame(e, inFile("SDL", "-bx", "", "t", 1));
}

// The reason is compared as exact text. A buffer number too large for an int and an identifier
// written with "+" are both rejected.
TEST(EndpointLineForm, RejectsMalformedLines) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"SDL, a) \"t\" 1", "missing \"(\""},
      {"(SDL) \"t\" 1", "missing \",\" after the endpoint type"},
      {"(S\"DL, a) \"t\" 1", "bad endpoint type"},
      {"((SDL, a) \"t\" 1", "bad endpoint type"},
      {"(S\nDL, a) \"t\" 1", "bad endpoint type"},
      {"(SDL, a \"t\" 1", "missing \")\""},
      {"(SDL, -b x) \"t\" 1", "bad buffer identifier"},
      {"(SDL, -b 99999999999) \"t\" 1", "bad buffer identifier"},
      {"(SDL, \"a) \"t\" 1", "text after a quoted field"},
      {"(SDL, \"a) t 1", "unterminated quoted field"},
      {"(SDL, a, \"o\" x) \"t\" 1", "text after a quoted field"},
      {"(SDL, a) \"t 1", "unterminated endpoint text"},
      {"(SDL, a) \"t\"", "bad endpoint identifier"},
      {"(SDL, a) \"t\" 1 2", "bad endpoint identifier"},
      {"(SDL, a) \"t\" +1", "bad endpoint identifier"},
  };
  for (const Case& c : cases) {
    LinkEndpoint e;
    std::string err;
    EXPECT_FALSE(parseEndpoint(c.line, &e, &err)) << c.line;
    EXPECT_EQ(err, c.reason) << c.line;
  }
}

// Indices 0 to 7 map to the names in this order. Any index outside that range names "UNKNOWN", yet
// "UNKNOWN" has no index, and the lookup is case-sensitive ("sdl" gives -1).
TEST(EndpointLineForm, TypeIndex) {
  const char* names[] = {"OM", "SDL", "MSC", "TEXT", "WORD", "SC", "DP", "HMSC"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(endpointTypeName(i), names[i]);
    EXPECT_EQ(endpointTypeIndex(names[i]), i);
  }
  EXPECT_EQ(endpointTypeName(8), "UNKNOWN");
  EXPECT_EQ(endpointTypeName(-1), "UNKNOWN");
  EXPECT_EQ(endpointTypeIndex("UNKNOWN"), -1);
  EXPECT_EQ(endpointTypeIndex("sdl"), -1);
}

}  // namespace
}  // namespace krv
