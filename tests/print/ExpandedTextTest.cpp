// A symbol's text that its symbol cannot show whole, printed expanded: "trellisor -print" and
// "-export" on a copy of the example system whose procedure page holds a long declaration text
// in a small text symbol, as the users' own diagrams do.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "print/Ghostscript.h"
#include "support/Programs.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

using test::ScratchDir;

constexpr int kDeclarations = 60;

std::string le32(int v) {
  char buf[9];
  auto u = static_cast<unsigned>(v);
  std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", u & 0xff, (u >> 8) & 0xff, (u >> 16) & 0xff,
                (u >> 24) & 0xff);
  return buf;
}

// The declarations of the long text: "dcl v1 Integer; dcl v2 Integer; ...".
std::string declarations() {
  std::string text;
  for (int i = 1; i <= kDeclarations; ++i)
    text += (i > 1 ? " " : "") + std::string("dcl v") + std::to_string(i) + " Integer;";
  return text;
}

// The example system with [PRINTOPTIONS] lines added and the page Body of compute.spd holding
// the long text in a text symbol 30 by 15 mm.
void demoWithLongText(const ScratchDir& dir, const std::string& lines) {
  std::filesystem::copy(KRV_SOURCE_DIR "/examples/demo", dir.path,
                        std::filesystem::copy_options::recursive);
  std::string krv = test::readText(dir.file("demo.krv"));
  krv.insert(krv.find("[PRINTOPTIONS]\n") + 15, lines);
  test::writeText(dir.file("demo.krv"), krv);
  std::string tree =
      "attr 13 text=\"Body\"\nnode 31 id=1 extra=0,0 {\n  attr 7 hex=" + le32(2100) + le32(2970) +
      "\n  attr 5 hex=" + le32(0) + le32(0) +
      "\n  attr 40 int=1\n  node 57 id=10 extra=0,0 {\n    attr 54 hex=" + le32(200) + le32(300) +
      "\n    attr 10 hex=" + le32(300) + le32(150) + "\n    attr 12 text=\"" + declarations() +
      "\"\n  }\n}\n";
  test::writeText(dir.file("body.tree"), tree);
  std::string out =
      test::readCommand("cd " + test::q(dir.path) + " && " + test::program("krvstore") +
                        " put-tree compute.spd 9 Body < body.tree 2>&1; echo rc=$?");
  ASSERT_NE(out.find("rc=0"), std::string::npos) << out;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

int pagesOf(const std::string& ps) {
  std::smatch m;
  if (!std::regex_search(ps, m, std::regex("%%Pages: ([0-9]+)\n"))) return -1;
  return std::stoi(m[1]);
}

// PostScript: a page of the expanded texts follows the page, each text under its mark; the
// symbol shows what fits and dots. Without PrintCollapsed nothing is added.
TEST(ExpandedText, PostScriptPrintsThePageThenItsExpandedTexts) {
  struct Case {
    const char* what;
    std::string options;
    int pages;
    std::size_t marks;
  } cases[] = {
      {"collapsed texts expanded", "PrintCollapsed=True\n", 2, 1},
      {"not expanded", "PrintCollapsed=False\n", 1, 0},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    demoWithLongText(dir, "PrintToFile=True\nPrinterFile=out.ps\n" + c.options);
    test::ProgramRun run = test::runTrellisor(dir.path, "-print demo.krv -select Compute");
    ASSERT_EQ(run.exitCode, 0) << c.what << "\n" << run.out << run.err;
    std::string ps = test::readText(dir.file("out.ps"));
    EXPECT_EQ(pagesOf(ps), c.pages) << c.what;
    test::GsRun gs = test::renderPng(dir.file("out.ps"), dir.file("page-%d.png"), 40);
    EXPECT_EQ(gs.exitCode, 0) << c.what << gs.out;
    EXPECT_EQ(gs.out, "") << c.what;
    std::string shown = test::shownText(dir.file("out.ps"));
    EXPECT_EQ(count(shown, "!Expanded Text!"), c.marks) << c.what << "\n" << shown;
    if (c.marks == 0) continue;
    std::string second =
        test::runGs("-sDEVICE=txtwrite -dFirstPage=2 -dLastPage=2 -sOutputFile=- " +
                    test::q(dir.file("out.ps")))
            .out;
    // The whole text, its last declaration too, stands on the page after the diagram.
    for (const char* s : {"!Expanded Text!", "Expanded Text", "dcl v1 Integer;", "dcl v60 Integer;",
                          "procedure Compute"})
      EXPECT_NE(second.find(s), std::string::npos) << s << "\n" << second;
    std::string first = test::runGs("-sDEVICE=txtwrite -dFirstPage=1 -dLastPage=1 -sOutputFile=- " +
                                    test::q(dir.file("out.ps")))
                            .out;
    EXPECT_NE(first.find("..."), std::string::npos) << first;
    EXPECT_EQ(first.find("dcl v60 Integer;"), std::string::npos) << first;
    std::filesystem::create_directories(KRV_BINARY_DIR "/print-artefacts");
    std::filesystem::copy_file(dir.file("page-1.png"),
                               KRV_BINARY_DIR "/print-artefacts/collapsed-page.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dir.file("page-2.png"),
                               KRV_BINARY_DIR "/print-artefacts/expanded-text-page.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// EPS pictures per page: the expanded texts are a picture of their own beside the page's,
// marked so.
TEST(ExpandedText, EPSPerPageMarksTheExpandedTextPicture) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.file("pictures"));
  demoWithLongText(dir, "PrinterFile=pictures\nDestinationFormat=2\nPrintCollapsed=True\n");
  test::ProgramRun run = test::runTrellisor(dir.path, "-print demo.krv -select Compute");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  struct Picture {
    const char* file;
    std::size_t marks;
  } pictures[] = {{"Compute-1.eps", 0}, {"Compute-2.eps", 1}};
  for (const Picture& p : pictures) {
    std::string eps = dir.file(std::string("pictures/") + p.file);
    ASSERT_TRUE(std::filesystem::exists(eps)) << p.file;
    test::GsRun gs = test::renderPng(eps, eps + ".png", 30);
    EXPECT_EQ(gs.exitCode, 0) << p.file << gs.out;
    EXPECT_EQ(gs.out, "") << p.file;
    EXPECT_EQ(count(test::shownText(eps), "!Expanded Text!"), p.marks) << p.file;
  }
}

// The exports show the expanded texts beside their page: no page is added, and the text
// stands whole under its mark (MIF and Interleaf) or in the page's expanded text part (HTML).
TEST(ExpandedText, ExportsShowTheTextsBesideTheirPage) {
  struct Case {
    const char* what;
    const char* format;
    const char* file;
    const char* mark;
    const char* lastDeclaration;
  } cases[] = {
      {"MIF", "mif", "out/demo.mif", "!Expanded Text!", "dcl v60 Integer;"},
      {"Interleaf", "interleaf", "out/demo.iaf", "!Expanded\\ Text!", "dcl\\ v60\\ Integer;"},
  };
  for (const Case& c : cases) {
    for (bool expand : {true, false}) {
      ScratchDir dir;
      demoWithLongText(dir, std::string("PrintCollapsed=") + (expand ? "True" : "False") + "\n");
      std::filesystem::create_directories(dir.file("out"));
      test::ProgramRun run = test::runTrellisor(
          dir.path, std::string("-export ") + c.format + " out demo.krv -select Compute");
      ASSERT_EQ(run.exitCode, 0) << c.what << "\n" << run.out << run.err;
      std::string text = test::readText(dir.file(c.file));
      // The symbol's own text is kept whole by these formats; the mark comes with the expanded
      // text alone, and the whole text stands under it.
      std::size_t mark = text.find(c.mark);
      EXPECT_EQ(mark != std::string::npos, expand) << c.what << " " << expand;
      if (expand) {
        EXPECT_NE(text.find(c.lastDeclaration, mark), std::string::npos) << c.what;
      }
    }
  }
  ScratchDir dir;
  demoWithLongText(dir, "PrintCollapsed=True\n");
  std::filesystem::create_directories(dir.file("web"));
  test::ProgramRun run = test::runTrellisor(dir.path, "-export html web demo.krv -select Compute");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::size_t sections = 0, wholeTexts = 0, pages = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("web"))) {
    if (e.path().extension() != ".html" || e.path().filename() == "index.html") continue;
    ++pages;
    std::string html = test::readText(e.path().string());
    sections += count(html, "<!-- Start of expanded text -->");
    wholeTexts += count(html, "dcl v60 Integer;");
  }
  EXPECT_EQ(pages, 1u);
  EXPECT_EQ(sections, 1u);
  EXPECT_EQ(wholeTexts, 1u);
}

}  // namespace
}  // namespace krv
