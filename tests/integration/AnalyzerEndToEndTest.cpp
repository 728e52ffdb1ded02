// Analyzer jobs from the command line with the real programs: trellisor starts a private
// virodezadu, which starts krvanalyze; the log comes out on standard output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "support/Programs.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

struct DemoCopy {
  DemoCopy() {
    fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
    fs::create_directory(tmp.path + "/sockets");
  }
  // Runs trellisor with TMPDIR and the broker's socket directory of its own, so no other
  // broker on the machine is found and every temporary file can be seen.
  test::ProgramRun run(const std::string& command) {
    return test::runTrellisor(dir.path, command + " demo.krv",
                              "TMPDIR=" + tmp.path + " krvtmp=" + tmp.path + "/sockets");
  }
  // Everything left in the temporary directory but the empty socket directory.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path))
      if (e.path().filename() != "sockets") names.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(tmp.path + "/sockets"))
      names.push_back("sockets/" + e.path().filename().string());
    return names;
  }
  test::ScratchDir dir;
  test::ScratchDir tmp;
};

TEST(AnalyzerEndToEnd, TheDemoAnalysesWithoutErrorsAndLeavesNothingBehind) {
  DemoCopy demo;
  test::ProgramRun r = demo.run("-analyse");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\n+ Analysis started\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Analyzer done: No errors and no warnings\n+ Analysis completed\n"),
            std::string::npos)
      << r.out << r.err;
  EXPECT_EQ(r.out.find("#KRV"), std::string::npos) << r.out;
  EXPECT_EQ(demo.leftovers(), std::vector<std::string>{});
}

TEST(AnalyzerEndToEnd, ARenamedReferenceSymbolIsOneErrorWithItsReport) {
  DemoCopy demo;
  // The system diagram's reference to block Ctrl now names a block B2 that no document is.
  const std::string ssy = demo.dir.file("demo.ssy");
  const std::string store = test::program("krvstore");
  std::string cmd = store + " tree " + ssy +
                    " 9 Structure | sed -E 's/attr 12 len=[0-9]+ text=\"Ctrl\"( int=[0-9-]+)?/attr "
                    "12 text=\"B2\"/' | " +
                    store + " put-tree " + ssy + " 9 Structure";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  test::ProgramRun r = demo.run("-analyse");
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("ERROR 300 Referenced block B2 not found\n"), std::string::npos) << r.out;
  size_t report = r.out.find("#KRVREF(SDL," + ssy + ",Demo,");
  ASSERT_NE(report, std::string::npos) << r.out;
  EXPECT_LT(report, r.out.find("ERROR 300"));
  EXPECT_NE(r.out.find("Analyzer done: 1 error and no warnings\n"), std::string::npos) << r.out;
  EXPECT_EQ(demo.leftovers(), std::vector<std::string>{});
}

TEST(AnalyzerEndToEnd, MakeBuildsTheGeneratedProgramInTheTargetDirectory) {
  DemoCopy demo;
  test::ProgramRun r = demo.run("-make");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\n+ Make started\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Analyzer done: No errors and no warnings\n+ Make completed\n"),
            std::string::npos)
      << r.out;
  const std::string target = demo.dir.file("target");
  EXPECT_TRUE(fs::exists(target + "/Makefile"));
  ASSERT_TRUE(fs::exists(target + "/krvsystem")) << r.out;
  EXPECT_EQ(std::system((target + "/krvsystem").c_str()), 0);
  // The listing names the analysed documents: the system and everything below it.
  std::string listing = test::readText(target + "/analysed.lst");
  for (const char* line :
       {"0 1 Demo demo.ssy\n", "1 2 Ctrl ctrl.sbk\n", "2 5 Controller controller.spr\n",
        "2 6 Compute compute.spd\n", "1 2 IO io.sbk\n", "2 5 Reader reader.spr\n"})
    EXPECT_NE(listing.find(line), std::string::npos) << line << listing;
  EXPECT_EQ(demo.leftovers(), std::vector<std::string>{});
}

TEST(AnalyzerEndToEnd, AMissingDiagramFileIsAnErrorNamingIt) {
  DemoCopy demo;
  fs::remove(demo.dir.file("io.sbk"));
  test::ProgramRun r = demo.run("-analyse");
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("#KRVREF(SDL," + demo.dir.file("io.sbk") + ",IO)\nERROR 301 Cannot read " +
                       demo.dir.file("io.sbk")),
            std::string::npos)
      << r.out;
}

