// "trellisor -nographics -export": the example system exported without a display, as a user
// or a CI job runs it, and what a browser and readers of the formats make of the result.
#include <gtest/gtest.h>

#include <filesystem>

#include "print/ExportReaders.h"
#include "print/PngImage.h"
#include "support/Programs.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

using test::ScratchDir;

// The example system with A4 paper and margins of 15 mm at the sides and 20 mm above and
// below: its pages are 180 by 257 mm, 680 by 971 pixels at 96 dots per inch.
constexpr int kPageWidth = 680, kPageHeight = 971;

// Copies the example system into the scratch directory. It inserts the paper and margin lines
// right after the [PRINTOPTIONS] header; 15 is the length of "[PRINTOPTIONS]\n", so the lines open
// that section. Returns the path of the changed system file.
std::string demoSystem(const ScratchDir& dir) {
  std::filesystem::copy(KRV_SOURCE_DIR "/examples/demo", dir.path,
                        std::filesystem::copy_options::recursive);
  std::string krv = test::readText(dir.file("demo.krv"));
  std::size_t at = krv.find("[PRINTOPTIONS]\n");
  krv.insert(at + 15,
             "PaperFormat=A4\nMarginLeft=15\nMarginRight=15\nMarginUpper=20\nMarginLower=20\n");
  test::writeText(dir.file("demo.krv"), krv);
  return dir.file("demo.krv");
}

// A directory in the build tree where results are kept for inspection after the scratch
// directories are gone. Creating it when it already exists is not an error.
std::string artefactDir() {
  std::string dir = KRV_BINARY_DIR "/export-artefacts";
  std::filesystem::create_directories(dir);
  return dir;
}

// Names, not paths, of the files in dir whose extension equals suffix, dot included. They are
// sorted so the result does not depend on directory iteration order.
std::vector<std::string> filesIn(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == suffix) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs command through the shell with stderr merged into the returned text.
std::string shellRun(const std::string& command, int* code) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  char buf[4096];
  std::size_t n;
  while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // code gets the program's exit status, or -1 when popen failed or the process did not end by
  // exiting.
  int status = p ? ::pclose(p) : -1;
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(ExportCommand, TheExampleSystemAsHTMLParsesLinksAndDecodes) {
  ScratchDir dir;
  demoSystem(dir);
  std::filesystem::create_directories(dir.file("web"));
  test::ProgramRun run = test::runTrellisor(dir.path, "-export html web demo.krv");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::string web = dir.file("web");

  // The system tree, the two text documents and the diagrams, each with its page files.
  std::vector<std::string> pages = filesIn(web, ".html");
  // At least six pages: the contents, the system tree, the two text documents and the diagrams.
  ASSERT_GE(pages.size(), 6u) << run.out;
  EXPECT_NE(std::find(pages.begin(), pages.end(), "index.html"), pages.end());

  int code = 0;
  // The Python check script gets the export directory and the expected page size in pixels. Exit
  // status 0 means it passed, and its output is the report shown on failure.
  std::string report =
      shellRun("python3 " KRV_SOURCE_DIR "/tests/print/check_html_export.py " + web + " " +
                   std::to_string(kPageWidth) + " " + std::to_string(kPageHeight),
               &code);
  EXPECT_EQ(code, 0) << report;

  // Every PNG decodes through libpng too, at the page's size, with something drawn on it.
  std::vector<std::string> images = filesIn(web, ".png");
  ASSERT_FALSE(images.empty());
  for (const std::string& png : images) {
    test::RgbImage image;
    ASSERT_TRUE(test::readPng(web + "/" + png, &image)) << png;
    EXPECT_EQ(image.width, kPageWidth) << png;
    EXPECT_EQ(image.height, kPageHeight) << png;
    // More than 0.2% of the pixels must be inked, so a blank but correctly sized image fails.
    EXPECT_GT(test::inkedShare(image), 0.002) << png;
  }
  // A text document is text in the page, not a picture.
  bool preformatted = false;
  // A text document's page has its lines inside a "<pre>" element.
  for (const std::string& page : pages)
    if (test::readText(web + "/" + page).find("<pre>\n") != std::string::npos) preformatted = true;
  EXPECT_TRUE(preformatted);
  // Any earlier copy is removed first: a recursive copy meeting files that already exist would
  // fail.
  std::filesystem::remove_all(artefactDir() + "/demo-html");
  std::filesystem::copy(web, artefactDir() + "/demo-html",
                        std::filesystem::copy_options::recursive);
}

