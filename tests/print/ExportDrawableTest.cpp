// The MIF, Interleaf and HTML drawables: what they write for pages, texts and items, checked
// with readers of their own formats, and their failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "print/ExportReaders.h"
#include "print/ExportSupport.h"
#include "print/InterleafDrawable.h"
#include "print/MIFDrawable.h"
#include "print/PngImage.h"
#include "print/PrintDriver.h"
#include "print/WebDrawable.h"
#include "print/WebPages.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

using test::ScratchDir;

// A document of pages that each draw a box, a line, an arc, a polygon and a label.
class Pages final : public PrintServer {
 public:
  // depth goes to setTreeDepth and places the item in the document tree. label starts every page's
  // text.
  Pages(std::string name, int pages, int depth = 0, std::string label = "Ctrl")
      : name_(std::move(name)), pages_(pages), label_(std::move(label)) {
    setTreeDepth(depth);
  }
  std::string itemName() const override { return name_; }
  // Pagination always succeeds, and the page count is the one given to the constructor.
  bool paginate(const PrintArea&, std::string*) override { return true; }
  int pageCount() const override { return pages_; }
  // Every page draws the same shapes. The dash style cycles through 0 to 4 by page index, and the
  // text is the label with the 1-based page number. Each expanded text is added after the drawing.
  void printPage(PrintDrawable& out, int index, const PrintArea& area) override {
    out.setPen(Pen{3, kBlack, index % 5});
    out.rectangle(PrintRect{100, 100, 400, 200}, FillMode::kOutline, kWhite);
    out.line(0, 0, area.width, area.height);
    out.arc(800, 800, 100, 60, 0, 270, FillMode::kFill, Rgb{1, 0, 0});
    PrintPoint tri[3] = {{1000, 100}, {1200, 100}, {1100, 300}};
    out.polygon(tri, FillMode::kFillAndOutline, Rgb{0, 0, 1});
    out.shadedBox(PrintRect{1300, 100, 100, 100}, Shade::kDark);
    out.setFont(FontSpec{"Helvetica-Bold", 40});
    out.text(150, 180, label_ + " " + std::to_string(index + 1), PrintRect{100, 100, 400, 200});
    for (const std::string& t : expanded_) out.expandedText(t);
  }
  // With no page names set, every page's name is empty; otherwise index must lie within
  // pageNames_.
  std::string pageName(int index) const override {
    return pageNames_.empty() ? "" : pageNames_[static_cast<std::size_t>(index)];
  }
  // Public so tests can set expanded texts and page names before the export.
  std::vector<std::string> expanded_;
  std::vector<std::string> pageNames_;

 private:
  std::string name_;
  int pages_;
  std::string label_;
};

// Drops status and progress reports so the driver can run without a display.
class NullReporter final : public PrintReporter {
 public:
  void status(const std::string&) override {}
  void progress(const std::string&) override {}
};

// A4 with 10 mm margins at 100%, the whole document, and no header, footer or contents. The output
// goes to destination, a file or a directory depending on the format.
PrintOptions job(int format, const std::string& destination) {
  PrintOptions o;
  o.PaperFormat = "A4";
  o.MarginUpper = o.MarginLower = o.MarginLeft = o.MarginRight = 10;
  o.ScalePercent = 100;
  o.PrintFromTo = false;
  o.DestinationFormat = format;
  o.PrintToFile = true;
  o.OutputFile = destination;
  o.HeaderFileOn = o.FooterFileOn = false;
  o.TableOfContents = false;
  return o;
}

// Runs items through the driver into format; false with the driver's message.
bool exportItems(PrintItems& items, int format, const std::string& destination, std::string* err) {
  PrintDriver driver(job(format, destination));
  NullReporter reporter;
  return driver.run(items, reporter, err);
}

// The scratch directory lives until return, so the file is read before it is removed.
std::string mifOf(PrintItems& items) {
  ScratchDir dir;
  std::string err;
  EXPECT_TRUE(exportItems(items, kFormatMIF, dir.file("out.mif"), &err)) << err;
  return test::readText(dir.file("out.mif"));
}

std::string interleafOf(PrintItems& items) {
  ScratchDir dir;
  std::string err;
  EXPECT_TRUE(exportItems(items, kFormatInterleaf, dir.file("out.iaf"), &err)) << err;
  return test::readText(dir.file("out.iaf"));
}

