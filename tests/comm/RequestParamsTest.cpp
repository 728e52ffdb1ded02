// Decoding request parameters by layout: each way a body can fail its layout, with the reason
// word for word, and the typed values a body that fits gives its handler.
#include <gtest/gtest.h>

#include "comm/RequestTable.h"

namespace krv {
namespace {

TEST(RequestParams, ABodyThatDoesNotFitItsLayoutGetsTheReason) {
  struct Case {
    const char* layout;
    std::string body;
    const char* reason;
  } cases[] = {
      {"i", "", "Missing <integer> parameter"},
      {"i", "4x", "Incorrect <integer> parameter"},
      {"i", "99999999999999999999", "Incorrect <integer> parameter"},
      {"u", "", "missing <unsigned> parameter"},
      {"u", "seven", "illegal <unsigned> parameter"},
      {"u", "-3", "negative <unsigned> parameter"},
      {"b", "", "missing <bool> parameter"},
      {"b", "2", "illegal <boolean> parameter (must be 0 or 1)"},
      {"b", "true", "illegal <boolean> parameter (must be 0 or 1)"},
      {"s", "", "missing <string> parameter"},
      {"s", "   ", "missing <string> parameter"},
      {"s", "\"open", "Unterminated <string> parameter"},
      {"sb", "demo.krv 1 extra", "Too many arguments (expected 2)"},
      {"", "x", "Too many arguments (expected 0)"},
      // The first problem is the one reported.
      {"ib", "x 2", "Incorrect <integer> parameter"},
      {"isb", "1 \"a b\"", "missing <bool> parameter"},
  };
  for (const Case& c : cases) {
    RequestParams p;
    std::string reason;
    EXPECT_FALSE(decodeParameters(c.layout, c.body, &p, &reason)) << c.layout << " " << c.body;
    EXPECT_EQ(reason, c.reason) << c.layout << " " << c.body;
  }
}

TEST(RequestParams, ABodyThatFitsGivesTypedValues) {
  RequestParams p;
  std::string reason;
  ASSERT_TRUE(decodeParameters("isbus", "-5 \"a \\\"b\\\"\" 1 7 bare", &p, &reason)) << reason;
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p.integer(0), -5);
  EXPECT_EQ(p.text(1), "a \"b\"");
  EXPECT_TRUE(p.flag(2));
  EXPECT_EQ(p.natural(3), 7u);
  EXPECT_EQ(p.text(4), "bare");
  // A wire body's NUL ends it; nothing after counts as a parameter.
  EXPECT_TRUE(decodeParameters("b", std::string("0 \0 junk", 9), &p, &reason));
  EXPECT_FALSE(p.flag(0));
}

}  // namespace
}  // namespace krv
