// "trellisor -nographics -print": the example system printed whole without a display, as a
// user or a CI job runs it, and the job's refusals as the command line reports them.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "print/Ghostscript.h"
#include "print/PngImage.h"
#include "support/Programs.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

using test::ScratchDir;

// A copy of the example system whose [PRINTOPTIONS] start with lines.
std::string demoWithPrintOptions(const ScratchDir& dir, const std::string& lines) {
  // Copies the example system into the scratch directory and inserts lines right after the
  // "[PRINTOPTIONS]" header. 15 is that header's length including its newline, so the new lines
  // begin the section. The copy must contain the header.
  std::filesystem::copy(KRV_SOURCE_DIR "/examples/demo", dir.path,
                        std::filesystem::copy_options::recursive);
  std::string krv = test::readText(dir.file("demo.krv"));
  std::size_t at = krv.find("[PRINTOPTIONS]\n");
  krv.insert(at + 15, lines);
  test::writeText(dir.file("demo.krv"), krv);
  return dir.file("demo.krv");
}

// Collects capture group 1 of each non-overlapping match, in order, so every pattern passed here
// needs a group. No match gives an empty vector.
std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> out;
  std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it)
    out.push_back(it->str(1));
  return out;
}

// Outside the scratch directories and created if missing, so the pictures and files copied here
// stay after the test ends.
std::string artefactDir() {
  std::string dir = KRV_BINARY_DIR "/print-artefacts";
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(PrintCommand, TheWholeExampleSystemToOnePostScriptFile) {
  ScratchDir dir;
  std::string system = demoWithPrintOptions(dir, "PrintToFile=True\nPrinterFile=demo.ps\n");
  // Runs the program in the scratch directory with only the print options of the copied system.
  test::ProgramRun run = test::runTrellisor(dir.path, "-print demo.krv");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::string ps = test::readText(dir.file("demo.ps"));
  ASSERT_FALSE(ps.empty()) << run.out << run.err;

  // Every page is closed, and the trailer counts what was written.
  std::vector<std::string> begun = matches(ps, "%%Page: (\"[^\"]*\" [0-9]+)\n");
  EXPECT_EQ(begun, matches(ps, "%%EndPage: (\"[^\"]*\" [0-9]+)\n"));
  EXPECT_EQ(matches(ps, "%%Pages: ([0-9]+)\n"),
            std::vector<std::string>{std::to_string(begun.size())});
  // The trailer names every font the pages set, and no other.
  std::vector<std::string> set = matches(ps, "\n/([A-Za-z-]+) /[A-Za-z-]+ISO FindISOFont ");
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  std::vector<std::string> trailer =
      matches(ps, "%%Trailer\n(?:.*\n)*%%DocumentNeededResources: font((?: [A-Za-z-]+)*)\n");
  ASSERT_EQ(trailer.size(), 1u);
  // A space is appended so the last name is followed by one too. The lookahead then ends each name
  // without consuming the space that the next match starts with.
  std::vector<std::string> named = matches(trailer[0] + " ", " ([A-Za-z-]+)(?= )");
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, set);
  EXPECT_EQ(set, (std::vector<std::string>{"Courier", "Helvetica-Bold", "Times-Roman"}));
  // The tree, two text documents and the pages of eleven diagrams.
  EXPECT_GE(begun.size(), 16u);

  std::string pattern = dir.file("demo-%d.png");
  test::GsRun gs = test::renderPng(dir.file("demo.ps"), pattern, 40);
  EXPECT_EQ(gs.exitCode, 0) << gs.out;
  EXPECT_EQ(gs.out, "");
  // Each text must appear in the whole document's extracted text. Symbol texts are matched by
  // fragments because they wrap across lines.
  std::string shown = test::shownText(dir.file("demo.ps"));
  for (const char* text : {
           "Design", "Controller", "ctrl.sbk", "Tool set home",  // the tree
           "Demo system: design notes",                          // notes.txt
           // Symbol texts wrap inside their symbols.
           "system Demo", "Ctrl drives the",         // demo.ssy, Structure
           "signal Start,", "Result(Integer);",      // demo.ssy, Signals
           "Controller(1,", "Compute", "Reader(1,",  // block references
           "fpar in value",                          // compute.spd
           "msc Startup",                            // a page without symbols
       })
    EXPECT_NE(shown.find(text), std::string::npos) << text;

  // Pictures of the tree, a diagram and a text page stay for a reader of the build.
  std::string keep = artefactDir();
  // Pages 1, 2 and 4 are kept: the tree, a diagram and a text page, according to the comment
  // above.
  for (int page : {1, 2, 4}) {
    std::string png = dir.file("demo-" + std::to_string(page) + ".png");
    ASSERT_TRUE(std::filesystem::exists(png)) << png;
    std::filesystem::copy_file(png, keep + "/demo-page-" + std::to_string(page) + ".png",
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::filesystem::copy_file(dir.file("demo.ps"), keep + "/demo.ps",
                             std::filesystem::copy_options::overwrite_existing);
}

TEST(PrintCommand, TheTreePageMatchesItsReferencePicture) {
  ScratchDir dir;
  demoWithPrintOptions(dir, "PrintToFile=True\nPrinterFile=tree.ps\n");
  test::ProgramRun run = test::runTrellisor(dir.path, "-print demo.krv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Only the first page is rendered, at 40 dpi, as 24-bit RGB, which is the form readPng reads.
  test::GsRun gs = test::runGs("-sDEVICE=png16m -r40 -dFirstPage=1 -dLastPage=1 -sOutputFile=" +
                               test::q(dir.file("tree.png")) + " " + test::q(dir.file("tree.ps")));
  ASSERT_EQ(gs.out, "");
  test::RgbImage page, reference;
  ASSERT_TRUE(test::readPng(dir.file("tree.png"), &page));
  // The picture is copied before the comparison, so a failed match still leaves it to look at.
  std::filesystem::copy_file(dir.file("tree.png"), artefactDir() + "/tree-page.png",
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(test::readPng(KRV_SOURCE_DIR "/tests/print/reference/demo-tree.png", &reference));
  // A blank page must not pass, so more than 1% of pixels need a channel below 200.
  EXPECT_GT(test::inkedShare(page), 0.01) << "the page shows the tree";
  // Anti-aliasing may differ between Ghostscript versions by a few grey levels at edges.
  EXPECT_LT(test::differingShare(page, reference, 96), 0.004);
}

// Each case runs in its own scratch directory with the three header and footer files present. Only
// the cases whose options name them read them. bad.hf's second line, "FRAME 0 0", causes the
// reported line-2 error.
TEST(PrintCommand, SelectionAndRefusals) {
  struct Case {
    const char* what;
    std::string options;
    std::string args;
    int exitCode;
    std::string err;     // standard error holds this
    std::string shown;   // the printed file shows this
    std::string absent;  // and not this
  } cases[] = {
      {"one text document", "PrintToFile=True\nPrinterFile=out.ps\n",
       "-print demo.krv -select Notes", 0, "", "Demo system: design notes", "Tool set home"},
      {"a text document's words without its link anchors", "PrintToFile=True\nPrinterFile=out.ps\n",
       "-print demo.krv -select Notes", 0, "", "The Ctrl block owns", "KRV_LINK"},
      {"a long line broken between words", "PrintToFile=True\nPrinterFile=out.ps\n",
       "-print demo.krv -select Notes", 0, "", "answers each", "each on\r"},
      {"a chapter and below", "PrintToFile=True\nPrinterFile=out.ps\nPrintChapter=True\n",
       "-print demo.krv -recursive -select Documents", 0, "", "#define DEMO_H", "system Demo"},
      {"a path of names", "PrintToFile=True\nPrinterFile=out.ps\n",
       "-print demo.krv -select 'Design/Demo/Ctrl'", 0, "", "Controller(1,", "Reader(1,"},
      {"no such node", "PrintToFile=True\nPrinterFile=out.ps\n", "-print demo.krv -select Nobody",
       1, "-select: no document named Nobody", "", ""},
      {"margins", "PrintToFile=True\nPrinterFile=out.ps\nMarginUpper=150\nMarginLower=150\n",
       "-print demo.krv", 1, "Sum of upper and lower margins\nshould be less than the paper height",
       "", ""},
      {"no file", "PrintToFile=True\nPrinterFile=\n", "-print demo.krv", 1,
       "Must supply destination filename", "", ""},
      {"EPS of the whole system", "PrintToFile=True\nPrinterFile=out.eps\nDestinationFormat=1\n",
       "-print demo.krv", 1, "Select exactly one item for EPS printout", "", ""},
      {"EPS of one diagram", "PrintToFile=True\nPrinterFile=out.ps\nDestinationFormat=1\n",
       "-print demo.krv -select Ctrl", 0, "", "Controller(1,", ""},
      {"header and footer",
       "PrintToFile=True\nPrinterFile=out.ps\nHeaderFile=head.hf\nFooterFile=foot.hf\n",
       "-print demo.krv -select Notes", 0, "", "Page 1 of 1", ""},
      {"a header in error", "PrintToFile=True\nPrinterFile=out.ps\nHeaderFile=bad.hf\n",
       "-print demo.krv -select Notes", 1,
       "Failed to parse header file:\n'bad.hf'\nbad.hf:Error in line 2: missing coordinates", "",
       ""},
      {"printer command", "PrinterCommand=\"cat >out.ps <\"\n", "-print demo.krv -select Notes", 0,
       "", "Demo system: design notes", ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    demoWithPrintOptions(dir, c.options);
    // <page> and <totalpages> are filled in when printed, so one selected document gives "Page 1
    // of 1".
    test::writeText(dir.file("head.hf"), "100 5 Page <page> of <totalpages>\nSEPARATOR 0 7 190\n");
    test::writeText(dir.file("foot.hf"), "0 4 <diagramtype> <diagramname>\n");
    test::writeText(dir.file("bad.hf"), "0 5 Design\nFRAME 0 0\n");
    test::ProgramRun run = test::runTrellisor(dir.path, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.out << run.err;
    // Cases expecting success give an empty err, which find always locates, so standard error is
    // then unchecked.
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.what << ": " << run.err;
    // The output is out.eps only when the options name it. The EPS-of-one-diagram case writes EPS
    // into out.ps, and the printer-command case has cat write out.ps.
    std::string out =
        dir.file(c.options.find("out.eps") != std::string::npos ? "out.eps" : "out.ps");
    // A refused job must leave no output file behind, and has nothing more to check.
    if (c.exitCode != 0) {
      EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
      continue;
    }
    test::GsRun gs = test::renderPng(out, out + "-%d.png", 20);
    EXPECT_EQ(gs.out, "") << c.what;
    std::string shown = test::shownText(out);
    EXPECT_NE(shown.find(c.shown), std::string::npos) << c.what << ": " << shown;
    // An empty absent text is skipped, because find("") always succeeds and would fail the check.
    if (!c.absent.empty()) {
      EXPECT_EQ(shown.find(c.absent), std::string::npos) << c.what;
    }
  }
}

// A diagram page enlarged beyond the paper goes over several sheets when the user asks for
// posters, each sheet with its part of the page and marks that tell how the sheets join.
TEST(PrintCommand, PosterSheetsOfAnEnlargedDiagram) {
  // 150% gives four sheets (two columns X1, X2 by two rows Y1, Y2) and 300% gives sixteen (4 by
  // 4). Without the poster preference, or at 100% or less, there is one page with no sheet marks.
  struct Case {
    const char* what;
    std::string options;
    bool poster;
    std::size_t pages;
    std::vector<std::string> shown;   // the pages show these
    std::vector<std::string> absent;  // and none of these
  } cases[] = {
      {"enlarged, posters",
       "ScaleMode=Percent\nScalePercent=150\nPageMarkers=True\n",
       true,
       4,
       {"X1", "X2", "Y1", "Y2", "Interaction 1(1) X2 Y2", "Controller"},
       {"X3", "Y3"}},
      {"enlarged, no posters",
       "ScaleMode=Percent\nScalePercent=150\nPageMarkers=True\n",
       false,
       1,
       {"Controller"},
       {"X1", "Y1"}},
      {"fit to the page, posters",
       "ScaleMode=FitPage\nPageMarkers=True\n",
       true,
       1,
       {"Controller"},
       {"X1", "Y1"}},
      {"smaller, posters",
       "ScaleMode=Percent\nScalePercent=60\nPageMarkers=True\n",
       true,
       1,
       {"Controller"},
       {"X1", "Y1"}},
      {"much enlarged, posters",
       "ScaleMode=Percent\nScalePercent=300\nPageMarkers=True\n",
       true,
       16,
       {"X4", "Y4", "Interaction 1(1) X4 Y4"},
       {"X5", "Y5"}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    demoWithPrintOptions(dir, "PrintToFile=True\nPrinterFile=out.ps\n" + c.options);
    // The poster choice comes from a preference file in the scratch directory, and the run is
    // given KRVPREF pointing there.
    test::writeText(dir.file(".krvpref"),
                    std::string("Print*Poster: ") + (c.poster ? "on" : "off") + "\n");
    test::ProgramRun run =
        test::runTrellisor(dir.path, "-print demo.krv -select Ctrl", "KRVPREF=" + dir.path);
    ASSERT_EQ(run.exitCode, 0) << c.what << "\n" << run.out << run.err;
    std::string ps = test::readText(dir.file("out.ps"));
    // The Page lines and the trailer's count must both equal the expected number of sheets.
    EXPECT_EQ(matches(ps, "%%Page: (\"[^\"]*\" [0-9]+)\n").size(), c.pages) << c.what;
    EXPECT_EQ(matches(ps, "%%Pages: ([0-9]+)\n"), std::vector<std::string>{std::to_string(c.pages)})
        << c.what;
    test::GsRun gs = test::renderPng(dir.file("out.ps"), dir.file("sheet-%d.png"), 20);
    EXPECT_EQ(gs.out, "") << c.what;
    std::string shown = test::shownText(dir.file("out.ps"));
    for (const std::string& s : c.shown)
      EXPECT_NE(shown.find(s), std::string::npos) << c.what << ": " << s << "\n" << shown;
    for (const std::string& s : c.absent)
      EXPECT_EQ(shown.find(s), std::string::npos) << c.what << ": " << s;
    // Only the four-sheet case keeps its pictures, one per sheet.
    if (c.pages == 4) {
      // The sheets joined in their rows and columns show the page; kept for a look.
      for (std::size_t i = 1; i <= c.pages; ++i)
        std::filesystem::copy_file(dir.file("sheet-" + std::to_string(i) + ".png"),
                                   artefactDir() + "/poster-sheet-" + std::to_string(i) + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
  }
}

// Sheet marks belong to the page markers: without them the sheets carry none.
TEST(PrintCommand, PosterSheetsWithoutPageMarkersCarryNoMarks) {
  ScratchDir dir;
  demoWithPrintOptions(dir,
                       "PrintToFile=True\nPrinterFile=out.ps\nScaleMode=Percent\n"
                       "ScalePercent=150\nPageMarkers=False\n");
  test::writeText(dir.file(".krvpref"), "Print*Poster: on\n");
  test::ProgramRun run =
      test::runTrellisor(dir.path, "-print demo.krv -select Ctrl", "KRVPREF=" + dir.path);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::string ps = test::readText(dir.file("out.ps"));
  // The enlarged page still spans four sheets; only the marks are gone.
  EXPECT_EQ(matches(ps, "%%Pages: ([0-9]+)\n"), std::vector<std::string>{"4"});
  // Matches a sheet mark drawn as text: a PostScript string such as (X1), three numbers, then the
  // P or P2 operator. Neither column nor row marks may appear.
  EXPECT_TRUE(matches(ps, "\n(\\(X[0-9]+\\)) [0-9]+ [-0-9]+ [-0-9]+ P2?\n").empty());
  EXPECT_TRUE(matches(ps, "\n(\\(Y[0-9]+\\)) [0-9]+ [-0-9]+ [-0-9]+ P2?\n").empty());
}

// Posters printed as EPS pictures into a directory: every sheet is a file of its own, numbered
// in the order the sheets join, each a clean picture with its part of the page; an item of one
// page keeps the plain name.
TEST(PrintCommand, PosterSheetsIntoEPSFilesOnePerSheet) {
  // DestinationFormat=2 with PrinterFile naming a directory writes one EPS file per sheet. No
  // PrintToFile line is given.
  struct Case {
    const char* what;
    std::string options;
    std::vector<std::string> files;
    std::vector<std::vector<std::string>> shown;  // per file
  } cases[] = {
      {"enlarged, four sheets",
       "ScaleMode=Percent\nScalePercent=150\nPageMarkers=True\n",
       {"Ctrl-1.eps", "Ctrl-2.eps", "Ctrl-3.eps", "Ctrl-4.eps"},
       {{"X1", "Y1", "X1 Y1"}, {"X2", "X2 Y1"}, {"Y2", "X1 Y2"}, {"X2 Y2"}}},
      {"fit to the page, one picture", "ScaleMode=FitPage\n", {"Ctrl.eps"}, {{"Controller"}}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // The directory must already exist; the EPS directory writer is not shown creating it.
    std::filesystem::create_directory(dir.file("pictures"));
    demoWithPrintOptions(dir, "PrinterFile=pictures\nDestinationFormat=2\n" + c.options);
    test::writeText(dir.file(".krvpref"), "Print*Poster: on\n");
    test::ProgramRun run =
        test::runTrellisor(dir.path, "-print demo.krv -select Ctrl", "KRVPREF=" + dir.path);
    ASSERT_EQ(run.exitCode, 0) << c.what << "\n" << run.out << run.err;
    std::vector<std::string> written;
    // The listing is taken before rendering, because the PNG files are later written into the same
    // directory. The sorted list must equal the expected one exactly, so extra files fail.
    for (const auto& e : std::filesystem::directory_iterator(dir.file("pictures")))
      written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    ASSERT_EQ(written, c.files) << c.what;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      std::string eps = dir.file("pictures/" + c.files[i]);
      std::string text = test::readText(eps);
      EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u) << c.files[i];
      // Exactly one %%EOF line per file, as a whole line.
      EXPECT_EQ(matches(text, "\n(%%EOF)\n").size(), 1u) << c.files[i];
      test::GsRun gs = test::renderPng(eps, eps + ".png", 20);
      EXPECT_EQ(gs.exitCode, 0) << c.what << " " << c.files[i] << gs.out;
      EXPECT_EQ(gs.out, "") << c.what << " " << c.files[i];
      std::string shown = test::shownText(eps);
      for (const std::string& s : c.shown[i])
        EXPECT_NE(shown.find(s), std::string::npos) << c.files[i] << ": " << s << "\n" << shown;
      if (c.files.size() == 4)
        std::filesystem::copy_file(eps + ".png",
                                   artefactDir() + "/poster-eps-" + c.files[i] + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
  }
}

// The contents of the example system: every printed item, or its chapters only.
TEST(PrintCommand, ContentsOfEveryItemOrOfChaptersOnly) {
  struct Case {
    const char* what;
    std::string options;
    std::vector<std::string> listed;
    std::vector<std::string> unlisted;
  } cases[] = {
      {"every item", "OnlyChaptersInTOC=False\n", {"Design", "Documents", "Ctrl", "Notes"}, {}},
      {"chapters only", "OnlyChaptersInTOC=True\n", {"Design", "Documents"}, {"Ctrl", "Notes"}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // Chapters and a table of contents are switched on; the case decides whether only chapters are
    // listed.
    demoWithPrintOptions(dir,
                         "PrintToFile=True\nPrinterFile=out.ps\nTableOfContents=True\n"
                         "PrintChapter=True\n" +
                             c.options);
    test::ProgramRun run = test::runTrellisor(dir.path, "-print demo.krv");
    ASSERT_EQ(run.exitCode, 0) << c.what << "\n" << run.out << run.err;
    std::string ps = dir.file("out.ps");
    EXPECT_EQ(test::renderPng(ps, ps + "-%d.png", 20).out, "") << c.what;
    // The contents must be the only page labelled i, and it must come first.
    ASSERT_EQ(matches(test::readText(ps), "%%Page: (\"i\" [0-9]+)\n"),
              std::vector<std::string>{"\"i\" 1"})
        << c.what;
    // Ghostscript's text device writes only page 1's text to standard output, so the listed names
    // are looked for on the contents page alone.
    std::string contents =
        test::runGs("-sDEVICE=txtwrite -dFirstPage=1 -dLastPage=1 -sOutputFile=- " + test::q(ps))
            .out;
    EXPECT_NE(contents.find("Contents"), std::string::npos) << c.what << ": " << contents;
    for (const std::string& s : c.listed)
      EXPECT_NE(contents.find(s), std::string::npos) << c.what << ": " << s << "\n" << contents;
    for (const std::string& s : c.unlisted)
      EXPECT_EQ(contents.find(s), std::string::npos) << c.what << ": " << s << "\n" << contents;
  }
}

// The font forms follow the locale the user runs in: composite fonts of the code set in a
// Japanese locale, re-encoded Latin-1 fonts in any other.
TEST(PrintCommand, FontFormsFollowTheLocale) {
  // The locale variables are cleared and the case's own settings given. MIPLOCALE=english wins
  // over LANG=ja, which gives the Latin-1 form. The shift-JIS and EUC locales choose -RKSJ-H and
  // -EUC-H fonts.
  struct Case {
    const char* env;
    std::string form;     // every font is set in this form
    std::string foreign;  // and never in this one
  } cases[] = {
      {"MIPLOCALE=jp-sjis", "-RKSJ-H findfont ", "ISO FindISOFont "},
      {"LANG=ja_JP.PCK", "-RKSJ-H findfont ", "ISO FindISOFont "},
      {"MIPLOCALE=jp-euc", "-EUC-H findfont ", "ISO FindISOFont "},
      {"LANG=ja", "-EUC-H findfont ", "ISO FindISOFont "},
      {"LANG=ja_JP.EUC", "-EUC-H findfont ", "ISO FindISOFont "},
      {"LANG=C", "ISO FindISOFont ", " findfont 3"},
      {"LANG=ja MIPLOCALE=english", "ISO FindISOFont ", " findfont 3"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    demoWithPrintOptions(dir, "PrintToFile=True\nPrinterFile=out.ps\n");
    test::ProgramRun run =
        test::runTrellisor(dir.path, "-print demo.krv -select Notes",
                           std::string("-u MIPLOCALE -u LANG -u LC_ALL ") + c.env);
    ASSERT_EQ(run.exitCode, 0) << c.env << "\n" << run.out << run.err;
    std::string ps = test::readText(dir.file("out.ps"));
    // Every line that sets a font must use the expected form and never the other. An empty list
    // fails, so a run that sets no font cannot pass.
    std::vector<std::string> lines = matches(ps, "\n(/[A-Za-z-]+ [^\n]*scalefont setfont)\n");
    ASSERT_FALSE(lines.empty()) << c.env;
    for (const std::string& l : lines) {
      EXPECT_NE(l.find(c.form), std::string::npos) << c.env << ": " << l;
      EXPECT_EQ(l.find(c.foreign), std::string::npos) << c.env << ": " << l;
    }
    // The trailer names the fonts as the pages find them.
    std::vector<std::string> found = matches(ps, "\n/([A-Za-z-]+) (?:findfont|/)");
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<std::string> needed = matches(ps, "%%DocumentNeededResources: font ([^\n]*)\n");
    ASSERT_EQ(needed.size(), 1u) << c.env;
    // Padding with spaces matches whole names, so Times would not be found inside Times-Roman.
    for (const std::string& f : found)
      EXPECT_NE((" " + needed[0] + " ").find(" " + f + " "), std::string::npos)
          << c.env << ": " << f << " not in " << needed[0];
    EXPECT_EQ(test::renderPng(dir.file("out.ps"), dir.file("out-%d.png"), 20).out, "") << c.env;
    EXPECT_NE(test::shownText(dir.file("out.ps")).find("Demo system: design notes"),
              std::string::npos)
        << c.env;
  }
}

}  // namespace
}  // namespace krv