// Charts and texts below the analysed diagram are read too: an MSC or state chart whose file
// names another chart, a file that is no chart at all (a damaged MSC), and text documents that
// are missing or hold no text are errors with a reference to the document.
TEST(AnalyzerEndToEnd, ChartsAndTextsBelowTheDiagramAreCheckedWithTheirOwnReaders) {
  struct Case {
    const char* what;
    std::string lines;  // the documents placed below the system diagram
    std::function<void(const std::string& dir)> change;
    std::string report;  // the two report lines, "DIR" standing for the system's directory
  };
  const std::string good =
      "2 16 Startup startup.msc 0 0 - \"\"\n2 40 Modes modes.ssc 0 0 - \"\"\n"
      "2 33 Notes notes.txt 0 0 \"\" \"\"\n";
  auto truncate = [](const std::string& file, size_t size) {
    std::string text = test::readText(file);
    test::writeText(file, text.substr(0, size));
  };
  const Case cases[] = {
      {"all readable and named as in the system", good, nullptr, ""},
      {"an MSC named otherwise in the system", "2 16 Boot startup.msc 0 0 - \"\"\n", nullptr,
       "#KRVREF(MSC,DIR/startup.msc,Boot)\nERROR 302 Heading \"MSC Startup\" does not name MSC "
       "Boot\n"},
      {"a state chart whose file is an MSC", "2 40 Modes startup.msc 0 0 - \"\"\n", nullptr,
       "#KRVREF(OM,DIR/startup.msc,Modes)\nERROR 302 Heading \"MSC Startup\" does not name State "
       "Chart Modes\n"},
      {"an MSC file cut short", good,
       [&](const std::string& dir) { truncate(dir + "/startup.msc", 300); },
       "#KRVREF(MSC,DIR/startup.msc,Startup)\nERROR 301 Cannot read DIR/startup.msc"},
      {"an MSC file that is text", good,
       [](const std::string& dir) { test::writeText(dir + "/startup.msc", "msc Startup;\n"); },
       "#KRVREF(MSC,DIR/startup.msc,Startup)\nERROR 301 Cannot read DIR/startup.msc"},
      {"a text document that is missing", good,
       [](const std::string& dir) { fs::remove(dir + "/notes.txt"); },
       "#KRVREF(TEXT,DIR/notes.txt,Notes)\nERROR 301 Cannot read DIR/notes.txt: No such file or "
       "directory\n"},
      {"a text document that holds no text", good,
       [](const std::string& dir) {
         test::writeText(dir + "/notes.txt", std::string("notes\0\x01\x02", 8));
       },
       "#KRVREF(TEXT,DIR/notes.txt,Notes)\nERROR 304 Cannot read DIR/notes.txt as text: it holds "
       "bytes that are no text\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DemoCopy demo;
    const std::string krv = demo.dir.file("demo.krv");
    std::string system = test::readText(krv);
    const std::string demoLine = "1 1 Demo demo.ssy 0 0 Demo \"\"\n";
    size_t at = system.find(demoLine);
    ASSERT_NE(at, std::string::npos) << system;
    system.insert(at + demoLine.size(), c.lines);
    test::writeText(krv, system);
    if (c.change) c.change(demo.dir.path);
    test::ProgramRun r = demo.run("-analyse");
    if (c.report.empty()) {
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_NE(r.out.find("Analyzer done: No errors and no warnings\n"), std::string::npos)
          << r.out;
      continue;
    }
    std::string report = c.report;
    for (size_t p; (p = report.find("DIR")) != std::string::npos;)
      report.replace(p, 3, demo.dir.path);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(report), std::string::npos) << report << "\n---\n" << r.out;
    EXPECT_NE(r.out.find("Analyzer done: 1 error and no warnings\n"), std::string::npos) << r.out;
    EXPECT_EQ(demo.leftovers(), std::vector<std::string>{});
  }
}

// Settings of the system file that the option records cannot take are reported in the log with
// the value taken, where a batch run used to drop them; the run goes on with that value.
TEST(AnalyzerEndToEnd, SettingsTheOptionsCannotTakeAreReportedInTheLog) {
  DemoCopy demo;
  const std::string krv = demo.dir.file("demo.krv");
  std::string system = test::readText(krv);
  size_t at = system.find("[ANALYSEROPTIONS]\n");
  ASSERT_NE(at, std::string::npos);
  system.insert(at + 18, "ErrorLimit=5000\nXRef=maybe\nExpandPR=yes\nSpeed=Fast\n");
  test::writeText(krv, system);
  test::ProgramRun r = demo.run("-analyse");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* line : {"ErrorLimit - Integer value 5000 out of range; set to 1000\n",
                           "XRef - Unrecognized boolean value maybe set to false\n",
                           "Warning: Unknown option Speed ignored\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "---\n" << r.out << r.err;
  EXPECT_EQ(r.out.find("ExpandPR -"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Analyzer done: No errors and no warnings\n"), std::string::npos) << r.out;
}

// A system diagram that uses the predefined package ctypes, which the system does not hold: the
// tool set's default package is added before the run, or the run does not start when there is
// none.
TEST(AnalyzerEndToEnd, AUsedPredefinedPackageComesFromTheToolSet) {
  struct Case {
    const char* what;
    bool installed;
  };
  for (const Case c : {Case{"installed", true}, Case{"not installed", false}}) {
    SCOPED_TRACE(c.what);
    DemoCopy demo;
    const std::string store = test::program("krvstore");
    const std::string ssy = demo.dir.file("demo.ssy");
    std::string cmd =
        "printf 'node 56 id=1 extra=0,0 {\\n  attr 12 text=\"use ctypes;\"\\n}\\n' | " + store +
        " put-tree " + ssy + " 9 '!%()UnitText'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    test::ScratchDir toolSet;
    const std::string package = toolSet.file("krv/include/sdl/ctypes.sun");
    if (c.installed) {
      fs::create_directories(toolSet.file("krv/include/sdl"));
      cmd = store + " create " + package + " ctypes 11 21 --ascii && printf 'node 56 id=1 " +
            "extra=0,0 {\\n  attr 12 text=\"package ctypes\"\\n}\\n' | " + store + " put-tree " +
            package + " 9 '!%()HeadingText'";
      ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    test::ProgramRun r =
        test::runTrellisor(demo.dir.path, "-analyse demo.krv",
                           "quorvanix=" + toolSet.path + " TMPDIR=" + demo.tmp.path +
                               " krvtmp=" + demo.tmp.path + "/sockets");
    if (c.installed) {
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_NE(r.out.find("Added the used ctypes package to the system.\n"), std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("Analyzer done: No errors and no warnings\n"), std::string::npos)
          << r.out;
    } else {
      EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
      EXPECT_NE((r.out + r.err)
                    .find("Can not find a default\nctypes package in $krvdir:\n" + package + "\n"),
                std::string::npos)
          << r.out << r.err;
      EXPECT_EQ(r.out.find("Analyzer done"), std::string::npos) << r.out;
    }
    EXPECT_EQ(demo.leftovers(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace krv
