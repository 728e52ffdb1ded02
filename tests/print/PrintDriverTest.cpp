// The print run: the checks before any output, page numbering and ranges, header and footer
// files, aborting, and the printer command.
#include <gtest/gtest.h>

#include "app/Preferences.h"
#include "print/DiagramPrintServer.h"
#include "print/Ghostscript.h"
#include "print/PrintDriver.h"
#include "print/PrintTexts.h"
#include "print/RecordingDrawable.h"
#include "print/TrellisorPrintDriver.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

using test::ScratchDir;

// An item of a given number of pages, each showing its name and page.
class PagesItem final : public PrintServer {
 public:
  // Pagination always succeeds and only keeps the area it was given; the page count is fixed when
  // the item is made.
  PagesItem(std::string name, int pages) : name_(std::move(name)), pages_(pages) {}
  std::string itemName() const override { return name_; }
  bool paginate(const PrintArea& area, std::string*) override {
    area_ = area;
    return true;
  }
  int pageCount() const override { return pages_; }
  void printPage(PrintDrawable& out, int index, const PrintArea&) override {
    out.setFont(FontSpec{"Courier", 40});
    // The index is zero-based, so index 1 prints "sheet 2", the text the header and footer test
    // looks for.
    std::string t = name_ + " sheet " + std::to_string(index + 1);
    out.text(0, 100, t, PrintRect{0, 0, area_.width, 300});
  }
  // Public so a test can read the area the driver passed to paginate, after headers and footers
  // were taken off.
  PrintArea area_;

 private:
  std::string name_;
  int pages_;
};

// Builds one PagesItem per name and page count pair, in the order given.
PrintItems itemsOf(std::initializer_list<std::pair<const char*, int>> list) {
  PrintItems items;
  for (const auto& [name, pages] : list) items.push_back(std::make_unique<PagesItem>(name, pages));
  return items;
}

// A baseline job that passes every check: A4, margins of 10, scale 100, PostScript into a file,
// and every optional feature off, so each case changes only what it tests.
PrintOptions toFile(const std::string& path) {
  PrintOptions o;
  o.PaperFormat = "A4";
  o.MarginUpper = o.MarginLower = o.MarginLeft = o.MarginRight = 10;
  o.ScalePercent = 100;
  o.PrintToFile = true;
  o.OutputFile = path;
  o.DestinationFormat = kFormatPostScript;
  o.HeaderFileOn = o.FooterFileOn = false;
  o.PrintFromTo = false;
  o.FirstPage = false;
  o.TableOfContents = false;
  return o;
}

// Logs every status and progress line in order and counts progress calls as printed pages.
class Recorder final : public PrintReporter {
 public:
  void status(const std::string& t) override { log += "status " + t + "\n"; }
  void progress(const std::string& t) override {
    log += "progress " + t + "\n";
    ++pages;
  }
  // With the default -1 it never aborts; with abortAfter 2 it asks for an abort as soon as the
  // second progress line has been reported.
  bool abortRequested() override { return abortAfter >= 0 && pages >= abortAfter; }
  std::string log;
  int pages = 0;
  int abortAfter = -1;
};

