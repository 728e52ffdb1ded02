// The stand-in Analyzer's reading of order files: every line Trellisor writes is a command it
// knows, and the problems it reports name their place.
#include <gtest/gtest.h>

#include <string>

#include "OrderCheck.h"
#include "project/AnalyzerJob.h"
#include "project/CurrentSystem.h"
#include "project/HeadlessUserInterface.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

class KeepOrder final : public AnalyzerLink {
 public:
  bool ensureRunning(std::string*) override { return true; }
  bool sendOrder(const std::string& file, std::string*) override {
    order = test::readText(file);
    return true;
  }
  std::string order;
};

// With every switch on that adds lines, and with every make file mode, the Analyzer knows each
// command of the order file.
TEST(OrderCheckTest, EveryCommandTrellisorWritesIsKnown) {
  test::ScratchDir dir;
  test::writeText(dir.file("s.krv"),
                  "KRV-SYSTEM-6.3\n[SOURCE-TARGET-DIRECTORY]\n[VIEWOPTIONS]\n[ANALYSEROPTIONS]\n"
                  "[MAKEOPTIONS]\n[DIAGRAMS]\n0 1 Demo demo.ssy 0 0 Demo \"\"\n");
  for (int mode : {MakeDefs::kGenerate, MakeDefs::kTemplateGenerate, MakeDefs::kUserDefined}) {
    CurrentSystem current;
    std::string err;
    ASSERT_TRUE(current.openSystem(dir.file("s.krv"), false, &err)) << err;
    AnalyzeOptions& a = current.options().analyze;
    a.CaseSensitiveSDL = a.ASN1KeywordFile = a.ASN1Parameter = a.Filter = a.InstanceFile = true;
    a.ASN1KeywordFileName = "k.asn";
    a.FilterCommand = "cat";
    a.MacroExpansion = a.SDLKeywordFile = a.SetPredefinedXRef = a.EchoAnalyzerCommands = true;
    a.TerminateAnalyzer = true;
    a.SynonymFileName = "syn";
    MakeOptions& m = current.options().make;
    m.MakefileMode = mode;
    m.UserMakefile = "u.mk";
    m.UserTemplate = "t.tpm";
    m.GeneratePrefixedNames = m.GenerateASN1Coder = m.GenerateSDLCoder = true;
    m.StandardKernel = false;
    m.UserKernel = "/k";
    HeadlessUserInterface ui;
    KWStringOutputStream log;
    KeepOrder link;
    AnalyzerJob job(current, ui, log, link);
    job.setGraphics(true);
    job.setTemporaryDirectory(dir.path);
    ASSERT_TRUE(job.make(nullptr));
    OrderResult result;
    checkOrder(link.order, &result);
    EXPECT_EQ(result.reports.find("Unknown command"), std::string::npos) << result.reports << "\n"
                                                                         << link.order;
    EXPECT_TRUE(result.exitAfter);
    EXPECT_EQ(result.lastCommand, "Generate-Vorn-C");
    EXPECT_EQ(result.targetDirectory, dir.path);
  }
}

TEST(OrderCheckTest, BadLinesAreReportedWithTheirLineNumbers) {
  struct Case {
    const char* order;
    const char* reports;
    long errors;
  };
  const Case cases[] = {
      {"KRV-SYSTEM-6.3\nNew\nSet-Wobble On\n",
       "#KRVORDER(3)\nERROR 311 Unknown command Set-Wobble\n", 1},
      {"New\n", "#KRVORDER(1)\nERROR 310 The order file has no KRV-SYSTEM- header line\n", 1},
      {"KRV-SYSTEM-6.3\nTrellisor-Object 0 \"unterminated\n",
       "#KRVORDER(2)\nERROR 312 Trellisor-Object line without level, type, name and file\n", 1},
      {"KRV-SYSTEM-6.3\nTrellisor-Object 0 1 Demo %unconnected% 0 Demo 0\n",
       "#KRVREF(SDL,,Demo)\nWARNING 5 Diagram Demo has no file\n", 0},
      {"KRV-SYSTEM-6.3\nSource-Directory /nonexistent-krv\n"
       "Trellisor-Object 0 1 Demo demo.ssy 0 Demo 0\n",
       "#KRVREF(SDL,/nonexistent-krv/demo.ssy,Demo)\nERROR 301 Cannot read "
       "/nonexistent-krv/demo.ssy: ",
       1},
      // Modules, chapters and text documents have nothing to check.
      {"KRV-SYSTEM-6.3\nTrellisor-Object 0 22 Notes \"\" 0 0 x 0\n"
       "Trellisor-Object 0 23 Design %unconnected% 0 1 0\n",
       "", 0},
  };
  for (const Case& c : cases) {
    OrderResult r;
    checkOrder(c.order, &r);
    EXPECT_EQ(r.reports.substr(0, std::string(c.reports).size()), c.reports) << c.order;
    EXPECT_EQ(r.errors, c.errors) << c.order;
  }
}

}  // namespace
}  // namespace krv