// Two items of 2 and 1 pages must give three frames.
TEST(MIFExport, ThreePagesAreThreeFramesAnchoredInPageOrder) {
  PrintItems items;
  items.push_back(std::make_unique<Pages>("Demo", 2));
  items.push_back(std::make_unique<Pages>("Ctrl", 1, 1));
  std::string mif = mifOf(items);
  test::MifDocument doc = test::MifReader::read(mif);
  ASSERT_TRUE(doc.errors.empty()) << doc.errors.front() << "\n" << mif;
  // Each frame is anchored exactly once, in page order.
  EXPECT_EQ(doc.frameIds, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(doc.anchored, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(mif.starts_with("<MIFFile 4.00>\n<Units Umm>\n<AFrames\n")) << mif;
  EXPECT_NE(mif.find("<TextFlow <TFTag `A'> <TFAutoConnect Yes>"), std::string::npos);
  // The labels come back unchanged, in page order.
  std::vector<std::string> labels;
  for (const std::string& s : doc.strings)
    if (s.starts_with("Ctrl ")) labels.push_back(s);
  // The Demo item uses the default label, so its pages read "Ctrl 1" and "Ctrl 2" before the Ctrl
  // item's "Ctrl 1".
  EXPECT_EQ(labels, (std::vector<std::string>{"Ctrl 1", "Ctrl 2", "Ctrl 1"}));
}

TEST(MIFExport, StringsAreEscapedAndReadBack) {
  struct Case {
    std::string text, escaped;
  };
  // The backquote becomes \q and the apostrophe \Q. '>' gains a backslash and a backslash is
  // doubled. The tab and the bytes shown as \xc3 \xa9 become \x, two hex digits and a blank.
  for (const Case& c : {Case{"a`b", "a\\qb"}, Case{"it's", "it\\Qs"}, Case{"x > y", "x \\> y"},
                        Case{"C:\\dir", "C:\\\\dir"}, Case{"caf\xc3\xa9", "caf\\xc3 \\xa9 "},
                        Case{"tab\there", "tab\\x09 here"}, Case{"<Para>", "<Para\\>"}}) {
    EXPECT_EQ(MIFDrawable::escape(c.text), c.escaped) << c.text;
    PrintItems items;
    items.push_back(std::make_unique<Pages>("Demo", 1, 0, c.text));
    test::MifDocument doc = test::MifReader::read(mifOf(items));
    ASSERT_TRUE(doc.errors.empty()) << c.text << ": " << doc.errors.front();
    // The reader undoes the escapes, so the label plus " 1" must come back byte for byte.
    EXPECT_NE(std::find(doc.strings.begin(), doc.strings.end(), c.text + " 1"), doc.strings.end())
        << c.text;
  }
}

TEST(MIFExport, NumbersPensAndFonts) {
  struct Mm {
    int tenths;
    const char* text;
  };
  // millimetres turns tenths of a millimetre into one decimal place: 1234 gives "123.4" and -15
  // gives "-1.5".
  for (Mm c : {Mm{0, "0.0"}, Mm{5, "0.5"}, Mm{1234, "123.4"}, Mm{-5, "-0.5"}, Mm{-15, "-1.5"},
               Mm{2970, "297.0"}})
    EXPECT_EQ(MIFDrawable::millimetres(c.tenths), c.text) << c.tenths;

  struct Dash {
    int style;
    const char* tail;
  };
  // Style 0 is solid. Styles 1 to 3 are two segments with the first 0.6, 1.8 or 1.2 mm long, and
  // style 4 has four segments.
  for (Dash c :
       {Dash{0, "<DashedStyle Solid>>"},
        Dash{1, "Dashed> <NumSegments 2> <DashSegment 0.6 mm> <DashSegment 0.6 mm>>"},
        Dash{2, "Dashed> <NumSegments 2> <DashSegment 1.8 mm> <DashSegment 0.6 mm>>"},
        Dash{3, "Dashed> <NumSegments 2> <DashSegment 1.2 mm> <DashSegment 0.6 mm>>"},
        Dash{4,
             "Dashed> <NumSegments 4> <DashSegment 0.6> <DashSegment 0.6> <DashSegment 0.6> "
             "<DashSegment 1.8>>"}}) {
    // A pen width of 5 tenths must print as 0.5 mm.
    std::string s = MIFDrawable::penStatements(Pen{5, kBlack, c.style});
    EXPECT_TRUE(s.starts_with("<PenWidth 0.5 mm> <DashedPattern <DashedStyle ")) << s;
    EXPECT_TRUE(s.ends_with(c.tail)) << s;
  }

  struct Font {
    FontSpec font;
    const char* statement;
  };
  // The family is split from its weight and angle suffix, and Oblique is written as Italic. Size
  // 35 gives 9 and size 50 gives 14.
  for (const Font& c : {Font{{"Times", 35},
                             "<Font <FFamily `Times'> <FWeight `Regular'> <FAngle `Regular'> "
                             "<FSize 9>>"},
                        Font{{"Helvetica-Bold", 50},
                             "<Font <FFamily `Helvetica'> <FWeight `Bold'> <FAngle "
                             "`Regular'> <FSize 14>>"},
                        Font{{"Courier-Oblique", 35},
                             "<Font <FFamily `Courier'> <FWeight `Regular'> <FAngle "
                             "`Italic'> <FSize 9>>"}})
    EXPECT_EQ(MIFDrawable::fontStatement(c.font), c.statement) << c.font.family;

  struct Colour {
    Rgb rgb;
    const char* name;
  };
  // Not only exact values are named: {0, 0.8, 0} is Green and {1, 1, 0.2} is Yellow.
  for (Colour c :
       {Colour{kBlack, "Black"}, Colour{kWhite, "White"}, Colour{{1, 0, 0}, "Red"},
        Colour{{0, 0.8, 0}, "Green"}, Colour{{0, 0, 1}, "Blue"}, Colour{{0, 1, 1}, "Cyan"},
        Colour{{1, 0, 1}, "Magenta"}, Colour{{1, 1, 0.2}, "Yellow"}})
    EXPECT_EQ(MIFDrawable::colourName(c.rgb), std::string("<ObColor `") + c.name + "'>");
}

// A text document's page is the flow's paragraphs, and expanded texts follow their page.
TEST(MIFExport, TextDocumentsAreParagraphsAndExpandedTextsAreMarked) {
  // Drives the drawable directly in the order the driver uses: beginDocument, then beginPage,
  // pageFrame, drawing and endPage for each page, then endDocument.
  MIFDrawable mif;
  std::string err;
  ASSERT_TRUE(mif.beginDocument(DocumentInfo{"Notes", PaperSetup{}}, &err)) << err;
  mif.beginPage(PageLabel{1});
  mif.pageFrame(false);
  std::vector<std::string> lines{"first line", "it's `quoted'"};
  // textLines returning true means the page is taken as text, not as a picture.
  EXPECT_TRUE(mif.textLines(lines));
  mif.endPage();
  mif.beginPage(PageLabel{2});
  mif.pageFrame(false);
  mif.line(0, 0, 100, 100);
  mif.expandedText("collapsed\ntask");
  mif.endPage();
  ASSERT_TRUE(mif.endDocument(&err)) << err;
  test::MifDocument doc = test::MifReader::read(mif.output());
  ASSERT_TRUE(doc.errors.empty()) << doc.errors.front() << mif.output();
  // Only page 2, which draws, gets a frame. Page 1's lines become paragraphs.
  EXPECT_EQ(doc.frameIds, std::vector<int>{1});
  // The expanded text follows its mark, split at the newline into one paragraph per line.
  EXPECT_EQ(doc.paraLines, (std::vector<std::string>{"first line", "it's `quoted'",
                                                     "!Expanded Text!", "collapsed", "task"}));
  EXPECT_NE(mif.output().find("<Para <Pgf <PgfPlacement PageTop>>"), std::string::npos);
  // First and last anchoring paragraph are the same one, so exactly one frame is anchored.
  EXPECT_EQ(mif.output().find("<Para <ParaLine <AFrame 1>>>"),
            mif.output().rfind("<Para <ParaLine <AFrame"));
}

// The second "Ctrl" gets Ctrl1 and an empty name becomes unnamed. "../up" has its slash replaced,
// giving .._up.
TEST(MIFExport, OneFilePerItemWithRunningNumbersForTheSameName) {
  ScratchDir dir;
  PrintItems items;
  items.push_back(std::make_unique<Pages>("Ctrl", 2));
  items.push_back(std::make_unique<Pages>("Ctrl", 1));
  items.push_back(std::make_unique<Pages>("", 1));
  items.push_back(std::make_unique<Pages>("../up", 1));
  std::string err;
  ASSERT_TRUE(exportItems(items, kFormatMIFDir, dir.path, &err)) << err;
  struct Expect {
    const char* file;
    std::size_t frames;
  };
  for (Expect e : {Expect{"Ctrl.mif", 2}, Expect{"Ctrl1.mif", 1}, Expect{"unnamed.mif", 1},
                   Expect{".._up.mif", 1}}) {
    test::MifDocument doc = test::MifReader::read(test::readText(dir.file(e.file)));
    ASSERT_TRUE(doc.errors.empty()) << e.file << ": " << doc.errors.front();
    EXPECT_EQ(doc.frameIds.size(), e.frames) << e.file;
  }
  // Exactly four entries: no temporary or extra file is left in the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                          std::filesystem::directory_iterator()),
            4);
}

// TMPDIR points at a directory that does not exist, so no temporary flow file can be made. Each
// MIF and Interleaf format, single file and per item, must fail with that message and path prefix
// and write no output. TMPDIR is restored afterwards, or unset if it was unset before.
TEST(ExportTemporaryFiles, AFlowThatCannotBeCreatedStopsTheRunWithItsName) {
  ScratchDir dir;
  std::string missing = dir.file("no-such-dir");
  const char* before = std::getenv("TMPDIR");
  std::string saved = before ? before : "";
  ::setenv("TMPDIR", missing.c_str(), 1);
  for (int format : {kFormatMIF, kFormatMIFDir, kFormatInterleaf, kFormatInterleafDir}) {
    PrintItems items;
    items.push_back(std::make_unique<Pages>("Ctrl", 1));
    // Per-item formats take the directory; the others take a file path inside it.
    bool directory = formatWritesDirectory(format);
    std::string err;
    EXPECT_FALSE(exportItems(items, format, directory ? dir.path : dir.file("out"), &err));
    EXPECT_TRUE(err.starts_with("Could not create temporary file\n" + missing + "/krvexport"))
        << format << ": " << err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out"))) << format;
  }
  if (before)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

// A label with blanks, parentheses, a comma, angle brackets and a backslash must read back
// unchanged from each of the two frames.
TEST(InterleafExport, DeclarationsPagesAndTexts) {
  PrintItems items;
  items.push_back(std::make_unique<Pages>("Demo", 2, 0, "a (b), <c> \\d"));
  std::string iaf = interleafOf(items);
  test::InterleafDocument doc = test::InterleafReader::read(iaf);
  ASSERT_TRUE(doc.errors.empty()) << doc.errors.front() << "\n" << iaf;
  EXPECT_EQ(doc.frames, 2);
  EXPECT_EQ(doc.texts, (std::vector<std::string>{"a (b), <c> \\d 1", "a (b), <c> \\d 2"}));
  // Checks the header's opening, the version line, the end of the declarations and the Body class.
  EXPECT_TRUE(iaf.starts_with("<!OPS, --from Quorvanix MIP ")) << iaf;
  EXPECT_NE(iaf.find("--\n    Version = 8.0>\n"), std::string::npos);
  EXPECT_NE(iaf.find("<!End Declarations>\n\n<Body,\n    Tab Origin = Column>\n"),
            std::string::npos);
  EXPECT_NE(iaf.find("<!Class, Body,\n    Line Spacing = 0.027670 Inches,\n"), std::string::npos);
}

TEST(InterleafExport, PageSizesInInches) {
  struct Case {
    PaperSetup paper;
    double width, height, left;
  };
  PaperSetup a4;
  PaperSetup landscape;
  landscape.landscape = true;
  // Sizes are in tenths of a millimetre: 2159 is 8.5 inches wide, and 127 gives the 0.5 inch left
  // margin.
  PaperSetup letter{2159, 2794, kPaperLetter, 254, 254, 127, 127, false};
  // Landscape swaps A4's width and height.
  for (const Case& c : {Case{a4, 8.27, 11.69, 0.39}, Case{landscape, 11.69, 8.27, 0.39},
                        Case{letter, 8.5, 11.0, 0.5}}) {
    InterleafDrawable iaf;
    std::string err;
    ASSERT_TRUE(iaf.beginDocument(DocumentInfo{"Demo", c.paper}, &err)) << err;
    ASSERT_TRUE(iaf.endDocument(&err)) << err;
    test::InterleafDocument doc = test::InterleafReader::read(iaf.output());
    ASSERT_TRUE(doc.errors.empty()) << doc.errors.front();
    for (auto [key, want] : {std::pair{"Width", c.width}, std::pair{"Height", c.height},
                             std::pair{"Left Margin", c.left}}) {
      std::string v = doc.page[key];
      ASSERT_TRUE(v.ends_with(" inches")) << key << "=" << v;
      // A tolerance of 0.006 inch allows for the two decimals of the expected values.
      EXPECT_NEAR(std::stod(v), want, 0.006) << key << "=" << v;
    }
  }
}

TEST(InterleafExport, EscapesFontsAndTextDocuments) {
  struct Esc {
    std::string text, escaped;
  };
  // Blanks, commas, parentheses, angle brackets and backslashes gain a backslash, and the byte e9
  // is written as <#e9>.
  for (const Esc& c : {Esc{"a b", "a\\ b"}, Esc{"x,y", "x\\,y"}, Esc{"(p)", "\\(p\\)"},
                       Esc{"<q>", "\\<q\\>"}, Esc{"a\\b", "a\\\\b"}, Esc{"\xe9", "<#e9>"}})
    EXPECT_EQ(InterleafDrawable::escape(c.text), c.escaped) << c.text;
  struct Font {
    const char* family;
    const char* name;
  };
  // Palatino falls back to timsps. Bold adds b, BoldItalic adds bi and Oblique adds i to the
  // family's name.
  for (Font c : {Font{"Times", "timsps"}, Font{"Courier", "courps"}, Font{"Helvetica", "helvps"},
                 Font{"Century", "centbs"}, Font{"Dutch", "dutch"}, Font{"Swiss", "swiss"},
                 Font{"Palatino", "timsps"}, Font{"Helvetica-Bold", "helvpsb"},
                 Font{"Times-BoldItalic", "timspsbi"}, Font{"Courier-Oblique", "courpsi"}})
    EXPECT_EQ(InterleafDrawable::fontName(FontSpec{c.family, 35}), c.name) << c.family;

  InterleafDrawable iaf;
  std::string err;
  ASSERT_TRUE(iaf.beginDocument(DocumentInfo{"Notes", PaperSetup{}}, &err));
  iaf.beginPage(PageLabel{1});
  iaf.pageFrame(false);
  std::vector<std::string> lines{"one, two", "(three)"};
  EXPECT_TRUE(iaf.textLines(lines));
  iaf.expandedText("hidden");
  iaf.endPage();
  ASSERT_TRUE(iaf.endDocument(&err)) << err;
  test::InterleafDocument doc = test::InterleafReader::read(iaf.output());
  ASSERT_TRUE(doc.errors.empty()) << doc.errors.front();
  // A page of text lines has no frame; its lines and then the marked expanded text go into the
  // body.
  EXPECT_EQ(doc.frames, 0);
  EXPECT_EQ(doc.bodyLines,
            (std::vector<std::string>{"one, two", "(three)", "!Expanded Text!", "hidden"}));
}

TEST(InterleafExport, OneFilePerItem) {
  ScratchDir dir;
  PrintItems items;
  items.push_back(std::make_unique<Pages>("Ctrl", 1));
  items.push_back(std::make_unique<Pages>("Worker", 3));
  std::string err;
  ASSERT_TRUE(exportItems(items, kFormatInterleafDir, dir.path, &err)) << err;
  // Each item gets its own file, with one frame per page.
  for (auto [file, frames] : {std::pair{"Ctrl.iaf", 1}, std::pair{"Worker.iaf", 3}}) {
    test::InterleafDocument doc = test::InterleafReader::read(test::readText(dir.file(file)));
    ASSERT_TRUE(doc.errors.empty()) << file << ": " << doc.errors.front();
    EXPECT_EQ(doc.frames, frames) << file;
  }
}

// The program directory variable is pointed at an empty scratch bin and restored at the end, or
// unset if it had no value.
TEST(FrameMakerConversion, RunsTheImportProgramWithoutAShellOrSaysItIsMissing) {
  ScratchDir dir;
  std::string bin = dir.file("bin");
  std::filesystem::create_directories(bin);
  const char* before = std::getenv("quorvanixbin");
  std::string saved = before ? before : "";
  ::setenv("quorvanixbin", bin.c_str(), 1);

  // Missing program: the MIF file is written, and the run stops naming the program.
  PrintOptions o = job(kFormatMIFFrameMaker, dir.file("doc; touch hacked.mif"));
  // The output name and the command both hold shell syntax, ';' and "$(...)", to show they are
  // passed as plain arguments.
  o.FrameMakerCommand = "imaker -batch $(touch hacked)";
  {
    PrintItems items;
    items.push_back(std::make_unique<Pages>("Ctrl", 1));
    PrintDriver driver(o);
    NullReporter reporter;
    std::string err;
    EXPECT_FALSE(driver.run(items, reporter, &err));
    EXPECT_NE(err.find("krvfmimp not found"), std::string::npos) << err;
    // The MIF file is written before the missing converter stops the run.
    EXPECT_TRUE(std::filesystem::exists(o.OutputFile));
  }
  // Present: it gets the command and the file as two arguments, untouched by any shell.
  std::string program = bin + "/krvfmimp";
  // The stub writes each argument it gets in brackets, one per line, to the args file.
  test::writeText(program, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" +
                               dir.file("args") + "\"\n");
  ::chmod(program.c_str(), 0755);
  {
    PrintItems items;
    items.push_back(std::make_unique<Pages>("Ctrl", 1));
    PrintDriver driver(o);
    NullReporter reporter;
    std::string err;
    EXPECT_TRUE(driver.run(items, reporter, &err)) << err;
    // Exactly two arguments: the command string unchanged, then the output file.
    EXPECT_EQ(test::readText(dir.file("args")),
              "[imaker -batch $(touch hacked)]\n[" + o.OutputFile + "]\n");
    // Neither piece of shell syntax took effect.
    EXPECT_FALSE(std::filesystem::exists(dir.file("hacked")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("hacked.mif")));
  }
  // A program that fails stops the run with its exit status.
  test::writeText(program, "#!/bin/sh\nexit 3\n");
  {
    PrintItems items;
    items.push_back(std::make_unique<Pages>("Ctrl", 1));
    PrintDriver driver(o);
    NullReporter reporter;
    std::string err;
    // The stub exits with 3, and the run must fail and report that status.
    EXPECT_FALSE(driver.run(items, reporter, &err));
    EXPECT_NE(err.find("exit status 3"), std::string::npos) << err;
  }
  if (before)
    ::setenv("quorvanixbin", saved.c_str(), 1);
  else
    ::unsetenv("quorvanixbin");
}

// The HTML files of one export, by name.
std::map<std::string, std::string> htmlFiles(const std::string& dir) {
  // A std::map keeps the pages sorted by file name.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".html")
      files[e.path().filename().string()] = test::readText(e.path().string());
  return files;
}

// Demo is a root with 2 unnamed pages. Ctrl, at depth 1, carries two expanded texts, and an
// unnamed item sits at depth 1. Worker is a second root.
TEST(HTMLExport, PageFilesNamesLinksAndSections) {
  ScratchDir dir;
  PrintItems items;
  auto demo = std::make_unique<Pages>("Demo", 2);
  demo->pageNames_ = {"", ""};
  items.push_back(std::move(demo));
  auto ctrl = std::make_unique<Pages>("Ctrl", 1, 1);
  ctrl->expanded_ = {"task x := 1;\nnextstate Idle", "a < b"};
  items.push_back(std::move(ctrl));
  items.push_back(std::make_unique<Pages>("", 1, 1));
  items.push_back(std::make_unique<Pages>("Worker", 1, 0));
  std::string err;
  ASSERT_TRUE(exportItems(items, kFormatHTML, dir.path, &err)) << err;
  auto files = htmlFiles(dir.path);
  std::vector<std::string> names;
  // The sorted map yields sorted names: Demo1.html is Demo's second page and index.html is the
  // contents.
  for (const auto& [name, text] : files) names.push_back(name);
  // Two pages of one name are name and name1; an empty name is "unnamed".
  EXPECT_EQ(names, (std::vector<std::string>{"Ctrl.html", "Demo.html", "Demo1.html", "Worker.html",
                                             "index.html", "unnamed.html"}));

  // The first root's first page has no Up line. It links to the contents, to both pages, to its
  // children and to its next page.
  const std::string& top = files["Demo.html"];
  EXPECT_TRUE(
      top.starts_with("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n"
                      "<!-- Generated by Quorvanix MIP Vantril "));
  EXPECT_EQ(top.find("Up: "), std::string::npos) << top;
  EXPECT_NE(top.find("Top: <a href=\"index.html\"> Table of Contents </a><br>\n"),
            std::string::npos);
  EXPECT_NE(top.find("Pages: <a href=\"Demo.html\">1</a>, <a href=\"Demo1.html\">2</a><br>"),
            std::string::npos)
      << top;
  // The unnamed child's link has empty text.
  EXPECT_NE(top.find("Down: <a href=\"Ctrl.html\">Ctrl</a>, <a href=\"unnamed.html\"></a><br>"),
            std::string::npos)
      << top;
  EXPECT_NE(top.find("Next: <a href=\"Demo1.html\">Demo, page 2</a>"), std::string::npos);
  EXPECT_EQ(top.find("<!-- Start of expanded text -->"), std::string::npos);
  EXPECT_NE(top.find("<img src=\"Demo.png\" alt=\"Demo\">"), std::string::npos);

  const std::string& ctrlPage = files["Ctrl.html"];
  EXPECT_NE(ctrlPage.find("Up: <a href=\"Demo.html\"> Demo </a><br>\n"), std::string::npos);
  // A newline in an expanded text becomes <br> plus newline, '<' is escaped, and each text is its
  // own paragraph.
  EXPECT_NE(ctrlPage.find("<!-- Start of expanded text -->\n<h2>Expanded Text</h2>\n"
                          "<p>task x := 1;<br>\nnextstate Idle</p>\n<p>a &lt; b</p>\n"
                          "<!-- End of expanded text -->"),
            std::string::npos)
      << ctrlPage;
  EXPECT_NE(files["unnamed.html"].find("<title>No title</title>"), std::string::npos);
  EXPECT_NE(files["unnamed.html"].find("<h1>No title</h1>"), std::string::npos);
  // The second root has no Up, and the last page no Next.
  EXPECT_EQ(files["Worker.html"].find("Up: "), std::string::npos);
  EXPECT_EQ(files["Worker.html"].find("Next: "), std::string::npos);

  // Children are indented by three blanks, and the unnamed item is listed as "no name".
  const std::string& toc = files["index.html"];
  EXPECT_NE(toc.find("<hr>\n<!-- Beginning of links for table of content -->\n<pre>\n"
                     "<a href=\"Demo.html\">Demo</a><br>\n"
                     "   <a href=\"Ctrl.html\">Ctrl</a><br>\n"
                     "   <a href=\"unnamed.html\">no name</a><br>\n"
                     "<a href=\"Worker.html\">Worker</a><br>\n"
                     "</pre>\n<!-- End of links for table of content -->\n<hr>\n"),
            std::string::npos)
      << toc;
  EXPECT_NE(toc.find("<title>Table of Contents</title>"), std::string::npos);
  EXPECT_TRUE(toc.ends_with("</body>\n</html>\n"));

  // Every page has its image, of the printable area at screen resolution.
  PaperSetup paper;
  // The image size is the printable area in tenths of a millimetre at 96 dots per inch, rounded.
  // For example, 1800 × 96 / 254 = 680.3 gives 680.
  int w = static_cast<int>(std::lround(paper.printableWidth() * 96.0 / 254));
  int h = static_cast<int>(std::lround(paper.printableHeight() * 96.0 / 254));
  for (const char* png : {"Demo.png", "Demo1.png", "Ctrl.png", "unnamed.png", "Worker.png"}) {
    test::RgbImage image;
    ASSERT_TRUE(test::readPng(dir.file(png), &image)) << png;
    EXPECT_EQ(image.width, w) << png;
    EXPECT_EQ(image.height, h) << png;
    EXPECT_GT(test::inkedShare(image), 0.001) << png;
  }
}

TEST(HTMLExport, ATextDocumentIsPreformattedWithoutAnImage) {
  ScratchDir dir;
  // The web drawable needs describeItem before beginItem, and endItem before the next item.
  WebDrawable web(dir.path);
  std::string err;
  ASSERT_TRUE(web.beginDocument(DocumentInfo{"Notes", PaperSetup{}}, &err));
  web.describeItem(PrintItemInfo{"Notes", 0, true, {""}});
  ASSERT_TRUE(web.beginItem("Notes", &err));
  web.beginPage(PageLabel{1});
  web.pageFrame(false);
  std::vector<std::string> lines{"if a < b && c", "  done"};
  EXPECT_TRUE(web.textLines(lines));
  web.endPage();
  ASSERT_TRUE(web.endItem(&err));
  ASSERT_TRUE(web.endDocument(&err));
  std::string page = test::readText(dir.file("Notes.html"));
  // Text lines are HTML-escaped inside the pre element.
  EXPECT_NE(page.find("<hr>\n<pre>\nif a &lt; b &amp;&amp; c\n  done\n</pre>\n  <hr>\n"),
            std::string::npos)
      << page;
  // A text document's page gets no image.
  EXPECT_FALSE(std::filesystem::exists(dir.file("Notes.png")));
}

TEST(HTMLExport, AFileThatCannotBeWrittenIsReportedAndTheOthersAreWritten) {
  ScratchDir dir;
  // A directory where the first page file would go: its beginning cannot be written.
  std::filesystem::create_directories(dir.file("Ctrl.html"));
  std::vector<std::string> reports;
  // The callback collects reports instead of stopping the run.
  WebDrawable web(dir.path, [&](const std::string& m) { reports.push_back(m); });
  std::string err;
  ASSERT_TRUE(web.beginDocument(DocumentInfo{"Demo", PaperSetup{}}, &err));
  for (const char* name : {"Ctrl", "Worker"}) {
    web.describeItem(PrintItemInfo{name, 0, false, {""}});
    ASSERT_TRUE(web.beginItem(name, &err));
    web.beginPage(PageLabel{1});
    web.pageFrame(false);
    web.line(0, 0, 100, 100);
    web.endPage();
    ASSERT_TRUE(web.endItem(&err));
  }
  // The run still succeeds, and exactly one failure is reported, for Ctrl.html alone.
  EXPECT_TRUE(web.endDocument(&err)) << err;
  EXPECT_EQ(reports, std::vector<std::string>{"FileMaster: Write beginning failed for file: " +
                                              dir.file("Ctrl.html")});
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("Worker.html")));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("index.html")));
}