// Every case must fail with its exact message, create no output file and report no page, so all
// checks run before the first page is drawn.
TEST(PrintDriver, ChecksRefuseTheJobBeforeAnyOutput) {
  ScratchDir dir;
  struct Case {
    const char* what;
    std::function<void(PrintOptions&)> change;
    int items;
    std::string message;
  } cases[] = {
      {"empty selection", [](PrintOptions&) {}, 0, "Nothing to print"},
      {"EPS of two items", [](PrintOptions& o) { o.DestinationFormat = kFormatEPS; }, 2,
       "Select exactly one item for EPS printout"},
      {"no file name", [](PrintOptions& o) { o.OutputFile = ""; }, 1,
       "Must supply destination filename"},
      {"no such directory", [&](PrintOptions& o) { o.OutputFile = dir.file("nowhere/out.ps"); }, 1,
       "Error in destination: '" + dir.file("nowhere") + "' is not a valid path"},
      {"EPS directory missing",
       [&](PrintOptions& o) {
         // For the EPS directory format the file name is taken as a directory, and a missing one
         // is refused with the same message naming it.
         o.DestinationFormat = kFormatEPSDir;
         o.OutputFile = dir.file("nowhere");
       },
       1, "Error in destination: '" + dir.file("nowhere") + "' is not a valid path"},
      {"no command",
       [](PrintOptions& o) {
         // Printing to a command instead of a file makes the empty command the fault, whatever the
         // file name holds.
         o.PrintToFile = false;
         o.Execute = "";
       },
       1, "Must supply command to execute"},
      {"format without a drawable", [](PrintOptions& o) { o.DestinationFormat = 12; }, 1,
       "Error in destination format"},
      {"negative format", [](PrintOptions& o) { o.DestinationFormat = -1; }, 1,
       "Error in destination format"},
      {"range backwards",
       [](PrintOptions& o) {
         // A range whose start lies after its end is refused, and the message quotes both numbers.
         o.PrintFromTo = true;
         o.PrintFrom = 5;
         o.PrintTo = 3;
       },
       1, "Cannot print from 5 to 3."},
      {"margins as high as the paper", [](PrintOptions& o) { o.MarginUpper = o.MarginLower = 150; },
       1, "Sum of upper and lower margins\nshould be less than the paper height"},
      {"margins as wide as the paper", [](PrintOptions& o) { o.MarginLeft = o.MarginRight = 105; },
       1, "Sum of left and right margins\nshould be less than the paper width"},
      {"landscape turns the margins' paper",
       [](PrintOptions& o) {
         // The same 105 plus 105 that fills the paper's width in portrait is now checked against
         // the height, so landscape swaps the sides the margins are measured on.
         o.Orientation = PrintOptions::kLandscape;
         o.MarginUpper = o.MarginLower = 105;
       },
       1, "Sum of upper and lower margins\nshould be less than the paper height"},
      {"scale 800", [](PrintOptions& o) { o.ScalePercent = 800; }, 1,
       "Scale must be a positive integer smaller than 800"},
      {"scale 0", [](PrintOptions& o) { o.ScalePercent = 0; }, 1,
       "Scale must be a positive integer smaller than 800"},
      {"header missing",
       [&](PrintOptions& o) {
         // A missing header file is refused with its path and the system's own error text on the
         // next line.
         o.HeaderFileOn = true;
         o.HeaderFile = dir.file("absent.hf");
       },
       1, "Cannot open " + dir.file("absent.hf") + "\nNo such file or directory"},
      {"header bad",
       [&](PrintOptions& o) {
         // The message quotes the path and then repeats the parser's own report, which is itself
         // prefixed with the path.
         o.HeaderFileOn = true;
         o.HeaderFile = dir.file("bad.hf");
       },
       1,
       "Failed to parse header file:\n'" + dir.file("bad.hf") + "'\n" + dir.file("bad.hf") +
           ":Error in line 2: missing coordinates"},
      {"footer bad",
       [&](PrintOptions& o) {
         o.FooterFileOn = true;
         o.FooterFile = dir.file("bad.hf");
       },
       1,
       "Failed to parse footer file:\n'" + dir.file("bad.hf") + "'\n" + dir.file("bad.hf") +
           ":Error in line 2: missing coordinates"},
      {"first page before the document",
       [](PrintOptions& o) {
         // Page numbering starts at 10 here, so a range starting at 2 begins before the document's
         // first page.
         o.FirstPage = true;
         o.FirstPageNo = 10;
         o.PrintFromTo = true;
         o.PrintFrom = 2;
         o.PrintTo = 11;
       },
       1, "First page number is outside range"},
      {"range after the document",
       [](PrintOptions& o) {
         // The item has three pages, so a range on page 4 lies wholly after the document, and the
         // same message is given.
         o.PrintFromTo = true;
         o.PrintFrom = 4;
         o.PrintTo = 4;
       },
       1, "First page number is outside range"},
  };
  test::writeText(dir.file("bad.hf"), "0 5 fine\nBOX 1 2\n");
  for (const Case& c : cases) {
    // Each case writes to its own file name, so the existence check below cannot be fooled by
    // another case's output.
    std::string out = dir.file(std::string("out-") + c.what + ".ps");
    PrintOptions o = toFile(out);
    c.change(o);
    PrintItems items;
    // Zero items gives the empty selection; every other case gets that many three-page items.
    for (int i = 0; i < c.items; ++i) items.push_back(std::make_unique<PagesItem>("Demo", 3));
    PrintDriver driver(o);
    Recorder r;
    std::string err;
    // The recorder counts progress lines, so zero pages proves no page was started before the
    // refusal.
    EXPECT_FALSE(driver.run(items, r, &err)) << c.what;
    EXPECT_EQ(err, c.message) << c.what;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    EXPECT_EQ(r.pages, 0) << c.what;
  }
}

