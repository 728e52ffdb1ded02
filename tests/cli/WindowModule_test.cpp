// The windows and the drawing of page images live in trellisor-x11.so, which trellisor loads
// only for a run with windows or an HTML export with pictures: batch runs start without the X,
// Motif and cairo libraries, the module shares the program's single current system and
// registries, and a program whose module is missing says so and fails.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/Programs.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

void copyDemo(const ScratchDir& dir) {
  fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
  fs::create_directories(dir.file("web"));
  fs::create_directories(dir.file("out"));
}

std::vector<std::string> pngsIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") names.push_back(e.path().filename().string());
  return names;
}

// A build without X and Motif links the image drawing into the program and has no module.
#ifdef KRV_WINDOW_MODULE
#define SKIP_WITHOUT_MODULE()
#else
#define SKIP_WITHOUT_MODULE() GTEST_SKIP() << "built without X and Motif: no window module"
#endif

// The libraries a batch run must not load, with those they bring.
const char* const kWindowLibraries[] = {"libXm.so",  "libXt.so",       "libX11.so",
                                        "libxcb.so", "libcairo.so",    "libpixman",
                                        "libXft.so", "libfontconfig.", "libfreetype."};

TEST(WindowModule, TheProgramDoesNotLinkTheWindowLibrariesTheModuleDoes) {
  SKIP_WITHOUT_MODULE();
  test::ShellRun program = test::runShell("ldd " + test::program("trellisor"));
  ASSERT_EQ(program.code, 0) << program.out;
  for (const char* library : kWindowLibraries)
    EXPECT_EQ(program.out.find(library), std::string::npos) << "trellisor links " << library << "\n"
                                                            << program.out;
#ifdef KRV_WINDOW_MODULE
  test::ShellRun module = test::runShell("ldd " KRV_WINDOW_MODULE);
  ASSERT_EQ(module.code, 0) << module.out;
  for (const char* library : {"libXm.so", "libXt.so", "libX11.so", "libcairo.so"})
    EXPECT_NE(module.out.find(library), std::string::npos) << library << "\n" << module.out;
#endif
}

#ifdef KRV_WINDOW_MODULE
// A second copy of a singleton in the module would give the windows a current system and a
// command registry of their own, apart from the ones the broker's requests and the batch
// commands work on. The module must take them from the program instead.
TEST(WindowModule, TheModuleTakesTheProgramsSingletonsAndDefinesNone) {
  test::ShellRun defined = test::runShell("nm -D -C --defined-only " KRV_WINDOW_MODULE);
  test::ShellRun undefined = test::runShell("nm -D -C --undefined-only " KRV_WINDOW_MODULE);
  ASSERT_EQ(defined.code, 0) << defined.out;
  ASSERT_EQ(undefined.code, 0) << undefined.out;
  for (const char* singleton :
       {"krv::CurrentSystem::instance()", "krv::CommandRegistry::instance()",
        "krv::DynamicMenuStore::instance()", "krv::ErrorLog::instance()"}) {
    EXPECT_EQ(defined.out.find(singleton), std::string::npos) << "the module defines " << singleton;
    EXPECT_NE(undefined.out.find(singleton), std::string::npos)
        << "the module does not take " << singleton << " from the program";
  }
  // Nor does it hold the code of the layers below the windows: of the system and the broker
  // client it may define inline functions (weak, and bound to the program's own copies when
  // both have one), but no function of their own files.
  std::istringstream lines(defined.out);
  std::string address, type, name;
  while (lines >> address >> type && std::getline(lines, name)) {
    if (type != "T" && type != "D" && type != "B" && type != "R") continue;
    for (const char* layer : {" krv::KRVSystem::", " krv::BrokerConnection::",
                              " krv::CommandRegistry::", " krv::PrintDriver::"})
      EXPECT_FALSE(name.starts_with(layer)) << "the module holds" << name;
  }
}
#endif

// LD_DEBUG=libs names every library the loader maps: a batch run maps no window library and
// not the module; an HTML export maps the module for its pictures and draws them.
TEST(WindowModule, BatchRunsLoadTheModuleOnlyToDrawPictures) {
  SKIP_WITHOUT_MODULE();
  struct Case {
    const char* args;
    bool loadsModule;
  };
  for (const Case& c :
       {Case{"-files demo.krv", false}, Case{"-resave demo.krv", false},
        Case{"-export mif out demo.krv", false}, Case{"-export html web demo.krv", true}}) {
    ScratchDir dir;
    copyDemo(dir);
    test::ProgramRun run = test::runTrellisor(dir.path, c.args, "LD_DEBUG=libs");
    EXPECT_EQ(run.exitCode, 0) << c.args << "\n" << run.err;
    bool module = run.err.find("trellisor-x11.so") != std::string::npos;
    EXPECT_EQ(module, c.loadsModule) << c.args << "\n" << run.err;
    if (!c.loadsModule) {
      for (const char* library : kWindowLibraries)
        EXPECT_EQ(run.err.find(library), std::string::npos) << c.args << " loads " << library;
    } else {
      EXPECT_NE(run.err.find("libcairo.so"), std::string::npos) << run.err;
      EXPECT_FALSE(pngsIn(dir.file("web")).empty()) << c.args;
    }
  }
}