TEST(HTMLExport, ExpandedTextsInATable) {
  // With table texts on, an expanded text goes into a bordered table cell, escaped inside a pre
  // element.
  WebPage page("p.png", "Ctrl");
  page.setTableTexts(true);
  page.addExpandedText("x & y");
  EXPECT_NE(page.body().find("<table width=640 hspace=20 border=1>\n<tr><td><pre>x &amp; y</pre>"
                             "</td></tr>\n</table><p>\n<!-- End of text -->\n"),
            std::string::npos)
      << page.body();
}

// The readers the tests above rely on do find the faults they are there for.
TEST(ExportReaders, BrokenFilesAreRefused) {
  const std::string head = "<MIFFile 4.00>\n<Units Umm>\n<AFrames\n";
  const std::string frame1 = "<Frame <ID 1> <PolyLine <GroupID 1>> <Group <ID 1>>>\n";
  const std::string flow1 = "<TextFlow <Para <ParaLine <AFrame 1>>>>\n";
  // The well-formed baseline must pass, so each broken file below differs from it by one fault.
  EXPECT_TRUE(test::MifReader::read(head + frame1 + ">\n" + flow1).errors.empty());
  // The last four faults are a PolyLine in group 2 where only group 1 exists, a bare '>' in a
  // string, the escape \z, and frame 1 given twice.
  for (const std::string& bad :
       {head + frame1 + flow1,                                           // AFrames not closed
        head + frame1 + ">\n<TextFlow <Para <ParaLine <AFrame 2>>>>\n",  // anchors a stranger
        head + "<Frame <ID 1> <PolyLine <GroupID 2>> <Group <ID 1>>>\n>\n" + flow1,
        head + "<Frame <ID 1> <TextLine <String `a>b'>> <Group <ID 1>>>\n>\n" + flow1,
        head + "<Frame <ID 1> <TextLine <String `a\\zb'>> <Group <ID 1>>>\n>\n" + flow1,
        head + frame1 + frame1 + ">\n" + flow1})
    EXPECT_FALSE(test::MifReader::read(bad).errors.empty()) << bad;

  InterleafDrawable iaf;
  std::string err;
  ASSERT_TRUE(iaf.beginDocument(DocumentInfo{"Demo", PaperSetup{}}, &err));
  ASSERT_TRUE(iaf.endDocument(&err));
  // The declarations of an empty document serve as the head of each hand-made body.
  const std::string decl = iaf.output();
  const std::string frame = "<Frame, Name = Inline, Diagram = V11, (g9,0,0,\n";
  // The same frame with its blank escaped is accepted.
  EXPECT_TRUE(test::InterleafReader::read(decl + frame +
                                          "(t14,1,0,,0,0,0,7,0,0,,<Ftimsps9>a\\ "
                                          "b)\n)><HR>\n")
                  .errors.empty());
  for (const std::string& body :
       {frame + "(t14,1,0,,0,0,0,7,0,0,,<Ftimsps9>a b)\n)><HR>\n",  // a blank unescaped
        frame + "(v7,1,0,,0,0,1,1\n)><HR>\n",                       // parentheses open
        std::string("a\\,b\n")})                                    // a line without <HR>
    EXPECT_FALSE(test::InterleafReader::read(decl + body).errors.empty()) << body;
}

// Empty names and ".." become unnamed, '/' and blanks become '_', and dots, hyphens, underscores
// and digits are kept.
TEST(ExportNames, StemsAndRunningNumbers) {
  struct Case {
    const char* name;
    const char* stem;
  };
  for (Case c :
       {Case{"Ctrl", "Ctrl"}, Case{"", "unnamed"}, Case{"..", "unnamed"}, Case{"a/b c", "a_b_c"},
        Case{"1 Documents", "1_Documents"}, Case{"x.y-z_1", "x.y-z_1"}})
    EXPECT_EQ(exportFileStem(c.name), c.stem) << c.name;
  std::vector<std::string> used{"index"};
  std::vector<std::string> got;
  // A taken stem gets the lowest free running number. The second Demo becomes Demo1, so the
  // requested Demo1 becomes Demo11 and the third Demo becomes Demo2. index, taken from the start,
  // becomes index1.
  for (const char* s : {"Demo", "Demo", "Demo1", "Demo", "index"})
    got.push_back(uniqueStem(s, used));
  EXPECT_EQ(got, (std::vector<std::string>{"Demo", "Demo1", "Demo11", "Demo2", "index1"}));
}

}  // namespace
}  // namespace krv