// Values right at the edge of each check are accepted, and Ghostscript must render every output
// with exit status 0 and nothing printed.
TEST(PrintDriver, AcceptsTheLimits) {
  ScratchDir dir;
  struct Case {
    const char* what;
    std::function<void(PrintOptions&)> change;
  } cases[] = {
      {"scale 799", [](PrintOptions& o) { o.ScalePercent = 799; }},
      {"scale 1", [](PrintOptions& o) { o.ScalePercent = 1; }},
      {"margins just below the height",
       [](PrintOptions& o) { o.MarginUpper = o.MarginLower = 148; }},
      {"a range of one page",
       [](PrintOptions& o) {
         o.PrintFromTo = true;
         // A range whose start equals its end is allowed and prints a single page.
         o.PrintFrom = o.PrintTo = 3;
       }},
      {"letter paper", [](PrintOptions& o) { o.PaperFormat = "Letter"; }},
      {"user paper",
       [](PrintOptions& o) {
         // User paper takes its size from the two user fields instead of a named format.
         o.PaperFormat = "User";
         o.UserPaperWidth = 100;
         o.UserPaperHeight = 150;
       }},
  };
  for (const Case& c : cases) {
    std::string out = dir.file(std::string(c.what) + ".ps");
    PrintOptions o = toFile(out);
    c.change(o);
    PrintItems items = itemsOf({{"Demo", 3}});
    PrintDriver driver(o);
    Recorder r;
    std::string err;
    EXPECT_TRUE(driver.run(items, r, &err)) << c.what << ": " << err;
    test::GsRun g = test::renderPng(out, out + "-%d.png", 20);
    EXPECT_EQ(g.exitCode, 0) << c.what << g.out;
    EXPECT_EQ(g.out, "") << c.what;
  }
}

// The two items make five pages; each case checks the label and the running ordinal of every
// %%Page comment.
TEST(PrintDriver, NumbersRangesAndContents) {
  ScratchDir dir;
  struct Case {
    const char* what;
    std::function<void(PrintOptions&)> change;
    std::vector<std::string> pages;
  } cases[] = {
      {"all pages",
       [](PrintOptions&) {},
       {"%%Page: \"1\" 1", "%%Page: \"2\" 2", "%%Page: \"3\" 3", "%%Page: \"4\" 4",
        "%%Page: \"5\" 5"}},
      {"first page 7",
       [](PrintOptions& o) {
         o.FirstPage = true;
         o.FirstPageNo = 7;
       },
       {"%%Page: \"7\" 1", "%%Page: \"8\" 2", "%%Page: \"9\" 3", "%%Page: \"10\" 4",
        "%%Page: \"11\" 5"}},
      {"from 2 to 4",
       [](PrintOptions& o) {
         // Printed pages keep their document labels 2 to 4, while the ordinals restart at 1.
         o.PrintFromTo = true;
         o.PrintFrom = 2;
         o.PrintTo = 4;
       },
       {"%%Page: \"2\" 1", "%%Page: \"3\" 2", "%%Page: \"4\" 3"}},
      {"contents first",
       [](PrintOptions& o) { o.TableOfContents = true; },
       {"%%Page: \"i\" 1", "%%Page: \"1\" 2", "%%Page: \"2\" 3", "%%Page: \"3\" 4",
        "%%Page: \"4\" 5", "%%Page: \"5\" 6"}},
  };
  for (const Case& c : cases) {
    std::string out = dir.file(std::string(c.what) + ".ps");
    PrintOptions o = toFile(out);
    c.change(o);
    PrintItems items = itemsOf({{"Ctrl", 2}, {"Notes", 3}});
    PrintDriver driver(o);
    Recorder r;
    std::string err;
    ASSERT_TRUE(driver.run(items, r, &err)) << c.what << ": " << err;
    std::string ps = test::readText(out);
    std::vector<std::string> pages;
    // Collects each %%Page line up to its newline; searching from at + 1 steps past the match just
    // found.
    for (std::size_t at = ps.find("%%Page: "); at != std::string::npos;
         at = ps.find("%%Page: ", at + 1))
      pages.push_back(ps.substr(at, ps.find('\n', at) - at));
    EXPECT_EQ(pages, c.pages) << c.what;
    // Five in every case, so the total counts document pages: not only the printed range, and not
    // the contents page.
    EXPECT_EQ(driver.totalPages(), 5);
    test::GsRun g = test::renderPng(out, out + "-%d.png", 20);
    EXPECT_EQ(g.out, "") << c.what;
  }
  // The contents case prints a page labelled i before page 1, and that page lists the item names
  // under a heading.
  std::string contents = test::shownText(dir.file("contents first.ps"));
  EXPECT_NE(contents.find("Contents"), std::string::npos) << contents;
  EXPECT_NE(contents.find("Notes"), std::string::npos) << contents;
}

