/*
 * Checks the value helpers that the option records share: booleans, clamped integers, quoting of
 * text values, enum name tables, and the splitting of Key=Value lines. Each table case gets its
 * own KWStringOutputStream. That keeps one case's report from running into the next. Both the
 * returned value and the exact reported text must match.
 */
#include "options/OptionValues.h"

#include <climits>

#include <gtest/gtest.h>

namespace krv {
namespace {

TEST(ParseOptionBoolTest, AcceptsEverySpellingInAnyCase) {
  struct Case {
    const char* value;
    bool expected;
    const char* report;
  };
  // Recognised spellings match in any case and report nothing. Anything else yields false and one
  // line naming the key and the raw value. That includes the empty string and a valid word
  // followed by more text, such as "yes please".
  const Case cases[] = {
      {"true", true, ""},
      {"YES", true, ""},
      {"y", true, ""},
      {"On", true, ""},
      {"1", true, ""},
      {"false", false, ""},
      {"No", false, ""},
      {"n", false, ""},
      {"OFF", false, ""},
      {"0", false, ""},
      {"maybe", false, "XRef - Unrecognized boolean value maybe set to false\n"},
      {"", false, "XRef - Unrecognized boolean value  set to false\n"},
      {"yes please", false, "XRef - Unrecognized boolean value yes please set to false\n"},
  };
  for (const Case& c : cases) {
    KWStringOutputStream errors;
    EXPECT_EQ(ParseOptionBool("XRef", c.value, &errors), c.expected) << c.value;
    EXPECT_EQ(errors.str(), c.report) << c.value;
  }
}

TEST(ParseOptionIntTest, ClampsOrReplacesWithTheSystemsMessages) {
  struct Case {
    const char* value;
    int expected;
    const char* report;
  };
  // The limits here are 0 and 1000. A number above the maximum becomes 1000 and one below the
  // minimum becomes 0, each with an out-of-range line. Text that is not wholly a number, such as
  // "12abc" or an empty value, becomes 0 and is called illegal. Twenty nines does not fit an int,
  // yet it is still treated as out of range and clamped to the nearer limit.
  const Case cases[] = {
      {"30", 30, ""},
      {"0", 0, ""},
      {"1000", 1000, ""},
      {"5000", 1000, "ErrorLimit - Integer value 5000 out of range; set to 1000\n"},
      {"-3", 0, "ErrorLimit - Integer value -3 out of range; set to 0\n"},
      {"many", 0, "ErrorLimit - Illegal integer value many set to 0\n"},
      {"12abc", 0, "ErrorLimit - Illegal integer value 12abc set to 0\n"},
      {"", 0, "ErrorLimit - Illegal integer value  set to 0\n"},
      {"99999999999999999999", 1000,
       "ErrorLimit - Integer value 99999999999999999999 out of range; set to 1000\n"},
      {"-99999999999999999999", 0,
       "ErrorLimit - Integer value -99999999999999999999 out of range; set to 0\n"},
  };
  for (const Case& c : cases) {
    KWStringOutputStream errors;
    EXPECT_EQ(ParseOptionInt("ErrorLimit", c.value, 0, 1000, &errors), c.expected) << c.value;
    EXPECT_EQ(errors.str(), c.report) << c.value;
  }
}

TEST(ParseOptionIntTest, ReportsToTheProcessStreamWhenNoneIsGiven) {
  KWStringOutputStream errors;
  // With a null stream, the report goes to the stream set here. It is reset to null before the
  // local stream is destroyed, so later code cannot write into a dead stream.
  setOptionErrorStream(&errors);
  EXPECT_EQ(ParseOptionInt("Scale", "900", 20, 800, nullptr), 800);
  setOptionErrorStream(nullptr);
  EXPECT_EQ(errors.str(), "Scale - Integer value 900 out of range; set to 800\n");
}

TEST(QuoteIfNeededTest, QuotesOnlyWhatNeedsItAndUnquotesBack) {
  struct Case {
    const char* text;
    const char* quoted;
  };
  // Text is quoted only when it is empty or holds whitespace. Inside quotes, both quotes and
  // backslashes are escaped, and every quoted form must unquote back to the original text.
  const Case cases[] = {
      {"/usr/lib/file.key", "/usr/lib/file.key"},
      {"", "\"\""},
      {"my file", "\"my file\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b c", "\"a\\\\b c\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteIfNeeded(c.text), c.quoted) << c.text;
    EXPECT_EQ(unquoteOptionValue(c.quoted), c.text) << c.quoted;
  }
  // A bare backslash stays as it is; only quoted values carry escapes.
  EXPECT_EQ(QuoteIfNeeded("a\\b"), "a\\b");
  EXPECT_EQ(unquoteOptionValue("a\\b"), "a\\b");
}

TEST(OptionEnumTest, WritesTheFirstNameAndReadsOlderSpellings) {
  // Code 1 has two names. name() gives the first one listed, while code() accepts either. A lookup
  // that matches nothing gives the second argument's value, 2, in both directions: "one" reads as
  // 2 and code 7 writes as "Two".
  constexpr EnumName names[] = {{1, "One"}, {2, "Two"}, {1, "Uno"}};
  const OptionEnum e{names, 2};
  EXPECT_EQ(e.code("Uno"), 1);
  EXPECT_EQ(e.name(1), "One");
  EXPECT_EQ(e.code("one"), 2);  // names are exact
  EXPECT_EQ(e.name(7), "Two");
}

TEST(ForEachOptionLineTest, SplitsAtTheFirstEqualsAndTrims) {
  std::vector<std::pair<std::string, std::string>> got;
  // Only the first '=' splits key from value, so B keeps "x = y". Keys and values are trimmed, and
  // the value is unquoted before the callback sees it. Blank lines and lines without '=' never
  // reach the callback.
  forEachOptionLine("  A = 1 \nno equals sign\n\nB=\"x = y\"\nC=\n",
                    [&](std::string_view k, std::string v) { got.emplace_back(k, v); });
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(got, (std::vector<P>{{"A", "1"}, {"B", "x = y"}, {"C", ""}}));
}

}  // namespace
}  // namespace krv
