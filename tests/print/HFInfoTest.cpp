// Header and footer files: the line forms, the fields of text lines, and files that are
// damaged or hostile.
#include <gtest/gtest.h>

#include "print/HFInfo.h"
#include "print/RecordingDrawable.h"

namespace krv {
namespace {

// Draws into a RecordingDrawable and returns its log, so the tests compare drawing commands as
// text.
std::string drawn(const HFInfo& info, bool first, const HFFields& fields = {}) {
  test::RecordingDrawable out;
  info.draw(out, first, fields);
  return out.log;
}

// The false page flag gives the number as digits; the fonts are the ones
// TitleItemsSwitchTheFontAndBack expects in its log.
HFFields pageOf(int page, int total) {
  HFFields f;
  f.page = PageLabel{page, false};
  f.totalPages = total;
  f.font = FontSpec{"Times", 35};
  f.titleFont = FontSpec{"Helvetica-Bold", 50};
  return f;
}

TEST(HFInfo, TextFields) {
  HFFields f = pageOf(3, 12);
  f.chapterName = "Design";
  f.chapterNumber = "2.1";
  f.date = "2026-12-13";
  f.file = "/demo/ctrl.sbk";
  f.diagramName = "Ctrl";
  f.diagramType = "Block";
  f.directory = "/demo";
  f.pageName = "Interaction";
  f.mscPage = "Startup";
  // Each case gives the text, its expansion and whether expandHFText reports a title item. Only
  // lowercase field names are replaced, unknown or unclosed '<' stays as is, "<#...>" markers are
  // removed, and only markers starting with "Title" set title.
  struct Case {
    const char* text;
    const char* expected;
    bool title;
  } cases[] = {
      {"Page <page> of <totalpages>", "Page 3 of 12", false},
      {"<chaptername> <chapternumber>", "Design 2.1", false},
      {"<date>|<file>|<directory>", "2026-12-13|/demo/ctrl.sbk|/demo", false},
      {"<diagramtype> <diagramname>: <pagename>", "Block Ctrl: Interaction", false},
      {"msc page <mscpage>", "msc page Startup", false},
      {"<Page> <pages> <> <BOX>", "<Page> <pages> <> <BOX>", false},
      {"<#comment>Design<#>", "Design", false},
      {"<#Title>Trellisor", "Trellisor", true},
      {"<#Titles and more>x", "x", true},
      {"open <page and <page", "open <page and <page", false},
      {"a > b <page>", "a > b 3", false},
      {"no fields at all", "no fields at all", false},
  };
  for (const Case& c : cases) {
    bool title = false;
    EXPECT_EQ(expandHFText(c.text, f, &title), c.expected) << c.text;
    EXPECT_EQ(title, c.title) << c.text;
  }
  // With the flag true, page 4 is written as "iv".
  f.page = PageLabel{4, true};
  bool title = false;
  EXPECT_EQ(expandHFText("- <page> -", f, &title), "- iv -");
}

// Blank lines, '#' comments and the unrecognised lines near the end are accepted but add nothing
// to the log.
TEST(HFInfo, LineForms) {
  HFInfo info;
  std::string err;
  ASSERT_TRUE(
      info.parse("10 5 Page <page> of <totalpages>\n"
                 "BOX 0 0 20 8\n"
                 "BOX 0 0 20 8 30\n"
                 "BOX 0 0 20 8 dark\n"
                 "FRAME 0 0 180 12 double\n"
                 "FRAME 0 0 180 12 fancy\n"
                 "SEPARATOR 0 14 180\n"
                 "EPSF 150 10 logo.eps\n"
                 "\n"
                 "# a comment line\n"
                 "page 1 2 3\n"
                 "3d\n"
                 "10 20    \n",
                 "head.hf", {}, &err))
      << err;
  // Recorded coordinates are ten times the file's values with y negated, so "10 5" gives "text 100
  // -50". A BOX without a shade and one marked dark both record dark, 30 records light, a double
  // FRAME adds a rectangle inset by 10 on each side, and "fancy" draws as a single frame.
  EXPECT_EQ(drawn(info, true, pageOf(3, 12)),
            "text 100 -50 Page 3 of 12\n"
            "shaded 0 -80 200 80 dark\n"
            "shaded 0 -80 200 80 light\n"
            "shaded 0 -80 200 80 dark\n"
            "rect 0 -120 1800 120 0\n"
            "rect 10 -110 1780 100 0\n"
            "rect 0 -120 1800 120 0\n"
            "line 0 -140 1800 -140\n"
            "eps logo.eps 1500 -100\n");
  // Expected to be the largest y offset, 14 from the SEPARATOR.
  EXPECT_EQ(info.height(), 14);
}

// Lines outside the IFFIRST and IFNOTFIRST blocks are drawn on every page; the blocks' lines are
// drawn only on the first page or only on later pages.
TEST(HFInfo, FirstPageAndOtherPages) {
  HFInfo info;
  std::string err;
  ASSERT_TRUE(
      info.parse("0 5 everywhere\n"
                 "IFFIRST\n"
                 "0 30 first only\n"
                 "IFNOTFIRST\n"
                 "0 8 others only\n"
                 "ENDIF\n"
                 "0 9 everywhere again\n",
                 "h", {}, &err));
  HFFields f = pageOf(1, 2);
  EXPECT_EQ(drawn(info, true, f),
            "text 0 -50 everywhere\n"
            "text 0 -300 first only\n"
            "text 0 -90 everywhere again\n");
  EXPECT_EQ(drawn(info, false, f),
            "text 0 -50 everywhere\n"
            "text 0 -80 others only\n"
            "text 0 -90 everywhere again\n");
  EXPECT_EQ(info.height(), 30);  // the first page's items decide it
}

TEST(HFInfo, TitleItemsSwitchTheFontAndBack) {
  HFInfo info;
  std::string err;
  ASSERT_TRUE(info.parse("0 5 <#Title>Trellisor\n0 9 plain\n", "h", {}, &err));
  test::RecordingDrawable out;
  // The log is cleared so that it holds only the commands issued by draw.
  out.setFont(FontSpec{"Courier", 20});
  out.log.clear();
  info.draw(out, true, pageOf(1, 1));
  // A title item switches to titleFont and the others to font, and after each item the drawable's
  // previous font, Courier 20, is set again.
  EXPECT_EQ(out.log,
            "font Helvetica-Bold 50\ntext 0 -50 Trellisor\nfont Courier 20\n"
            "font Times 35\ntext 0 -90 plain\nfont Courier 20\n");
}

// Every bad line gives the same message with the file name and the line number counted from 1;
// blank lines count, "\r\n" ends one line, and a failed parse keeps no items.
TEST(HFInfo, BadLinesAreRefusedWithTheirLineNumber) {
  struct Case {
    const char* text;
    int line;
  } cases[] = {
      {"Page <page>\n", 1},
      {"10\n", 1},
      {"0 5 fine\n\n10 x text\n", 3},
      {"BOX 1 2 3\n", 1},
      {"FRAME 1 2\n", 1},
      {"SEPARATOR 1 2\n", 1},
      {"EPSF 1 2\n", 1},
      {"EPSF 1\n", 1},
      {"#comment without a blank\n", 1},
      {"0 5 ok\r\nBOX a b c d\r\n", 2},
  };
  for (const Case& c : cases) {
    HFInfo info;
    std::string err;
    EXPECT_FALSE(info.parse(c.text, "/demo/head.hf", {}, &err)) << c.text;
    EXPECT_EQ(err,
              "/demo/head.hf:Error in line " + std::to_string(c.line) + ": missing coordinates")
        << c.text;
    EXPECT_TRUE(info.firstPageItems().empty());
  }
}

// Parsing accepts a 10 MiB text line, coordinates of 2^40 and a width that overflows any integer.
TEST(HFInfo, HostileValuesAreClampedNotTrusted) {
  HFInfo info;
  std::string err;
  std::string longLine = "0 5 " + std::string(10u << 20, 'x') + "\n";
  ASSERT_TRUE(info.parse(longLine + "1099511627776 -1099511627776 far\n"
                                    "BOX 0 0 99999999999999999999999 5\n",
                         "h", {}, &err))
      << err;
  std::string log = drawn(info, true, pageOf(1, 1));
  // The drawn text is cut short, so the log stays under twice kMaxLine plus 200 bytes.
  EXPECT_LT(log.size(), 2 * HFInfo::kMaxLine + 200);
  // Both coordinates are clamped to 100000 recorded units; the negated y of -2^40 also ends at
  // 100000.
  EXPECT_NE(log.find("text 100000 100000 far\n"), std::string::npos) << log.substr(0, 300);
  EXPECT_NE(log.find("shaded 0 -50 100000 50 dark\n"), std::string::npos);
  // The clamped negative y does not count, so 5 from the first line is the largest.
  EXPECT_EQ(info.height(), 5);
}

}  // namespace
}  // namespace krv