TEST(PrintDriver, HeaderAndFooterOnEveryPage) {
  ScratchDir dir;
  // IFFIRST and ENDIF wrap the title, so it should appear on page 1 only; the page counter and the
  // separator come on every page.
  test::writeText(dir.file("head.hf"),
                  "IFFIRST\n10 5 <#Title>Demo system\nENDIF\n"
                  "120 5 Page <page> of <totalpages>\nSEPARATOR 0 8 190\n");
  test::writeText(dir.file("foot.hf"), "0 4 <diagramname> <pagename>\nBOX 150 0 190 5 20\n");
  PrintOptions o = toFile(dir.file("hf.ps"));
  o.HeaderFileOn = o.FooterFileOn = true;
  o.HeaderFile = dir.file("head.hf");
  o.FooterFile = dir.file("foot.hf");
  PrintItems items = itemsOf({{"Ctrl", 2}, {"Notes", 1}});
  PrintDriver driver(o);
  Recorder r;
  std::string err;
  ASSERT_TRUE(driver.run(items, r, &err)) << err;
  // The content area lost the header's and footer's heights and their gaps.
  auto* first = static_cast<PagesItem*>(items[0].get());
  EXPECT_EQ(first->area_.height, 2770 - (80 + 20) - (50 + 20));
  std::string out = dir.file("hf.ps");
  test::GsRun g = test::renderPng(out, dir.file("hf-%d.png"), 30);
  EXPECT_EQ(g.out, "");
  std::string shown = test::shownText(out);
  // Page numbers run on across items: Notes' single sheet is page 3 of 3.
  for (const char* text : {"Demo system", "Page 1 of 3", "Page 2 of 3", "Page 3 of 3",
                           "Ctrl sheet 2", "Notes sheet 1"})
    EXPECT_NE(shown.find(text), std::string::npos) << text << " in " << shown;
  // The first and last match at the same place means the title occurs exactly once.
  EXPECT_EQ(shown.find("Demo system"), shown.rfind("Demo system")) << "title on page 1 only";
  // Two status lines come before pagination, then one naming the destination, then one progress
  // line per page giving the item and the running page number.
  EXPECT_EQ(r.log,
            "status Initializing ... Stand by\nstatus Calculating page numbers\n"
            "status Printing to file: " +
                out +
                "\n"
                "progress Printing Ctrl 1\nprogress Printing Ctrl 2\nprogress Printing Notes 3\n");
}

// A four-page item asked to stop after two pages ends the run with a failure and leaves no partial
// file behind.
TEST(PrintDriver, AbortStopsTheRunAndWritesNothing) {
  ScratchDir dir;
  PrintOptions o = toFile(dir.file("aborted.ps"));
  PrintItems items = itemsOf({{"Demo", 4}});
  PrintDriver driver(o);
  Recorder r;
  r.abortAfter = 2;
  std::string err;
  EXPECT_FALSE(driver.run(items, r, &err));
  EXPECT_EQ(err, "Print aborted by user");
  EXPECT_EQ(r.pages, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.file("aborted.ps")));
}

