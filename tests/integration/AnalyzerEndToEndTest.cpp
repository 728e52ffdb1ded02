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

}  // namespace
}  // namespace krv
