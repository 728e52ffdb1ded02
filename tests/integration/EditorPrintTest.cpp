// Diagrams printed by the editor that holds them: the broker, krvedit holding a diagram of a
// copy of the example system, and "trellisor -post -print" as a user or a CI job runs it; each
// case with its own broker in its own socket directory.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>

#include "Process.h"
#include "print/Ghostscript.h"
#include "support/TestFiles.h"

namespace krv {
namespace {
using test::binary;
using test::Process;

// Checks the PostScript file that a "-print" run of trellisor writes, once print-to-file is added
// to a copy of the demo system, depending on whether a krvedit instance holds the printed diagram.
// The broker starts first and is waited on for its ready line, then the editor, then the printing
// trellisor; the editor is told to quit before the broker is stopped. The first test runs three
// cases: the editor holds the printed diagram, holds another one, or is absent. The second asks an
// already running trellisor to print through a new-start request. count tallies how often a marker
// appears; since each search resumes one byte past the last hit, overlapping hits are counted too.
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(EditorPrint, TheEditorHoldingTheDiagramPrintsItsPagesElseTrellisorDrawsThem) {
  // Only the first case has byEditor set, so only there must the editor report a print and its
  // page arrive embedded.
  struct Case {
    const char* what;
    const char* held;  // the file krvedit holds; none without an editor
    bool byEditor;
  } cases[] = {
      {"the editor holds the printed diagram", "ctrl.sbk", true},
      {"the editor holds another diagram", "io.sbk", false},
      {"no editor runs", nullptr, false},
  };
  for (const Case& c : cases) {
    // A fresh scratch directory per case, used as krvtmp, TMPDIR and HOME, so each case gets its
    // own broker socket directory and leftover files can be checked against that directory alone.
    test::ScratchDir scratch;
    std::string demo = scratch.path + "/demo";
    test::EnvVar tmp("krvtmp", scratch.path);
    test::EnvVar tmpdir("TMPDIR", scratch.path);
    test::EnvVar postPid("POSTPID"), krvPostPid("krvpostpid"), postPort("POSTPORT");
    test::EnvVar display("DISPLAY");
    test::EnvVar home("HOME", scratch.path);
    std::filesystem::copy(KRV_SOURCE_DIR "/examples/demo", demo,
                          std::filesystem::copy_options::recursive);
    std::string krv = test::readText(demo + "/demo.krv");
    // Adding 15, the length of "[PRINTOPTIONS]\n", places the two keys directly under the section
    // header, so the printout goes to demo/out.ps.
    krv.insert(krv.find("[PRINTOPTIONS]\n") + 15,
               "PrintToFile=True\nPrinterFile=" + demo + "/out.ps\n");
    test::writeText(demo + "/demo.krv", krv);

    Process broker;
    ASSERT_TRUE(broker.start({binary("virodezadu")}));
    ASSERT_TRUE(broker.waitForLine("virodezadu "));
    Process editor;
    // The editor gets a stdin pipe because it is later stopped by writing "quit" to it.
    if (c.held) {
      ASSERT_TRUE(
          editor.start({binary("krvedit"), "--type", "sdl", "--load", demo + "/" + c.held}, true));
      ASSERT_TRUE(editor.waitForLine("ready ")) << c.what << editor.readStderr(100);
    }
    Process trellisor;
    ASSERT_TRUE(trellisor.start({binary("trellisor"), "-post", "-nographics", "-print",
                                 demo + "/demo.krv", "-select", "Ctrl"}));
    // trellisor prints and exits by itself; it must exit with 0 within 60000 ms.
    EXPECT_EQ(trellisor.wait(60000), 0) << c.what << trellisor.readStderr(100);
    if (c.held) {
      std::string line;
      if (c.byEditor) {
        EXPECT_TRUE(editor.waitForLine("printed ", &line)) << c.what;
        // The editor's "printed" line must name the held diagram's full path.
        EXPECT_EQ(line, "printed " + demo + "/ctrl.sbk 1") << c.what;
      }
      editor.write("quit\n");
      EXPECT_TRUE(editor.waitForLine("done quit")) << c.what;
      EXPECT_EQ(editor.wait(), 0) << c.what;
    }
    // The broker is stopped only after trellisor has exited, so out.ps is complete before it is
    // read.
    broker.signal(SIGTERM);
    EXPECT_EQ(broker.wait(), 0) << c.what;

    std::string out = demo + "/out.ps";
    std::string ps = test::readText(out);
    ASSERT_FALSE(ps.empty()) << c.what;
    // The editor's page comes in whole as an included picture of its own.
    EXPECT_EQ(count(ps, "%%BeginDocument"), c.byEditor ? 1u : 0u) << c.what;
    EXPECT_EQ(count(ps, "%%Title: Ctrl Interaction"), c.byEditor ? 1u : 0u) << c.what;
    EXPECT_EQ(count(ps, "%%Pages: 1\n"), 1u) << c.what;
    test::GsRun gs = test::renderPng(out, demo + "/page-%d.png", 40);
    EXPECT_EQ(gs.exitCode, 0) << c.what << gs.out;
    // Ghostscript must render without printing anything, so any warning it emits fails the case.
    EXPECT_EQ(gs.out, "") << c.what;
    std::string shown = test::shownText(out);
    // These labels must be in the shown text whichever side drew the page.
    for (const char* s : {"block Ctrl", "Controller(1,", "Compute"})
      EXPECT_NE(shown.find(s), std::string::npos) << c.what << ": " << s << "\n" << shown;
    // The pages' directory of the run is gone with it.
    for (const auto& e : std::filesystem::directory_iterator(scratch.path))
      EXPECT_NE(e.path().filename().string().rfind("krvpages", 0), 0u) << c.what << e.path();
    // The editor-drawn page is copied into the build tree, replacing the previous copy.
    if (c.byEditor) {
      std::filesystem::create_directories(KRV_BINARY_DIR "/print-artefacts");
      std::filesystem::copy_file(demo + "/page-1.png",
                                 KRV_BINARY_DIR "/print-artefacts/editor-page.png",
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// The system print asked of a running Trellisor by another tool, a new start's "-print": the
// editor that holds the diagram prints it there too, and the requester gets its reply after.
TEST(EditorPrint, ANewStartsPrintInTheRunningSessionAsksTheEditor) {
  test::ScratchDir scratch;
  std::string demo = scratch.path + "/demo";
  test::EnvVar tmp("krvtmp", scratch.path), tmpdir("TMPDIR", scratch.path);
  test::EnvVar postPid("POSTPID"), krvPostPid("krvpostpid"), postPort("POSTPORT");
  test::EnvVar display("DISPLAY"), home("HOME", scratch.path);
  std::filesystem::copy(KRV_SOURCE_DIR "/examples/demo", demo,
                        std::filesystem::copy_options::recursive);
  std::string krv = test::readText(demo + "/demo.krv");
  krv.insert(krv.find("[PRINTOPTIONS]\n") + 15,
             "PrintToFile=True\nPrinterFile=" + demo + "/out.ps\n");
  test::writeText(demo + "/demo.krv", krv);

  Process broker, listener, trellisor, editor, request;
  ASSERT_TRUE(broker.start({binary("virodezadu")}));
  ASSERT_TRUE(broker.waitForLine("virodezadu "));
  ASSERT_TRUE(
      editor.start({binary("krvedit"), "--type", "sdl", "--load", demo + "/ctrl.sbk"}, true));
  ASSERT_TRUE(editor.waitForLine("ready ")) << editor.readStderr(100);
  ASSERT_TRUE(listener.start({binary("krvmsg"), "listen", "-ready", "SESTARTNOTIFY"}));
  ASSERT_TRUE(listener.waitForLine("ready "));
  ASSERT_TRUE(trellisor.start({binary("trellisor"), "-post", "-nographics", demo + "/demo.krv"}));
  // The SESTARTNOTIFY line carrying trellisor's pid shows it is connected before the print request
  // is sent.
  ASSERT_TRUE(listener.waitForLine("SESTARTNOTIFY " + std::to_string(trellisor.pid()) + " 5000 "));

  // The new start's arguments travel as one quoted string in the body.
  ASSERT_TRUE(request.start({binary("krvmsg"), "send", "trellisor", "SENEWSTART",
                             "0 \"-print " + demo + "/demo.krv -select Ctrl\""}));
  std::string reply;
  // The reply "0" is awaited for up to 60000 ms, and the editor's "printed" line is checked only
  // after it.
  EXPECT_TRUE(request.readLine(&reply, 60000));
  EXPECT_EQ(reply, "0");
  EXPECT_EQ(request.wait(60000), 0);
  std::string line;
  EXPECT_TRUE(editor.waitForLine("printed ", &line));
  EXPECT_EQ(line, "printed " + demo + "/ctrl.sbk 1");

  std::string ps = test::readText(demo + "/out.ps");
  EXPECT_EQ(count(ps, "%%BeginDocument"), 1u);
  EXPECT_EQ(count(ps, "%%Title: Ctrl Interaction"), 1u);
  test::GsRun gs = test::renderPng(demo + "/out.ps", demo + "/page-%d.png", 30);
  EXPECT_EQ(gs.out, "");

  Process stop;
  // SESTOP ends the running trellisor, which must then exit with 0 before the editor is told to
  // quit.
  ASSERT_TRUE(stop.start({binary("krvmsg"), "send", "trellisor", "SESTOP"}));
  EXPECT_EQ(stop.wait(), 0);
  EXPECT_EQ(trellisor.wait(), 0);
  editor.write("quit\n");
  EXPECT_TRUE(editor.waitForLine("done quit"));
  EXPECT_EQ(editor.wait(), 0);
  listener.signal(SIGTERM);
  broker.signal(SIGTERM);
  EXPECT_EQ(broker.wait(), 0);
}

}  // namespace
}  // namespace krv