TEST(PrintDriver, PrinterCommandGetsTheOutputAsAQuotedFile) {
  ScratchDir dir;
  // A directory name with a blank and a quote: the temporary file's name is quoted, the user's
  // command is run as written.
  std::string tmp = dir.file("tmp dir's");
  std::filesystem::create_directories(tmp);
  // TMPDIR points at the awkward directory for this scope, so the temporary file is made there and
  // its removal can be checked.
  test::EnvVar env("TMPDIR", tmp);
  PrintOptions o = toFile("");
  o.PrintToFile = false;
  // The command ends in "<", and the driver adds the quoted temporary file name after it, so cat
  // copies the output into printed.ps.
  o.Execute = "cat >" + test::q(dir.file("printed.ps")) + " <";
  o.RemoveTempFiles = true;
  PrintItems items = itemsOf({{"Demo", 2}});
  PrintDriver driver(o);
  Recorder r;
  std::string err;
  ASSERT_TRUE(driver.run(items, r, &err)) << err;
  std::string ps = test::readText(dir.file("printed.ps"));
  // The command received the whole generated output, byte for byte.
  EXPECT_EQ(ps, driver.output());
  EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the temporary file is removed";
  test::GsRun g = test::renderPng(dir.file("printed.ps"), dir.file("p-%d.png"), 20);
  EXPECT_EQ(g.out, "");

  // A command that exits with 3 fails the run; the message starts with the command followed by a
  // blank and later reports the exit status.
  o.Execute = "exit 3;";
  PrintItems again = itemsOf({{"Demo", 1}});
  PrintDriver failing(o);
  EXPECT_FALSE(failing.run(again, r, &err));
  EXPECT_EQ(err.rfind("Could not execute command\nexit 3; ", 0), 0u) << err;
  EXPECT_NE(err.find("\nexit status 3"), std::string::npos) << err;
}

// For formats 9, 10 and 11 the job is switched to PostScript, the file name and o.Execute are both
// ignored, and the output goes to the printer command from the preferences.
TEST(PrintDriver, PrinterFormatsOfOtherInstallationsPrintPostScriptToThePrinterCommand) {
  ScratchDir dir;
  Preferences::load();
  ASSERT_TRUE(Preferences::load().set("Print*PrinterCommand",
                                      "cat >" + test::q(dir.file("printer.ps")) + " <", 1));
  for (int code : {9, 10, 11}) {
    std::filesystem::remove(dir.file("printer.ps"));
    PrintOptions o = toFile(dir.file("file.ps"));  // the file is not taken for these formats
    o.DestinationFormat = code;
    // "false" would fail if it were run, so a passing run shows that this command is not the one
    // used.
    o.Execute = "false";
    PrintItems items = itemsOf({{"Demo", 1}});
    PrintDriver driver(o);
    Recorder r;
    std::string err;
    ASSERT_TRUE(driver.run(items, r, &err)) << code << ": " << err;
    EXPECT_EQ(driver.options().DestinationFormat, kFormatPostScript);
    EXPECT_FALSE(std::filesystem::exists(dir.file("file.ps"))) << code;
    std::string ps = test::readText(dir.file("printer.ps"));
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u) << code;
  }
  // Resetting keeps the printer command preference from reaching other tests.
  Preferences::reset();
}

// PagesItem overrides neither method, so this checks the base class defaults: each returns false
// with a programming-error message naming itself.
TEST(PrintServer, ViewsWithoutRulerOrTextSayTheyLackThem) {
  PagesItem item("Demo", 1);
  test::RecordingDrawable out;
  std::string err;
  EXPECT_FALSE(item.PrintTopRuler(out, &err));
  EXPECT_EQ(err, "Programming error in application: PrintTopRuler not implemented");
  EXPECT_FALSE(item.PrintText(out, &err));
  EXPECT_EQ(err, "Programming error in application: PrintText not implemented");
}