// Without -nographics but with a display named that nobody serves: a batch command that reads
// and writes files only runs without loading the window code or looking for the display, and
// says nothing of either. An option the parser does not know may be the toolkit's, and a line
// without a batch command wants the window: both still go to the display.
TEST(WindowModule, FileBatchCommandsLeaveTheDisplayAlone) {
  SKIP_WITHOUT_MODULE();
  struct Case {
    const char* args;
    bool toDisplay;
    bool succeeds;
    const char* says;
  };
  for (const Case& c :
       {Case{"-files demo.krv", false, true, "controller.spr"},
        Case{"-files demo.krv -fg red -display :2791", false, true, "controller.spr"},
        Case{"-resave demo.krv", false, true, ""}, Case{"-checkdiagrams demo.krv", false, true, ""},
        Case{"-files demo.krv -someflag", true, true, "controller.spr"},
        Case{"demo.krv", true, false, "no display"}}) {
    ScratchDir dir;
    copyDemo(dir);
    test::ShellRun r =
        test::runShell("cd " + quoteString(dir.path) + " && env DISPLAY=:2791 LD_DEBUG=libs " +
                       test::program("trellisor") + " " + c.args);
    EXPECT_EQ(r.out.find("trellisor-x11.so") != std::string::npos, c.toDisplay) << c.args << "\n"
                                                                                << r.out;
    EXPECT_EQ(r.out.find("display") != std::string::npos, c.toDisplay) << c.args << "\n" << r.out;
    EXPECT_EQ(r.code == 0, c.succeeds) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

// The module is looked up beside the program's real file: a link to the program elsewhere still
// finds it, a copy of the program alone does not, and then the runs that need it fail with the
// file and the loader's reason while the others go on.
TEST(WindowModule, AProgramWithoutItsModuleSaysWhyAndFails) {
  SKIP_WITHOUT_MODULE();
  ScratchDir dir;
  copyDemo(dir);
  fs::create_directories(dir.file("copy/bin"));
  fs::create_directories(dir.file("link/bin"));
  fs::copy_file(test::program("trellisor"), dir.file("copy/bin/trellisor"));
  fs::create_symlink(fs::canonical(test::program("trellisor")), dir.file("link/bin/trellisor"));
  struct Case {
    const char* program;
    const char* args;
    bool succeeds;
    std::vector<std::string> says;
    bool pictures;
  };
  const std::string missing = "cannot open shared object file";
  const std::string copyModule = dir.file("copy/") + "lib";
  for (const Case& c : std::vector<Case>{
           // Windows asked for (no display is needed to find that the module is missing).
           {"copy",
            "demo.krv",
            false,
            {copyModule, "trellisor-x11.so", missing, "the main window cannot be opened"},
            false},
           {"copy",
            "-nographics -export html web demo.krv",
            false,
            {"Cannot draw the pictures", copyModule, "trellisor-x11.so", missing},
            false},
           {"copy", "-nographics -files demo.krv", true, {"controller.spr"}, false},
           {"link", "-nographics -export html web demo.krv", true, {}, true},
       }) {
    std::string label = std::string(c.program) + " " + c.args;
    fs::remove_all(dir.file("web"));
    fs::create_directories(dir.file("web"));
    test::ShellRun r = test::runShell(
        "cd " + quoteString(dir.path) + " && env -u DISPLAY HOME=" + quoteString(dir.path) + " " +
        quoteString(dir.file(std::string(c.program) + "/bin/trellisor")) + " " + c.args);
    EXPECT_EQ(r.code == 0, c.succeeds) << label << "\n" << r.out;
    for (const std::string& text : c.says)
      EXPECT_NE(r.out.find(text), std::string::npos) << label << ": no \"" << text << "\"\n"
                                                     << r.out;
    EXPECT_EQ(!pngsIn(dir.file("web")).empty(), c.pictures) << label << "\n" << r.out;
  }
}

}  // namespace
}  // namespace krv
