/*
 * Tests the string catalog: parsing text into numbered strings, the error text for each kind of
 * bad line, a missing file, %N substitution, and choosing a locale from the environment. parse
 * takes the text, a file name used only in messages, and an error string. lookup returns the
 * stored string for an id or the fallback it is given.
 */
#include "app/StringCatalog.h"

#include <gtest/gtest.h>

#include "support/TestFiles.h"

namespace krv {
namespace {

TEST(StringCatalog, ParsesEntriesCommentsAndDirectives) {
  StringCatalog c;
  std::string err;
  // Comments, blank lines, .version and .idrange lines are accepted. Entries may have extra spaces
  // around the quoted string, and \n and \" inside it are decoded.
  ASSERT_TRUE(
      c.parse("# comment\n.version 1.4\n.idrange 100 200\n\n"
              "101 \"Open %1\"\n102   \"Line\\nbreak \\\"q\\\"\"  \n",
              "t.cct", &err))
      << err;
  EXPECT_EQ(c.lookup(101, "x"), "Open %1");
  EXPECT_EQ(c.lookup(102, "x"), "Line\nbreak \"q\"");
  // An id the catalog does not hold yields the fallback.
  EXPECT_EQ(c.lookup(103, "fallback"), "fallback");
}

TEST(StringCatalog, ReportsParseErrors) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Each error names the file and line, adds "(id = N)" once an id has been read, and some
  // messages end with a newline while others do not.
  const Case cases[] = {
      {"1 \"a\"\n1 \"b\"\n",
       "StringCatalog failed when parsing file:\n  t.cct, line 2\n  (id = 1)\n"
       "  Identifier 1 inserted twice in catalog.\n"},
      {"12x \"a\"\n",
       "StringCatalog failed when parsing file:\n  t.cct, line 1\nInvalid integer identifier: 12x"},
      {"7 abc\n",
       "StringCatalog failed when parsing file:\n  t.cct, line 1\n  (id = 7)\n"
       "Incorrectly formatted string entry\n"},
      {"7 \"abc\n",
       "StringCatalog failed when parsing file:\n  t.cct, line 1\n  (id = 7)\n"
       "Invalid string or garbage at end of line\n"},
      {"7 \"abc\" x\n",
       "StringCatalog failed when parsing file:\n  t.cct, line 1\n  (id = 7)\n"
       "Invalid string or garbage at end of line\n"},
      {".version 1..2\n",
       "StringCatalog failed when parsing file:\n  t.cct, line 1\nInvalid .version argument"},
      {".version 2.0\n",
       "StringCatalog failed when parsing file:\n  t.cct, line 1\nIncorrect catalog version."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    StringCatalog cat;
    std::string err;
    EXPECT_FALSE(cat.parse(c.text, "t.cct", &err));
    EXPECT_EQ(err, c.expected);
    // In the duplicate case the first entry was already read, yet the catalog is still empty after
    // the failure.
    EXPECT_TRUE(cat.empty()) << "a failed load must fall back to the defaults";
  }
}

TEST(StringCatalog, MissingFile) {
  StringCatalog c;
  std::string err;
  EXPECT_FALSE(c.loadFile("/nonexistent/x.cct", &err));
  // The path comes after a line break in the message.
  EXPECT_EQ(err, "Failed to open catalog file for reading: \n/nonexistent/x.cct");
}

TEST(StringCatalog, SubstitutesPlaceholdersInAnyOrder) {
  // Placeholders are replaced by number wherever they stand.
  EXPECT_EQ(substituteArgs("%2 before %1", {"one", "two"}), "two before one");
  // A % without a digit after it is kept. A placeholder with no argument (%3 here) becomes empty.
  EXPECT_EQ(substituteArgs("100% of %1, %3 missing", {"x"}), "100% of x,  missing");
  EXPECT_EQ(substituteArgs("%9", {"1", "2", "3", "4", "5", "6", "7", "8", "nine"}), "nine");
}

TEST(StringCatalog, LocaleFromEnvironment) {
  struct Case {
    const char* mip;
    const char* lang;
    const char* locale;
  };
  // Japanese LANG values map to an EUC or Shift-JIS catalog by their suffix, and any other LANG
  // gives english. MIPLOCALE, when set, wins over LANG.
  const Case cases[] = {
      {nullptr, "ja", "jp-euc"},         {nullptr, "ja_JP.EUC", "jp-euc"},
      {nullptr, "ja_JP.PCK", "jp-sjis"}, {nullptr, "en_US.UTF-8", "english"},
      {"custom", "ja", "custom"},
  };
  for (const Case& c : cases) {
    // A null MIPLOCALE leaves the variable unset, so only LANG decides.
    test::EnvVar mip = c.mip ? test::EnvVar("MIPLOCALE", c.mip) : test::EnvVar("MIPLOCALE");
    test::EnvVar lang("LANG", c.lang);
    EXPECT_EQ(StringCatalog::localeName(), c.locale);
  }
  EXPECT_EQ(StringCatalog::encodingOf("jp-sjis"), "shift-jis");
  EXPECT_EQ(StringCatalog::encodingOf("english"), "iso8859.1");
}

}  // namespace
}  // namespace krv
