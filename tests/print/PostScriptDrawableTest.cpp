// The PostScript and EPS writers, read back by Ghostscript: every file renders cleanly, its
// structure comments agree with what was drawn, and text comes out as it went in.
#include <gtest/gtest.h>

#include <regex>

#include "print/EPSDrawable.h"
#include "print/Ghostscript.h"
#include "print/PostScriptDrawable.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

using test::ScratchDir;

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return out;
}

// Writes out's document to dir and renders it; the file's path.
std::string renderClean(const PrintDrawable& out, const ScratchDir& dir, const std::string& name) {
  std::string file = dir.file(name);
  test::writeText(file, out.output());
  test::GsRun r = test::renderPng(file, dir.file(name + "-%d.png"));
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, "") << "Ghostscript complained about " << name;
  return file;
}

// Paper sizes are given in tenths of a millimetre, and points are millimetres times 72/25.4. Named
// formats print their standard sizes, so A4 shows 842 high. A user size is cut down to whole
// points: 2970 gives 841.89, which prints as 841, and 1000 by 500 gives 283.46 by 141.73, which
// print as 283 and 141.
TEST(PostScriptDrawable, MediaLineByPaperFormat) {
  struct Case {
    int format, width, height;
    const char* line;
  } cases[] = {
      {kPaperA3, 2970, 4200, "%%DocumentMedia: A3 842 1190 0 () ()"},
      {kPaperA4, 2100, 2970, "%%DocumentMedia: A4 595 842 0 () ()"},
      {kPaperLetter, 2159, 2794, "%%DocumentMedia: Letter 612 792 0 () ()"},
      {kPaperLegal, 2159, 3556, "%%DocumentMedia: Legal 612 1008 0 () ()"},
      {kPaperUser, 2100, 2970, "%%DocumentMedia: Plain 595 841 0 () ()"},
      {kPaperUser, 1000, 500, "%%DocumentMedia: Plain 283 141 0 () ()"},
  };
  // Each case gets a fresh drawable and must write exactly one media line, so a second or a
  // missing line fails as well as a wrong one.
  for (const Case& c : cases) {
    PaperSetup paper;
    paper.format = c.format;
    paper.width = c.width;
    paper.height = c.height;
    PostScriptDrawable out;
    std::string err;
    // Only beginDocument has run, so the media line must already be in the header before any page
    // exists.
    ASSERT_TRUE(out.beginDocument(DocumentInfo{"t", paper}, &err));
    EXPECT_EQ(linesStartingWith(out.output(), "%%DocumentMedia:"),
              std::vector<std::string>{c.line});
  }
}

// Covers every subtractive pair (4, 9, 40, 90, 400) and the largest, 3999. Zero has no numeral and
// comes back as the digit "0". PageLabel::text picks the numeral or the decimal form by its second
// field.
TEST(PostScriptDrawable, RomanNumerals) {
  struct Case {
    int number;
    const char* text;
  } cases[] = {{1, "i"},   {4, "iv"},   {9, "ix"},         {14, "xiv"},         {40, "xl"},
               {90, "xc"}, {400, "cd"}, {1994, "mcmxciv"}, {3999, "mmmcmxcix"}, {0, "0"}};
  for (const Case& c : cases) EXPECT_EQ(romanNumeral(c.number), c.text) << c.number;
  EXPECT_EQ((PageLabel{14, true}.text()), "xiv");
  EXPECT_EQ((PageLabel{14, false}.text()), "14");
}