TEST(ExportCommand, ABrowserShowsTheContentsAndADiagramPage) {
  const char* chromium = "/usr/bin/chromium";
  // The browser check is skipped, not failed, where the browser is not installed.
  if (!std::filesystem::exists(chromium))
    GTEST_SKIP() << "chromium is not installed (Debian package chromium): no browser check";
  ScratchDir dir;
  demoSystem(dir);
  std::filesystem::create_directories(dir.file("web"));
  test::ProgramRun run = test::runTrellisor(dir.path, "-export html web demo.krv");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::string web = dir.file("web");
  // A diagram page: one with an image.
  std::string diagram;
  // Picks the last page in sorted order that has an image and whose name does not contain "demo",
  // so the system's own page is not chosen.
  for (const std::string& page : filesIn(web, ".html"))
    if (page != "index.html" &&
        test::readText(web + "/" + page).find("<img src=") != std::string::npos &&
        page.find("demo") == std::string::npos)
      diagram = page;
  ASSERT_FALSE(diagram.empty());
  struct Shot {
    std::string page, file;
    double minInk;
  };
  // The contents page must have more than 0.2% ink, and the diagram page more than 1%.
  for (const Shot& s :
       {Shot{"index.html", "contents.png", 0.002}, Shot{diagram, "diagram-page.png", 0.01}}) {
    std::string out = artefactDir() + "/" + s.file;
    std::filesystem::remove(out);
    int code = 0;
    // timeout bounds a hanging browser to 120 seconds. The profile directory lives in the scratch
    // directory, and the window size fixes the screenshot width checked below at 900.
    std::string log =
        shellRun(std::string("timeout 120 ") + chromium +
                     " --headless --no-sandbox --disable-gpu --hide-scrollbars"
                     " --no-first-run --user-data-dir=" +
                     dir.file("profile") + " --window-size=900,1300 --screenshot=" + out +
                     " file://" + web + "/" + s.page,
                 &code);
    ASSERT_EQ(code, 0) << s.page << log;
    test::RgbImage shot;
    ASSERT_TRUE(test::readPng(out, &shot)) << s.page << log;
    EXPECT_EQ(shot.width, 900);
    EXPECT_GT(test::inkedShare(shot), s.minInk) << s.page << ": the screenshot is blank";
  }
}

TEST(ExportCommand, TheExampleSystemAsMIFAndInterleafReadsBack) {
  ScratchDir dir;
  demoSystem(dir);
  std::filesystem::create_directories(dir.file("out"));
  test::ProgramRun mif = test::runTrellisor(dir.path, "-export mif out demo.krv");
  ASSERT_EQ(mif.exitCode, 0) << mif.out << mif.err;
  test::MifDocument doc = test::MifReader::read(test::readText(dir.file("out/demo.mif")));
  // The message after ASSERT is only evaluated on failure, so front() is never called on an empty
  // list.
  ASSERT_TRUE(doc.errors.empty()) << doc.errors.front();
  EXPECT_GE(doc.frameIds.size(), 3u);
  // The MIF frames are numbered 1 to n with no gap or repeat.
  for (std::size_t i = 0; i < doc.frameIds.size(); ++i)
    EXPECT_EQ(doc.frameIds[i], static_cast<int>(i) + 1);
  EXPECT_FALSE(doc.paraLines.empty()) << "the text documents are paragraphs";

  test::ProgramRun iaf = test::runTrellisor(dir.path, "-export interleaf out demo.krv");
  ASSERT_EQ(iaf.exitCode, 0) << iaf.out << iaf.err;
  test::InterleafDocument idoc =
      test::InterleafReader::read(test::readText(dir.file("out/demo.iaf")));
  ASSERT_TRUE(idoc.errors.empty()) << idoc.errors.front();
  // The Interleaf export must have one frame for each MIF frame: both formats carry the same
  // diagram pages.
  EXPECT_EQ(static_cast<std::size_t>(idoc.frames), doc.frameIds.size());
  EXPECT_FALSE(idoc.bodyLines.empty());
  // A4 is 210 mm wide: 210 / 25.4 ≈ 8.27 inches.
  EXPECT_NEAR(std::stod(idoc.page["Width"]), 8.27, 0.006);
}

TEST(ExportCommand, RefusalsNameTheirCause) {
  ScratchDir dir;
  demoSystem(dir);
  std::filesystem::create_directories(dir.file("out"));
  struct Case {
    std::string args, message;
  };
  // Each refusal must exit with status 1 and name its cause on stderr. The deeper missing path
  // checks only the end of its message.
  for (const Case& c :
       {Case{"-export pdf out demo.krv", "-export: unknown format pdf"},
        Case{"-export html missing demo.krv",
             "Error in destination: 'missing' is not a valid path"},
        Case{"-export mif out/none/deeper demo.krv", "is not a valid path"},
        Case{"-export html out demo.krv -select Nobody", "-select: no document named Nobody"},
        Case{"-export html out", "-export: no system file given"}}) {
    test::ProgramRun run = test::runTrellisor(dir.path, c.args);
    EXPECT_EQ(run.exitCode, 1) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
  }
  // None of the refused runs may leave HTML pages in out.
  EXPECT_TRUE(filesIn(dir.file("out"), ".html").empty());
}

}  // namespace
}  // namespace krv