// The record of each printed page: what the item is, the page it shows and the text lines on
// it; it travels in its key form and comes back whole.
TEST(PrintDriver, EveryPrintedPageHasItsRecord) {
  ScratchDir dir;
  std::string notes;
  // 130 numbered lines, enough to fill more than one page at this text height.
  for (int i = 1; i <= 130; ++i) notes += "Demo note line " + std::to_string(i) + "\n";
  test::writeText(dir.file("notes.txt"), notes);
  PrintArea area;
  area.width = 1900;
  area.height = 2700;
  area.textHeight = 35;
  area.scalePercent = 150;
  area.poster = true;

  struct Case {
    const char* what;
    std::unique_ptr<PrintServer> item;
    std::vector<PrintInfo> pages;
  };
  auto info = [](std::string file, std::string name, int type, std::string page, int lines) {
    PrintInfo i;
    i.DiagramFile = std::move(file);
    i.DiagramName = std::move(name);
    i.DiagramType = type;
    i.PageName = std::move(page);
    i.TextLines = lines;
    return i;
  };
  // The macro's string and the path literal join into a single path at compile time.
  std::string ctrl = KRV_SOURCE_DIR "/examples/demo/ctrl.sbk";
  std::vector<Case> cases;
  // Every sheet of a page split over sheets is a page of that diagram page.
  cases.push_back(
      {"diagram over sheets",
       std::make_unique<DiagramPrintServer>("Ctrl", ctrl, 2, "Block"),
       {info(ctrl, "Ctrl", 2, "Interaction", 0), info(ctrl, "Ctrl", 2, "Interaction", 0),
        info(ctrl, "Ctrl", 2, "Interaction", 0), info(ctrl, "Ctrl", 2, "Interaction", 0)}});
  auto text = std::make_unique<TextPrintServer>("Notes", dir.file("notes.txt"));
  // An empty list of records marks the case as checked by line totals instead of record by record.
  cases.push_back({"text over pages", std::move(text), {}});
  for (Case& c : cases) {
    std::string err;
    ASSERT_TRUE(c.item->paginate(area, &err)) << c.what << err;
    if (c.pages.empty()) {
      // The text lines of the pages add up to the file's, every page but the last full.
      ASSERT_GT(c.item->pageCount(), 1) << c.what;
      // The first page's line count is taken as the count of a full page.
      int total = 0, full = c.item->printInfo(0).TextLines;
      for (int i = 0; i < c.item->pageCount(); ++i) {
        PrintInfo p = c.item->printInfo(i);
        EXPECT_EQ(p.DiagramName, "Notes");
        EXPECT_EQ(p.DiagramFile, dir.file("notes.txt"));
        if (i + 1 < c.item->pageCount()) {
          EXPECT_EQ(p.TextLines, full) << c.what << " page " << i;
        }
        EXPECT_GT(p.TextLines, 0) << c.what << " page " << i;
        total += p.TextLines;
      }
      EXPECT_EQ(total, 130) << c.what;
      // Asking for the record one past the last page gives zero text lines, and the test relies on
      // that.
      EXPECT_EQ(c.item->printInfo(c.item->pageCount()).TextLines, 0) << c.what;
      continue;
    }
    ASSERT_EQ(c.item->pageCount(), static_cast<int>(c.pages.size())) << c.what;
    for (int i = 0; i < c.item->pageCount(); ++i) {
      PrintInfo p = c.item->printInfo(i);
      EXPECT_EQ(p, c.pages[static_cast<std::size_t>(i)]) << c.what << " page " << i;
      // The key form reads back as the same record.
      std::string form;
      // The key form holds one key=value pair per line, and every listed key must appear in it.
      p.Write(form, true);
      for (const char* key : {"ExpandedTexts=", "TextLines=", "DiagramFile=", "DiagramName=",
                              "DiagramType=2", "PageName="})
        EXPECT_NE(form.find(key), std::string::npos) << c.what << ": " << key << "\n" << form;
      PrintInfo back;
      std::size_t at = 0;
      // Each line is split at its first '=' and read back as that option; a line without '=' is
      // skipped, and the loop ends after a last line that has no newline.
      while (at < form.size()) {
        std::size_t nl = form.find('\n', at);
        std::string line = form.substr(at, nl - at);
        std::size_t eq = line.find('=');
        if (eq != std::string::npos) {
          EXPECT_TRUE(back.ReadOption(line.substr(0, eq), line.substr(eq + 1), nullptr)) << line;
        }
        if (nl == std::string::npos) break;
        at = nl + 1;
      }
      EXPECT_EQ(back, p) << c.what << "\n" << form;
    }
  }
}

}  // namespace
}  // namespace krv