// Draws three pages: two labelled in roman numerals and one numbered 14. The structure comments
// must then give each page's label and its running count, the final page count, and every font
// used.
TEST(PostScriptDrawable, PagesAndTrailerAgreeWithWhatWasDrawn) {
  ScratchDir dir;
  PostScriptDrawable out;
  std::string err;
  ASSERT_TRUE(out.beginDocument(DocumentInfo{"three", PaperSetup{}}, &err));
  const PageLabel labels[] = {{1, true}, {2, true}, {14, false}};
  for (const PageLabel& label : labels) {
    out.beginPage(label);
    out.pageFrame(true);
    // Courier on the roman pages and Helvetica on page 14, so the trailer has to name two fonts,
    // each once and in that order.
    out.setFont(FontSpec{label.roman ? "Courier" : "Helvetica", 40});
    out.text(100, 100, "page " + label.text(), PrintRect{0, 0, 1000, 300});
    out.endPage();
  }
  ASSERT_TRUE(out.endDocument(&err));
  const std::string& ps = out.output();
  // The quoted label follows the label's own number and style, while the trailing count is the
  // page's position: 14 is the third page, so its line is "14" 3.
  EXPECT_EQ(linesStartingWith(ps, "%%Page:"),
            (std::vector<std::string>{"%%Page: \"i\" 1", "%%Page: \"ii\" 2", "%%Page: \"14\" 3"}));
  EXPECT_EQ(linesStartingWith(ps, "%%EndPage:"),
            (std::vector<std::string>{"%%EndPage: \"i\" 1", "%%EndPage: \"ii\" 2",
                                      "%%EndPage: \"14\" 3"}));
  // The header defers the count with (atend) and the trailer supplies it, so exactly these two
  // lines appear.
  EXPECT_EQ(linesStartingWith(ps, "%%Pages: "),
            (std::vector<std::string>{"%%Pages: (atend)", "%%Pages: 3"}));
  EXPECT_EQ(linesStartingWith(ps, "%%DocumentNeededResources:"),
            (std::vector<std::string>{"%%DocumentNeededResources: font Courier Helvetica"}));
  // The default paper's box is cut down to whole points (841.89 gives 841), unlike the named A4
  // media line's 842.
  EXPECT_EQ(linesStartingWith(ps, "%%BoundingBox: 0"),
            (std::vector<std::string>{"%%BoundingBox: 0 0 595 841"}));
  EXPECT_EQ(ps.substr(ps.size() - 6), "%%EOF\n");
  std::string file = renderClean(out, dir, "three.ps");
  std::string shown = test::shownText(file);
  for (const char* text : {"page i", "page ii", "page 14"})
    EXPECT_NE(shown.find(text), std::string::npos) << text << " in " << shown;
  // The %d output pattern numbers the images by page, so a third image shows Ghostscript found
  // three pages.
  EXPECT_TRUE(std::filesystem::exists(dir.file("three.ps-3.png")));
}

// These strings hold characters that PostScript string syntax treats specially: parentheses,
// including an unbalanced pair, backslashes, bytes above 127 and a tab. Each must be written so
// that it prints as given.
TEST(PostScriptDrawable, TextThatPostScriptEscapesPrintsUnchanged) {
  ScratchDir dir;
  const std::string texts[] = {"Design (draft)", "C:\\demo\\notes", "unbalanced ) and (",
                               "caf\xc3\xa9 Trellisor", "tab\there"};
  PostScriptDrawable out;
  std::string err;
  ASSERT_TRUE(out.beginDocument(DocumentInfo{"texts", PaperSetup{}}, &err));
  out.beginPage(PageLabel{1, false});
  out.pageFrame(false);
  out.setFont(FontSpec{"Courier", 40});
  // Each line sits 200 units below the previous one, with a 150-unit clip band around its
  // baseline, so the lines do not overlap.
  int y = 2500;
  for (const std::string& t : texts) {
    out.text(100, y, t, PrintRect{0, y - 50, 1800, 150});
    y -= 200;
  }
  out.endPage();
  ASSERT_TRUE(out.endDocument(&err));
  std::string shown = test::shownText(renderClean(out, dir, "texts.ps"));
  // The tab line is not searched for; it need only render without complaint through renderClean.
  for (const char* expected :
       {"Design (draft)", "C:\\demo\\notes", "unbalanced ) and (", "caf\xc3\xa9 Trellisor"})
    EXPECT_NE(shown.find(expected), std::string::npos) << expected << " in " << shown;
  EXPECT_EQ(PostScriptDrawable::postScriptString("a(b)c\\"), "(a\\(b\\)c\\\\)");
}

TEST(PostScriptDrawable, LandscapePageSwapsThePrintableArea) {
  ScratchDir dir;
  PaperSetup paper;
  paper.landscape = true;
  PostScriptDrawable out;
  std::string err;
  ASSERT_TRUE(out.beginDocument(DocumentInfo{"wide", paper}, &err));
  out.beginPage(PageLabel{1, false});
  out.pageFrame(false);
  // A filled rectangle over the whole printable area shows where it lies on the paper.
  out.rectangle(PrintRect{0, 0, paper.printableWidth(), paper.printableHeight()}, FillMode::kFill,
                Rgb{0.2, 0.2, 0.2});
  out.endPage();
  ASSERT_TRUE(out.endDocument(&err));
  // Only the landscape page's output is required to hold a line reading "1 BeginPage".
  EXPECT_NE(out.output().find("\n1 BeginPage\n"), std::string::npos);
  std::string file = renderClean(out, dir, "wide.ps");
  // drawnBox gives four numbers: left and bottom, then right and top.
  std::vector<double> box = test::drawnBox(file);
  ASSERT_EQ(box.size(), 4u);
  // 277 by 190 mm of a landscape A4 less 10 mm margins: wider than high, on the paper.
  EXPECT_NEAR(box[2] - box[0], 190 * 72 / 25.4, 2.0);
  EXPECT_NEAR(box[3] - box[1], 277 * 72 / 25.4, 2.0);
}

// Calls each drawing method at least once on one page. Ghostscript must render the result without
// a word, and each operator named below must appear at the end of some line of the output.
TEST(PostScriptDrawable, EveryDrawingOperationRendersCleanly) {
  ScratchDir dir;
  PostScriptDrawable out;
  std::string err;
  ASSERT_TRUE(out.beginDocument(DocumentInfo{"shapes", PaperSetup{}}, &err));
  out.beginPage(PageLabel{1, false});
  out.pageFrame(true);
  for (int style = 0; style < 6; ++style) {
    out.setPen(Pen{3, Rgb{0, 0, 0.5}, style});
    out.line(100, 2500 - style * 50, 1800, 2500 - style * 50);
  }
  for (FillMode mode : {FillMode::kOutline, FillMode::kFill, FillMode::kFillAndOutline}) {
    // The three fill modes are placed 600 units apart by their enum values, and each gets a
    // rectangle, a triangle and an elliptic arc.
    int x = 100 + static_cast<int>(mode) * 600;
    out.rectangle(PrintRect{x, 1800, 400, 300}, mode, Rgb{1, 0.8, 0.2});
    PrintPoint tri[] = {{x, 1300}, {x + 400, 1300}, {x + 200, 1600}};
    out.polygon(tri, mode, Rgb{0.2, 0.8, 0.2});
    out.arc(x + 200, 1000, 200, 100, 0, 270, mode, Rgb{0.3, 0.3, 1});
  }
  // A zero radius must still produce nothing that Ghostscript rejects.
  out.arc(100, 100, 0, 50, 0, 90, FillMode::kOutline, kBlack);  // nothing to draw
  out.shadedBox(PrintRect{100, 500, 300, 200}, Shade::kDark);
  out.shadedBox(PrintRect{500, 500, 300, 200}, Shade::kLight);
  out.ruledLines(1000, 1800, 700, 400, 100);
  out.setFont(FontSpec{"Times", 30});
  for (ReferenceDirection d : {ReferenceDirection::kUp, ReferenceDirection::kRight,
                               ReferenceDirection::kDown, ReferenceDirection::kLeft})
    out.pageReference("X" + std::to_string(static_cast<int>(d)), d, 300 + 300 * static_cast<int>(d),
                      250);
  out.beginArea(0, 2700);
  // The separator starts left of the area's origin, at -50.
  out.separator(-50, 1900);
  out.endArea();
  out.endPage();
  ASSERT_TRUE(out.endDocument(&err));
  // The leading space and the trailing newline make each entry match only as a whole operator at
  // the end of a line, so " P\n" does not match inside " PA\n".
  for (const char* op : {" R\n", " F\n", " FF\n", " PO\n", " PF\n", " PA\n", " A\n", " FA\n",
                         " P\n", " P2\n", " L\n"})
    EXPECT_NE(out.output().find(op), std::string::npos) << op;
  renderClean(out, dir, "shapes.ps");
}

TEST(EPSDrawable, IncludedBackItPrintsAtTheSizeItWasDrawn) {
  ScratchDir dir;
  // An 80 by 50 mm picture: the paper less its margins.
  PaperSetup paper;
  paper.format = kPaperUser;
  paper.width = 1000;
  paper.height = 700;
  paper.left = paper.right = paper.top = paper.bottom = 100;
  EPSDrawable eps;
  std::string err;
  ASSERT_TRUE(eps.beginDocument(DocumentInfo{"Demo picture", paper}, &err));
  eps.beginPage(PageLabel{1, false});
  eps.pageFrame(false);
  eps.rectangle(PrintRect{0, 0, 800, 500}, FillMode::kFill, Rgb{0.1, 0.1, 0.1});
  eps.setFont(FontSpec{"Helvetica", 60});
  eps.text(100, 200, "Trellisor", PrintRect{0, 0, 800, 500});
  eps.endPage();
  // Drawing on a second page must leave no trace in the file: neither its text nor the text
  // "showpage }" may appear.
  eps.beginPage(PageLabel{2, false});  // an EPS file holds one page
  eps.text(100, 100, "second page", PrintRect{0, 0, 800, 500});
  eps.endPage();
  ASSERT_TRUE(eps.endDocument(&err));
  EXPECT_EQ(linesStartingWith(eps.output(), "%%BoundingBox:"),
            (std::vector<std::string>{"%%BoundingBox: 0 0 226 141"}));
  EXPECT_EQ(linesStartingWith(eps.output(), "%%Title:"),
            (std::vector<std::string>{"%%Title: Demo picture"}));
  EXPECT_EQ(eps.output().find("second page"), std::string::npos);
  EXPECT_EQ(eps.output().find("showpage }"), std::string::npos);
  std::string epsFile = renderClean(eps, dir, "picture.eps");
  std::vector<double> own = test::drawnBox(epsFile);
  ASSERT_EQ(own.size(), 4u);
  // 80 mm is 226.8 pt and 50 mm is 141.7 pt; Ghostscript's measured box must match within 1.5 pt.
  EXPECT_NEAR(own[2] - own[0], 80 * 72 / 25.4, 1.5);
  EXPECT_NEAR(own[3] - own[1], 50 * 72 / 25.4, 1.5);

  PostScriptDrawable page;
  ASSERT_TRUE(page.beginDocument(DocumentInfo{"host", PaperSetup{}}, &err));
  page.beginPage(PageLabel{1, false});
  page.pageFrame(false);
  // The picture is placed 300 and 400 tenths (30 and 40 mm) inside the host's printable area. Its
  // size must survive inclusion unchanged.
  ASSERT_TRUE(page.includeEPS(epsFile, 300, 400, &err)) << err;
  std::string missing;
  // A missing file makes includeEPS return false and put "Cannot open " and the path into the
  // error string, while the page stays usable.
  EXPECT_FALSE(page.includeEPS(dir.file("absent.eps"), 0, 0, &missing));
  EXPECT_EQ(missing, "Cannot open " + dir.file("absent.eps"));
  page.endPage();
  ASSERT_TRUE(page.endDocument(&err));
  // The picture is copied into the host inline, with its own EPS header directly after
  // %%BeginDocument.
  EXPECT_NE(page.output().find("%%BeginDocument: <inline>\n%!PS-Adobe-3.0 EPSF-3.0\n"),
            std::string::npos);
  std::string hostFile = renderClean(page, dir, "host.ps");
  std::vector<double> box = test::drawnBox(hostFile);
  ASSERT_EQ(box.size(), 4u);
  EXPECT_NEAR(box[2] - box[0], 80 * 72 / 25.4, 1.5);
  EXPECT_NEAR(box[3] - box[1], 50 * 72 / 25.4, 1.5);
  // At 10 mm margin plus 30 mm from the left, 10 plus 40 mm from the bottom.
  EXPECT_NEAR(box[0], 40 * 72 / 25.4, 1.5);
  EXPECT_NEAR(box[1], 50 * 72 / 25.4, 1.5);
}

TEST(EPSDirDrawable, OneFilePerItemNamedAfterIt) {
  ScratchDir dir;
  // Each item goes to its own .eps file in the given directory, named after the item.
  EPSDirDrawable out(dir.path);
  std::string err;
  ASSERT_TRUE(out.beginDocument(DocumentInfo{"", PaperSetup{}}, &err));
  for (const char* item : {"Controller", "IO/Reader"}) {
    ASSERT_TRUE(out.beginItem(item, &err));
    out.beginPage(PageLabel{1, false});
    out.pageFrame(false);
    out.setFont(FontSpec{"Times", 50});
    out.text(100, 100, item, PrintRect{0, 0, 1000, 200});
    out.endPage();
    ASSERT_TRUE(out.endItem(&err));
  }
  ASSERT_TRUE(out.endDocument(&err));
  EXPECT_TRUE(out.writesOwnFiles());
  // A slash in an item name becomes an underscore in the file name, so IO/Reader is written to
  // IO_Reader.eps, while its printed text keeps the slash.
  for (const char* file : {"Controller.eps", "IO_Reader.eps"}) {
    std::string path = dir.file(file);
    ASSERT_TRUE(std::filesystem::exists(path)) << file;
    test::GsRun r = test::renderPng(path, path + ".png");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_NE(test::shownText(dir.file("IO_Reader.eps")).find("IO/Reader"), std::string::npos);
  // A directory that does not exist is not noticed by beginDocument or beginItem; the failure
  // shows only at endItem, when the file is written.
  EPSDirDrawable nowhere(dir.file("missing-dir"));
  ASSERT_TRUE(nowhere.beginDocument(DocumentInfo{}, &err));
  ASSERT_TRUE(nowhere.beginItem("Demo", &err));
  EXPECT_FALSE(nowhere.endItem(&err));
  // rfind at position 0 is a starts-with test: the message must begin with this text and the full
  // file path.
  EXPECT_EQ(err.rfind("Could not write to temporary file\n" + dir.file("missing-dir/Demo.eps"), 0),
            0u)
      << err;
}

}  // namespace
}  // namespace krv
